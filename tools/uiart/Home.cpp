/*
 * Paints the pictures of the personal home: the home screen, its prompts, the permission panel and
 * the pattern of the boundary walls. Framed panels, dark boxes and buttons come from helpers,
 * while single pieces such as the close button are drawn directly in drawHome. Most files go into
 * two folders of the given language, but the wall pattern has one fixed path, so a run for another
 * language writes the same picture there again. A failed save does not stop the rest.
 */
#include "uiart/Home.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

namespace uiart {

namespace {

const Rgba kLeaf = hex(0xDCEBC8, 0.97f);
const Rgba kLeafDark = hex(0xB5CF94);
const Rgba kBark = hex(0x5B4128);
const Rgba kBarkLight = hex(0x8A6642);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kGold = hex(0xF2C14E);
const Rgba kGreen = hex(0x3E8E41);
const Rgba kRed = hex(0xB03A2E);
const Rgba kBlue = hex(0x2F6690);
const Rgba kSoil = hex(0x7A5A3A);

// The title band is always 260 wide and centred: on a panel of 830 it runs from 285 to 545.
// Neither the band nor the title of size 28 adapts, so a new panel must be clearly wider than 260
// and its title short.
Canvas panel(Fonts& fonts, int w, int h, const std::string& title)
{
    Canvas c(w, h);
    c.roundRect(0, 0, float(w), float(h), 24, kBark);
    c.roundRect(14, 14, float(w - 14), float(h - 14), 16, kLeaf);
    c.roundFrame(14, 14, float(w - 14), float(h - 14), 16, 3, kBarkLight);
    const float mid = float(w) / 2;
    c.roundRect(mid - 130, 4, mid + 130, 56, 12, kBarkLight);
    c.roundFrame(mid - 130, 4, mid + 130, 56, 12, 3, kGold);
    c.text(fonts, title, 28, mid, 30, kWhite, Align::Centre, true);
    return c;
}

// The label starts at 0.42 of the height and shrinks by one until it fits the width less 14, or
// until the size is 10 or less. A 129 x 74 button starts at 31.08 and has 115 pixels for the word.
Canvas button(Fonts& fonts, int w, int h, const std::string& label, bool pressed, Rgba colour)
{
    Canvas c(w, h);
    const Rgba top = pressed ? mix(colour, kWhite, 0.3f) : colour;
    c.roundRectGradient(2, 2, float(w - 2), float(h - 2), 10, top, mix(colour, hex(0x000000), 0.35f));
    c.roundFrame(2, 2, float(w - 2), float(h - 2), 10, 3, pressed ? kGold : mix(colour, kWhite, 0.45f));
    float px = float(h) * 0.42f;
    while (px > 10 && c.textWidth(fonts, label, px, true) > float(w - 14))
        px -= 1;
    c.text(fonts, label, px, float(w) / 2, float(h) / 2, kWhite, Align::Centre, true);
    return c;
}

// Unlike panel, it has a nearly opaque dark inside and no title, so its picture does not depend on
// the language.
Canvas box(int w, int h)
{
    Canvas c(w, h);
    c.roundRect(0, 0, float(w), float(h), 18, kBark);
    c.roundRect(10, 10, float(w - 10), float(h - 10), 12, hex(0x3B2A1A, 0.96f));
    c.roundFrame(10, 10, float(w - 10), float(h - 10), 12, 3, kGold);
    return c;
}

} // namespace

bool drawHome(const std::string& bin, const std::string& folder, Fonts& fonts, bool english)
{
    const std::string ui = "media/ui/" + folder + "/";
    const std::string dir = ui + "家园/";
    const std::string rights = ui + "家园权限设置/";
    auto t = [english](const char* cn, const char* en) { return std::string(english ? en : cn); };
    bool ok = true;
    // Here the folder comes first and both names are given in full, because some plain looks end
    // in "1" and others have no number.
    auto pair = [&](const std::string& where, const std::string& one, const std::string& two, int w, int h,
                    const std::string& label, Rgba colour) {
        ok &= save(button(fonts, w, h, label, false, colour), bin, where + one);
        ok &= save(button(fonts, w, h, label, true, colour), bin, where + two);
    };

    // The home screen (917 x 622) and its log area.
    Canvas screen = panel(fonts, 917, 622, t("我的家园", "My home"));
    screen.roundRect(140, 72, 530, 118, 10, hex(0xFFFFFF, 0.5f)); // behind the hint line
    screen.roundRect(300, 130, 505, 172, 8, hex(0xFFFFFF, 0.9f)); // the id field
    // The frame follows the fill with the same corners, so the field's edge stays visible.
    screen.roundFrame(300, 130, 505, 172, 8, 2, kLeafDark);
    screen.roundRect(140, 455, 800, 500, 10, hex(0xFFFFFF, 0.5f)); // size and id
    ok &= save(screen, bin, dir + "家园.png");
    Canvas area(556, 227);
    area.roundRect(0, 0, 556, 227, 12, hex(0x3B2A1A, 0.85f));
    area.roundFrame(0, 0, 556, 227, 12, 3, kBarkLight);
    ok &= save(area, bin, dir + "2.png");
    Canvas move(556, 227);
    // Zero opacity makes the whole picture invisible; only its size matters, and that equals the
    // log area's 556 x 227.
    move.fill(hex(0x000000, 0.0f));
    ok &= save(move, bin, dir + "moveBase.png");
    pair(dir, "进入.png", "进入2.png", 129, 74, t("进入", "Visit"), kBlue);
    pair(dir, "随机1.png", "随机2.png", 129, 74, t("随机", "Random"), kGreen);
    pair(dir, "家园扩张.png", "家园扩张2.png", 166, 82, t("家园扩张", "Expand"), kSoil);
    pair(dir, "权限管理1.png", "权限管理2.png", 166, 82, t("权限管理", "Rights"), kBarkLight);
    pair(dir, "返回家园.png", "返回家园2.png", 166, 82, t("返回家园", "Go home"), kBlue);

    // The prompt boxes and their buttons.
    ok &= save(box(384, 305), bin, dir + "提示/提示.png");
    pair(dir + "提示/", "申请1.png", "申请2.png", 110, 55, t("申请", "Apply"), kGreen);
    pair(dir + "提示/", "取消1.png", "取消2.png", 110, 55, t("取消", "Cancel"), kRed);
    pair(dir + "提示/", "确定1.png", "确定2.png", 110, 55, t("确定", "OK"), kGreen);

    // The permission panel (830 x 700), its list, rows and row buttons.
    Canvas rightsPanel = panel(fonts, 830, 700, t("权限管理", "Building rights"));
    // Painted after panel has laid down the leaf-coloured ground, which would otherwise cover it.
    rightsPanel.roundRect(60, 100, 800, 150, 10, hex(0x5A3A1E, 0.9f)); // behind the column heads
    ok &= save(rightsPanel, bin, rights + "家园权限背景.png");
    Canvas list(770, 522);
    list.roundRect(0, 0, 770, 522, 12, hex(0xFFFFFF, 0.35f));
    ok &= save(list, bin, rights + "KnapsackPreViewBG.png");
    // At 730 the row is 40 pixels narrower than the 770-pixel list picture. A change to one width
    // should take the other into account.
    Canvas row(730, 59);
    row.roundRect(1, 1, 729, 58, 8, hex(0xFBF3E0));
    row.roundFrame(1, 1, 729, 58, 8, 2, kLeafDark);
    ok &= save(row, bin, rights + "条框.png");
    pair(rights, "永久1.png", "永久2.png", 80, 63, t("永久", "Keep"), kGreen);
    pair(rights, "临时1.png", "临时2.png", 80, 63, t("临时", "Temp"), kBlue);
    pair(rights, "移除1.png", "移除2.png", 80, 63, t("移除", "Remove"), kRed);
    Canvas close(64, 64);
    close.circle(32, 32, 29, kRed);
    close.ring(32, 32, 29, 3, kGold);
    // The two strokes run between 20 and 44, so they cross at 32, the middle of the disc.
    close.line({20, 20}, {44, 44}, 6, kWhite);
    close.line({44, 20}, {20, 44}, 6, kWhite);
    ok &= save(close, bin, rights + "开关.png");
    // Repeats the shapes of the plain button with a lighter disc. Changes to the ring or cross
    // belong in both, or the sign will jump when pressed.
    Canvas closePressed(64, 64);
    closePressed.circle(32, 32, 29, mix(kRed, kWhite, 0.3f));
    closePressed.ring(32, 32, 29, 3, kGold);
    closePressed.line({20, 20}, {44, 44}, 6, kWhite);
    closePressed.line({44, 20}, {20, 44}, 6, kWhite);
    ok &= save(closePressed, bin, rights + "开关2.png");

    // The boundary walls: a faint green glass with a brighter lattice.
    Canvas wall(64, 64);
    wall.fill(hex(0x9FE28A, 0.22f));
    // Runs through 0, 16, 32, 48 and 64, with bars 2 pixels wide. The outer bars lie half outside
    // the picture, from -1 to 1 and from 63 to 65, so two tiles side by side join into one bar of
    // full width.
    for (int k = 0; k <= 64; k += 16) {
        wall.rect(float(k) - 1, 0, float(k) + 1, 64, hex(0xC8FFB0, 0.55f));
        wall.rect(0, float(k) - 1, 64, float(k) + 1, hex(0xC8FFB0, 0.55f));
    }
    // Not below ui: the pattern has no words and is shared by the languages.
    ok &= save(wall, bin, "media/icon/tou.png");
    return ok;
}

} // namespace uiart
