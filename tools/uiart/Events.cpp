/*
 * Draws the pictures for the events panel, the activities window, the online-time rewards and the
 * daily sign-in, plus a few reward icons. drawEventIcons writes the icons that carry no translated
 * words into a common folder, while drawEvents writes one language folder and so has to run once
 * for each language. Both build canvases with the small helpers and hand them to the Out they are
 * given; neither returns a result. Label sizes are chosen at the calls, not measured, so a new or
 * longer text needs its size checked by eye.
 */
#include "uiart/Events.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <algorithm>
#include <cmath>

namespace uiart {

namespace {

const Rgba kSlate = hex(0x2B3A4A);
const Rgba kSlateDark = hex(0x1C2733);
const Rgba kSlateEdge = hex(0x4E6A86);
// Besides drawing edges, this colour is what mix blends into faces to darken them, so changing it
// shifts the shaded parts of buttons and coins as well.
const Rgba kOutline = hex(0x0E151C);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kAmber = hex(0xF2B233);
const Rgba kAmberDark = hex(0xB9801A);
const Rgba kGrey = hex(0x7C838A);
const Rgba kRed = hex(0xC8503E);
const Rgba kBlue = hex(0x3C8DDA);
const Rgba kPurple = hex(0x7A5AB8);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kParchment = hex(0xE9DCC6);
const Rgba kBrown = hex(0x7A5A3C);

// Returns one of the two pointers and copies nothing, so the texts must outlive the use; the
// callers pass string literals.
const char* pick(bool english, const char* cn, const char* en) { return english ? en : cn; }

// A labelled button face: raised when normal, darker and lower when pressed.
Canvas button(Fonts& f, int w, int h, const std::string& label, Rgba face, bool pressed, float px)
{
    Canvas c(w, h);
    // The dark slab stays in place and the face moves over it. At h = 50 the normal face covers 0
    // to 46 and leaves 4 pixels of slab below it; the pressed face covers 3 to 49 and leaves 1,
    // which reads as pushed in. The label moves by the same 3 pixels.
    const float dy = pressed ? 3.0f : 0.0f;
    // The radius is 10 from a height of 40 upwards; lower buttons get a quarter of their height.
    const float r = std::min(10.0f, h / 4.0f);
    c.roundRect(0, 4, w, h, r, kOutline);
    c.roundRectGradient(0, dy, w, h - 4 + dy, r, pressed ? mix(face, kOutline, 0.25f) : face,
                        mix(face, kOutline, pressed ? 0.45f : 0.25f));
    c.roundFrame(0, dy, w, h - 4 + dy, r, 2, kOutline);
    if (!label.empty())
        c.text(f, label, px, w / 2.0f, (h - 4) / 2.0f + dy, kWhite, Align::Centre, true);
    return c;
}

// A window: slate card, an amber rule under a title band, an edge.
Canvas window(Fonts& f, int w, int h, const std::string& title, float titlePx)
{
    Canvas c(w, h);
    c.roundRect(0, 0, w, h, 28, kSlate);
    c.roundRect(0, 0, w, 58, 28, kSlateDark);
    // The band's own rounded rectangle would also round its lower corners. This fills them square
    // from y = 30, which is 58 less the radius of 28, and leaves the upper corners round.
    c.rect(0, 30, w, 58, kSlateDark);
    c.rect(24, 58, w - 24, 62, kAmber);
    // The frame comes after the band and the rule so that its 6 pixel edge runs unbroken over the
    // title band.
    c.roundFrame(0, 0, w, h, 28, 6, kSlateEdge);
    if (!title.empty())
        c.text(f, title, titlePx, w / 2.0f, 31, kAmber, Align::Centre, true);
    return c;
}

// A flat well with a thin edge.
Canvas well(int w, int h, Rgba face, Rgba edge, float radius)
{
    Canvas c(w, h);
    c.roundRect(0, 0, w, h, radius, face);
    c.roundFrame(0, 0, w, h, radius, 2, edge);
    return c;
}

void coin(Canvas& c, float cx, float cy, float r, Rgba face)
{
    // Three layers scaled from r: a dark disc, a lighter face that leaves a rim, and a thin
    // engraved ring. With r = 25 the face has a radius of 21.5 and the ring a radius of 15.5 and a
    // width of 2.
    c.circle(cx, cy, r, mix(face, kOutline, 0.35f));
    c.circle(cx, cy, r * 0.86f, face);
    c.ring(cx, cy, r * 0.62f, r * 0.08f, mix(face, kOutline, 0.25f));
}

} // namespace

void drawEventIcons(Out& out, Fonts& f)
{
    const std::string common = "media/ui/common/";
    {
        Canvas c(79, 79);
        // The darker coin is drawn first, so the bright one lies in front of it.
        coin(c, 45, 46, 25, kAmberDark);
        coin(c, 33, 34, 25, kAmber);
        out.save(c, common + "Icon_金币.png");
    }
    {
        Canvas c(79, 79);
        c.roundRect(6, 18, 73, 61, 6, mix(kGreen, kOutline, 0.4f));
        c.roundRect(9, 21, 70, 58, 5, hex(0x8CCB6A));
        c.circle(39.5f, 39.5f, 13, mix(kGreen, kOutline, 0.15f));
        c.text(f, "$", 22, 39.5f, 39.5f, kWhite, Align::Centre, true);
        out.save(c, common + "Icon_美刀.png");
    }
    {
        Canvas c(79, 79);
        // Ten points clockwise from the top, tips and notches in turn, mirrored about x = 39.5.
        // Moving one point means moving its partner, whose x is 79 less the first one's.
        c.polygon({{39.5f, 6}, {48, 30}, {73, 30}, {53, 45}, {61, 71}, {39.5f, 55}, {18, 71}, {26, 45}, {6, 30}, {31, 30}},
                  kBlue);
        c.text(f, "XP", 16, 39.5f, 42, kWhite, Align::Centre, true);
        out.save(c, common + "Icon_经验.png");
    }
}

void drawEvents(Out& out, Fonts& f, const std::string& folder, bool en)
{
    const std::string ui = "media/ui/" + folder + "/";
    const std::string phone = ui + "phoneUI/";

    // ---- the events panel (in the UI folder itself)
    out.save(window(f, 1165, 623, pick(en, "活动", "Events"), 30), ui + "活动/活动背景2.png");
    {
        Canvas c = well(145, 75, kSlateDark, kSlateEdge, 12);
        c.text(f, pick(en, "当前无活动", "No event"), en ? 18 : 20, 72.5f, 37.5f, kParchment);
        out.save(c, ui + "活动/当前无活动.png");
    }
    // The file name and the Chinese label are separate fields because they are not always equal:
    // the third tab is stored as 全民冲击 but shows 全民冲级.
    const struct {
        const char* file;
        const char* cn;
        const char* en;
    } tabs[] = {{"首冲奖励", "首冲奖励", "First top-up"}, {"累计充值", "累计充值", "Top-ups"}, {"全民冲击", "全民冲级", "Level race"}};
    for (const auto& t : tabs)
        for (bool lit : {false, true})
            out.save(button(f, 145, 75, pick(en, t.cn, t.en), lit ? kAmberDark : kSlateEdge, lit, en ? 18 : 22),
                     ui + "活动/" + t.file + (lit ? "2.png" : "1.png"));
    const std::string row = ui + "活动/累计充值/";
    out.save(well(825, 95, mix(kSlate, kWhite, 0.08f), kSlateEdge, 12), row + "条框.png");
    out.save(well(210, 22, kOutline, kSlateEdge, 8), row + "进度条底框.png");
    {
        // The fill is a separate picture, a little smaller than the 210 by 22 trough saved above,
        // so that the trough can show around it.
        Canvas c(207, 16);
        c.roundRectGradient(0, 0, 207, 16, 6, hex(0x8CCB6A), kGreen);
        out.save(c, row + "进度条.png");
    }
    out.save(well(79, 79, kSlateDark, kAmberDark, 10), row + "物品框.png");
    out.save(button(f, 100, 50, pick(en, "领取", "Claim"), kGreen, false, 20), row + "领取.png");
    out.save(button(f, 100, 50, pick(en, "领取", "Claim"), kGreen, true, 20), row + "领取2.png");
    // "Claimed" is longer than "Claim", so English drops from 20 to 17 here; button draws at the
    // size it is given and does not shrink a label to fit.
    out.save(button(f, 100, 50, pick(en, "已领取", "Claimed"), kSlateEdge, false, en ? 17 : 20), row + "已领取.png");
    out.save(button(f, 100, 50, pick(en, "已领取", "Claimed"), kSlateEdge, true, en ? 17 : 20), row + "已领取2.png");
    out.save(button(f, 100, 50, pick(en, "领取", "Claim"), kGrey, false, 20), row + "灰色领取.png");

    // ---- the activities window
    const std::string act = phone + "活动/";
    {
        Canvas c = window(f, 1218, 623, pick(en, "活动", "Activities"), 30);
        out.save(c, act + "背景.png");
    }
    // An untouched canvas, saved as a fully clear picture.
    out.save(Canvas(16, 16), act + "透明.png");
    for (bool pressed : {false, true})
        out.save(button(f, 113, 63, pick(en, "积分", "Points"), kPurple, pressed, 22), act + (pressed ? "积分2.png" : "积分.png"));
    {
        Canvas c(288, 408);
        c.roundRect(0, 0, 288, 408, 20, kParchment);
        c.roundRect(10, 40, 278, 310, 14, mix(kParchment, kBrown, 0.25f));
        c.roundFrame(0, 0, 288, 408, 20, 5, kBrown);
        out.save(c, act + "活动背景.png");
    }
    const struct {
        const char* file;
        const char* cn;
        const char* en;
        Rgba face;
    } states[] = {{"未开始", "未开始", "Not yet", kGrey}, {"已结束", "已结束", "Ended", kRed}, {"进入", "进入", "Enter", kGreen}};
    // Every state gets both looks, including the two that name no action, so a pressed picture
    // exists whichever state is shown.
    for (const auto& s : states)
        for (bool pressed : {false, true})
            out.save(button(f, 130, 73, pick(en, s.cn, s.en), s.face, pressed, 24),
                     act + s.file + (pressed ? "2.png" : ".png"));
    {
        // The arena: two crossed swords on a sand disc.
        Canvas c(256, 256);
        c.circle(128, 128, 120, hex(0xD9B26F));
        c.ring(128, 128, 120, 8, kBrown);
        c.line({60, 196}, {196, 60}, 14, hex(0xCFD6DC));
        c.line({60, 60}, {196, 196}, 14, hex(0xCFD6DC));
        // The hilts are drawn over the blades. Each starts on its blade, 10 pixels in from the
        // lower end, and runs off at a right angle; the right one mirrors the left about x = 128.
        c.line({70, 186}, {96, 212}, 18, kBrown);
        c.line({186, 186}, {160, 212}, 18, kBrown);
        out.save(c, act + "竞技场.png");
    }
    {
        // The maze: walls on dark ground and a chest at its heart.
        Canvas c(256, 256);
        c.roundRect(8, 8, 248, 248, 24, kSlateDark);
        const Rgba wall = hex(0x9AA6B2);
        for (int i = 0; i < 4; ++i) {
            // Four nested square rings, each 24 pixels inside the last: a is 28, 52, 76, 100 and b
            // is 228, 204, 180, 156. With walls 8 thick this leaves passages 16 wide. A fifth ring
            // would be 8 pixels across, too small for the 40 pixel openings below, and its bottom
            // wall would end left of where it starts.
            const float a = 28 + 24 * i, b = 228 - 24 * i;
            c.rect(a, a, b, a + 8, wall);
            // The bottom wall stops 40 short of the right side, and the right wall starts 40 below
            // the top. Less the 8 of the adjoining wall, each opening is 32 wide.
            c.rect(a, b - 8, b - 40, b, wall);
            c.rect(a, a, a + 8, b, wall);
            c.rect(b - 8, a + 40, b, b, wall);
        }
        // The innermost ring leaves x = 108 to 148 free between its walls, exactly the chest's
        // width.
        c.roundRect(108, 112, 148, 144, 5, kAmber);
        c.rect(108, 124, 148, 128, kAmberDark);
        out.save(c, act + "迷宫.png");
    }

    // ---- the online-time rewards
    const std::string online = phone + "在线奖励/";
    out.save(window(f, 697, 667, pick(en, "在线奖励", "Online rewards"), 28), online + "在线奖励.png");
    out.save(well(570, 556, kSlateDark, kSlateEdge, 16), online + "背景.png");
    out.save(Canvas(16, 16), online + "透明.png");
    out.save(well(550, 69, mix(kSlate, kWhite, 0.08f), kSlateEdge, 10), online + "条框.png");
    out.save(button(f, 105, 58, pick(en, "领取", "Claim"), kGreen, false, 22), online + "领取.png");
    out.save(button(f, 105, 58, pick(en, "领取", "Claim"), kGreen, true, 22), online + "领取2.png");
    // Claimed and not yet due get a single picture each; of the three reward states here, the
    // claimable one alone has a pressed look.
    out.save(button(f, 105, 58, pick(en, "已领取", "Claimed"), kSlateEdge, false, en ? 18 : 22), online + "已领取.png");
    out.save(button(f, 105, 58, pick(en, "未满足", "Not yet"), kGrey, false, en ? 18 : 22), online + "未满足.png");

    // ---- the daily sign-in
    const std::string sign = phone + "每日签到/";
    out.save(window(f, 1002, 623, pick(en, "每日签到", "Daily sign-in"), 30), sign + "签到奖励背景.png");
    // 1.png is the card still to be claimed, lighter with an amber edge; 2.png is the claimed one,
    // darker with a grey edge and the tick.
    for (bool claimed : {false, true}) {
        Canvas c(180, 190);
        c.roundRect(0, 0, 180, 190, 16, claimed ? mix(kSlate, kOutline, 0.3f) : mix(kSlate, kWhite, 0.1f));
        c.roundFrame(0, 0, 180, 190, 16, 4, claimed ? kGrey : kAmber);
        if (claimed) {
            // A tick in the top right corner: taken. The day's words lie
            // left (the day) and along the foot (the reward's name, up to
            // the card's edge in English), so the corner is the free room.
            c.line({132, 34}, {145, 48}, 8, kGreen);
            // Both strokes share the point (145, 48), which joins them into one tick.
            c.line({145, 48}, {166, 20}, 8, kGreen);
        }
        out.save(c, sign + (claimed ? "2.png" : "1.png"));
    }
    out.save(button(f, 156, 70, pick(en, "领取奖励", "Claim"), kGreen, false, 24), sign + "领取奖励1.png");
    out.save(button(f, 156, 70, pick(en, "领取奖励", "Claim"), kGreen, true, 24), sign + "领取奖励2.png");
    out.save(button(f, 156, 70, pick(en, "不能领取", "Nothing due"), kGrey, false, en ? 20 : 24), sign + "不能领取.png");

    // ---- the store's banknote (money rewards)
    {
        // A 70 pixel version of the 79 pixel banknote in drawEventIcons, with its own coordinates,
        // so a change of design has to be made in both places.
        Canvas c(70, 70);
        c.roundRect(4, 16, 66, 54, 6, mix(kGreen, kOutline, 0.4f));
        c.roundRect(7, 19, 63, 51, 5, hex(0x8CCB6A));
        c.circle(35, 35, 11, mix(kGreen, kOutline, 0.15f));
        c.text(f, "$", 18, 35, 35, kWhite, Align::Centre, true);
        out.save(c, phone + "商城/钞票.png");
    }
}

} // namespace uiart
