/*
 * Draws the contacts and team screens' pictures in code and stores them as .png files for one
 * language folder. The helpers return finished canvases, and drawContacts builds the paths, picks
 * the words and passes each canvas to save. The language changes the drawn words and nothing else:
 * file names stay the Chinese ones in either case. The helpers share nothing but the fonts and the
 * constant colours, so pictures can be added or moved freely. Failures gather in one flag, which
 * becomes the result.
 */
#include "uiart/Contacts.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

#include <algorithm>

namespace uiart {

namespace {

const Rgba kParchment = hex(0xE9D8B4, 0.97f);
const Rgba kParchmentDark = hex(0xD2BC8E);
const Rgba kPaper = hex(0xFBF3E0);
const Rgba kWood = hex(0x6B4423);
const Rgba kWoodLight = hex(0x9C6A3A);
const Rgba kSlate = hex(0x34404C);
const Rgba kSlateLight = hex(0x55677A);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kGold = hex(0xF2C14E);
const Rgba kGreen = hex(0x3E8E41);
const Rgba kRed = hex(0xB03A2E);
const Rgba kBlue = hex(0x2F6690);
const Rgba kPink = hex(0xD9738F);

// A framed board: wood around parchment, a title band at the top.
Canvas board(Fonts& fonts, int w, int h, const std::string& title)
{
    Canvas c(w, h);
    // Painted from back to front: the wood fills the whole canvas and the parchment starts 14
    // pixels in, so the wood left showing is the frame.
    c.roundRect(0, 0, float(w), float(h), 22, kWood);
    c.roundRect(14, 14, float(w - 14), float(h - 14), 16, kParchment);
    c.roundFrame(14, 14, float(w - 14), float(h - 14), 16, 3, kWoodLight);
    const float mid = float(w) / 2;
    // The band is 300 pixels wide on a board of any width: at w = 1230 it runs from 465 to 765.
    // The title is drawn at a fixed 30 and does not go through labelSize, so a longer one has to
    // be checked against those 300 pixels.
    c.roundRect(mid - 150, 4, mid + 150, 58, 12, kWoodLight);
    c.roundFrame(mid - 150, 4, mid + 150, 58, 12, 3, kGold);
    c.text(fonts, title, 30, mid, 31, kWhite, Align::Centre, true);
    return c;
}

// The label's type: half the button's height, smaller where it takes that
// to keep 8 pixels clear at either end.
float labelSize(Fonts& fonts, int w, int h, const std::string& label)
{
    // Nothing is drawn here; the canvas exists because textWidth is called on one.
    Canvas c(1, 1);
    float px = float(h) * 0.5f;
    // The type shrinks a pixel at a time until the label fits or px is no longer above 8. A 48 by
    // 25 button starts at 12.5 with 32 pixels of room, and can go down to 7.5, where the loop
    // stops even if the label is still too wide.
    while (px > 8 && c.textWidth(fonts, label, px, true) > float(w - 16))
        px -= 1;
    return px;
}

// px: the label's type, 0 for its own (labelSize).
Canvas button(Fonts& fonts, int w, int h, const std::string& label, bool pressed, Rgba colour, float px = 0)
{
    Canvas c(w, h);
    // The pressed look differs in two ways, a lighter top colour and a gold frame. The size and
    // the label's place stay the same, so swapping the two pictures does not make the button jump.
    const Rgba top = pressed ? mix(colour, kWhite, 0.3f) : colour;
    c.roundRectGradient(1, 1, float(w - 1), float(h - 1), float(h) / 4, top, mix(colour, hex(0x000000), 0.35f));
    c.roundFrame(1, 1, float(w - 1), float(h - 1), float(h) / 4, 2, pressed ? kGold : mix(colour, kWhite, 0.45f));
    if (px <= 0)
        px = labelSize(fonts, w, h, label);
    c.text(fonts, label, px, float(w) / 2, float(h) / 2, kWhite, Align::Centre, true);
    return c;
}

// A sunken area of a board.
Canvas well(int w, int h, Rgba colour)
{
    Canvas c(w, h);
    c.roundRect(1, 1, float(w - 1), float(h - 1), 12, colour);
    c.roundFrame(1, 1, float(w - 1), float(h - 1), 12, 2, kParchmentDark);
    return c;
}

// A head picture: a face in a round frame.
Canvas head(Rgba hair)
{
    Canvas c(79, 79);
    c.circle(39.5f, 39.5f, 38, hex(0xCFE3F0));
    // The order makes the face: the hair circle reaches up to y = 11 and the skin circle over it
    // to y = 20, which leaves a cap of hair 9 pixels high. The ring comes last so that it covers
    // the edges of the background and shoulders.
    c.circle(39.5f, 33, 22, hair);
    c.circle(39.5f, 38, 18, hex(0xF3D2B0));
    c.roundRect(14, 58, 65, 79, 12, hair);
    c.circle(33, 37, 2.5f, hex(0x2B2B2B));
    c.circle(46, 37, 2.5f, hex(0x2B2B2B));
    c.ring(39.5f, 39.5f, 38, 3, kGold);
    return c;
}

// A page-turn arrow pointing right (or left).
Canvas arrow(bool right)
{
    Canvas c(40, 42);
    c.roundRect(1, 1, 39, 41, 8, kWoodLight);
    // a is the x of the arrow's flat side and b that of its tip. The left arrow mirrors the right
    // one about x = 20, the middle of the canvas: 12 becomes 28 and 30 becomes 10.
    const float a = right ? 12.0f : 28.0f, b = right ? 30.0f : 10.0f;
    c.polygon({{a, 9}, {b, 21}, {a, 33}}, kWhite);
    return c;
}

// A close cross in a round button.
Canvas cross(bool pressed)
{
    Canvas c(32, 32);
    c.circle(16, 16, 15, pressed ? mix(kRed, kWhite, 0.3f) : kRed);
    c.line({10, 10}, {22, 22}, 3, kWhite);
    c.line({22, 10}, {10, 22}, 3, kWhite);
    return c;
}

} // namespace

bool drawContacts(const std::string& bin, const std::string& folder, Fonts& fonts, bool english)
{
    const std::string ui = "media/ui/" + folder + "/";
    const std::string book = ui + "phoneUI/通讯录/";
    // Picks the word to draw. It must not be used for file names, which are the same in both
    // languages.
    auto t = [english](const char* cn, const char* en) { return std::string(english ? en : cn); };
    bool ok = true;
    // Saves a button twice, the normal look as `one` and the pressed look as `two`, both under
    // `dir`. With px left at 0 the label gets its size from labelSize, which gives both looks the
    // same type.
    auto pair = [&](const std::string& dir, const std::string& one, const std::string& two, int w, int h,
                    const std::string& label, Rgba colour, float px = 0) {
        // `&=` does not short-circuit, so save still runs after an earlier failure: one bad file
        // leaves ok false but does not keep the later pictures from being written.
        ok &= save(button(fonts, w, h, label, false, colour, px), bin, dir + one);
        ok &= save(button(fonts, w, h, label, true, colour, px), bin, dir + two);
    };

    // The contacts screen.
    ok &= save(board(fonts, 1230, 696, t("通讯录", "Contacts")), bin, book + "通讯录背景.png");
    pair(book + "好友/", "好友1.png", "好友2.png", 113, 63, t("好友", "Friends"), kWood);
    pair(book + "好友/", "添加1.png", "添加2.png", 113, 63, t("添加", "Add"), kWood);
    ok &= save(well(928, 350, hex(0xFBF3E0, 0.85f)), bin, book + "好友/好友列表背景.png");
    ok &= save(arrow(true), bin, book + "好友/翻页1.png");
    ok &= save(arrow(false), bin, book + "好友/翻页2.png");
    Canvas messages = well(929, 174, hex(0xFBF3E0, 0.85f));
    ok &= save(messages, bin, book + "好友/消息背景.png");
    // A friend's card: dark, so that the green texts stand out.
    Canvas card(429, 106);
    card.roundRectGradient(1, 1, 428, 105, 12, kSlateLight, kSlate);
    card.roundFrame(1, 1, 428, 105, 12, 2, kGold);
    ok &= save(card, bin, book + "好友/好友.png");
    ok &= save(head(hex(0x4A3222)), bin, book + "好友/男头像.png");
    ok &= save(head(kPink), bin, book + "好友/女头像.png");
    ok &= save(cross(false), bin, book + "好友/关闭.png");
    ok &= save(cross(true), bin, book + "好友/关闭2.png");
    Canvas bar(927, 58);
    bar.roundRect(2, 3, 925, 55, 8, kPaper);
    bar.line({12, 56}, {915, 56}, 2, kParchmentDark);
    ok &= save(bar, bin, book + "好友/分割线.png");
    pair(book + "好友/", "同意.png", "同意2.png", 48, 25, t("同意", "Yes"), kGreen);
    pair(book + "好友/", "拒绝.png", "拒绝2.png", 48, 25, t("拒绝", "No"), kRed);
    pair(book + "添加/", "参观.png", "参观2.png", 64, 32, t("参观", "Visit"), kBlue);
    ok &= save(well(957, 109, hex(0xFBF3E0, 0.85f)), bin, book + "添加/输入Id背景.png");
    pair(book + "添加/", "添加1.png", "添加2.png", 119, 65, t("添加", "Add"), kGreen);
    ok &= save(well(959, 327, hex(0xFBF3E0, 0.85f)), bin, book + "添加/附近人背景.png");
    pair(book + "添加/", "添加好友.png", "添加好友2.png", 115, 29, t("加为好友", "Add friend"), kGreen);
    // Nothing is drawn on this canvas, so the picture stays fully clear.
    ok &= save(Canvas(8, 8), bin, ui + "phoneUI/在线奖励/透明.png");

    // The team screen: light texts on dark bars.
    const std::string team = ui + "队伍/";
    Canvas back = board(fonts, 1165, 623, t("队伍", "Teams"));
    ok &= save(back, bin, team + "背景.png");
    const char* const tabs[5][3] = {{"全部", "All", ""},
                                    {"副本", "Dungeon", ""},
                                    {"建筑", "Building", ""},
                                    {"采矿", "Mining", ""},
                                    {"探索", "Exploring", ""}};
    // One type for the column of tabs: the size at which the longest fits.
    float tabPx = 83 * 0.5f;
    for (const auto& tab : tabs)
        tabPx = std::min(tabPx, labelSize(fonts, 154, 83, t(tab[0], tab[1])));
    for (const auto& tab : tabs)
        pair(team + "类型按钮/", std::string(tab[0]) + "1.png", std::string(tab[0]) + "2.png", 154, 83,
             t(tab[0], tab[1]), kWood, tabPx);
    pair(team, "组建1.png", "组建2.png", 166, 82, t("组建队伍", "New team"), kGreen);
    pair(team, "退出1.png", "退出2.png", 166, 82, t("退出队伍", "Leave"), kRed);
    Canvas joinBar(459, 80);
    joinBar.roundRectGradient(1, 1, 458, 79, 12, kSlateLight, kSlate);
    ok &= save(joinBar, bin, team + "加入条.png");
    pair(team, "加入1.png", "加入2.png", 99, 60, t("加入", "Join"), kBlue);
    Canvas kickBar(293, 64);
    kickBar.roundRectGradient(1, 1, 292, 63, 10, kSlateLight, kSlate);
    ok &= save(kickBar, bin, team + "踢出条.png");
    Canvas crown(62, 51);
    // The points run from the bottom left over three spikes to the bottom right, and the polygon's
    // closing side is the crown's base. It is symmetrical about x = 31, half the canvas width.
    crown.polygon({{6, 44}, {6, 14}, {19, 28}, {31, 8}, {43, 28}, {56, 14}, {56, 44}}, kGold);
    ok &= save(crown, bin, team + "队长1.png");
    pair(team, "踢出1.png", "踢出2.png", 62, 51, t("踢出", "Kick"), kRed);

    // The dungeon vote uses the home's confirmation box (家园/提示/, Home.cpp).
    return ok;
}

} // namespace uiart
