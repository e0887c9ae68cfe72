/*
 * Paints the family screens from plain shapes and text and saves them as PNG files in one language
 * folder. The helpers each return a finished canvas for one kind of picture, such as a framed
 * page, a button or a row, and drawFamily adds the panels that belong to a particular page before
 * saving it. The language changes the folder and the labels but not the file names. A failed save
 * is kept in one flag while the remaining pictures are still written.
 */
#include "uiart/Family.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

namespace uiart {

namespace {

const Rgba kParchment = hex(0xE9D8B4, 0.97f);
const Rgba kParchmentDark = hex(0xD2BC8E);
const Rgba kWood = hex(0x6B4423);
const Rgba kWoodLight = hex(0x9C6A3A);
const Rgba kInk = hex(0x3A2614);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kGold = hex(0xF2C14E);
const Rgba kGreen = hex(0x3E8E41);
const Rgba kRed = hex(0xB03A2E);
const Rgba kBlue = hex(0x2F6690);
const Rgba kGrey = hex(0x6E6A64);

// A page of the screen (1218 x 623): parchment in a wooden frame with the
// title on a band at the top.
Canvas page(Fonts& fonts, const std::string& title)
{
    // Paint order makes the frame: the parchment starts 14 pixels in, so a wooden border of that
    // width stays visible. The title band runs from 459 to 759, which puts its middle at 609, half
    // of 1218. The title is drawn at a fixed size of 30 and is not shrunk, so a new title must fit
    // the 300-pixel band.
    Canvas c(1218, 623);
    c.roundRect(0, 0, 1218, 623, 22, kWood);
    c.roundRect(14, 14, 1204, 609, 16, kParchment);
    c.roundFrame(14, 14, 1204, 609, 16, 3, kWoodLight);
    c.roundRect(459, 4, 759, 58, 12, kWoodLight);
    c.roundFrame(459, 4, 759, 58, 12, 3, kGold);
    c.text(fonts, title, 30, 609, 31, kWhite, Align::Centre, true);
    return c;
}

// A dialog (455 x 320).
Canvas dialog()
{
    // There is no title and no wording here, so the same picture serves the founding dialog and
    // the member-operation dialog.
    Canvas c(455, 320);
    c.roundRect(0, 0, 455, 320, 18, kWood);
    c.roundRect(10, 10, 445, 310, 12, kParchment);
    c.roundFrame(10, 10, 445, 310, 12, 3, kGold);
    return c;
}

// A button with its label; the pressed look is lighter with a gold frame.
Canvas button(Fonts& fonts, int w, int h, const std::string& label, bool pressed, Rgba colour, float px = 0)
{
    Canvas c(w, h);
    const Rgba top = pressed ? mix(colour, kWhite, 0.3f) : colour;
    c.roundRectGradient(2, 2, float(w - 2), float(h - 2), 10, top, mix(colour, hex(0x000000), 0.35f));
    c.roundFrame(2, 2, float(w - 2), float(h - 2), 10, 3, pressed ? kGold : mix(colour, kWhite, 0.45f));
    // A size of zero or less means it is taken from the height: a button 76 high starts at 31.92.
    if (px <= 0)
        px = float(h) * 0.42f;
    // Shrinks the label one step at a time until 14 pixels of the width stay free. It also stops
    // once the size is 10 or less: a height of 47 starts at 19.74 and can end at 9.74, and a label
    // still too wide then runs into the margin.
    while (px > 10 && c.textWidth(fonts, label, px, true) > float(w - 14))
        px -= 1;
    c.text(fonts, label, px, float(w) / 2, float(h) / 2, kWhite, Align::Centre, true);
    return c;
}

// A list row: a light strip. The pressed look lies over the row's texts, so
// it is a see-through gold wash with a gold frame.
Canvas row(int w, int h, bool pressed)
{
    Canvas c(w, h);
    // Returning early keeps the opaque strip below out of the pressed picture, since it would hide
    // the texts the wash lies over.
    if (pressed) {
        c.roundRect(1, 1, float(w - 1), float(h - 1), 8, hex(0xF2C14E, 0.35f));
        c.roundFrame(1, 1, float(w - 1), float(h - 1), 8, 3, kGold);
        return c;
    }
    c.roundRect(1, 1, float(w - 1), float(h - 1), 8, hex(0xFBF3E0));
    c.roundFrame(1, 1, float(w - 1), float(h - 1), 8, 2, kParchmentDark);
    return c;
}

// A dark band behind the pale column labels.
void band(Canvas& c, float x0, float y0, float x1, float y1) { c.roundRect(x0, y0, x1, y1, 8, hex(0x5A3A1E, 0.9f)); }

} // namespace

bool drawFamily(const std::string& bin, const std::string& folder, Fonts& fonts, bool english)
{
    const std::string dir = "media/ui/" + folder + "/家族/";
    // Picks the wording for the current language; the paths below are written out separately, so
    // both languages get the same file names.
    auto t = [english](const char* cn, const char* en) { return std::string(english ? en : cn); };
    bool ok = true;
    // Saves the plain look under the first suffix and the pressed look under the second. The base
    // is a path below dir, so "家族信息/扩张" with "1.png" gives "家族信息/扩张1.png".
    auto pair = [&](const std::string& base, const std::string& one, const std::string& two, int w, int h,
                    const std::string& label, Rgba colour) {
        ok &= save(button(fonts, w, h, label, false, colour), bin, dir + base + one);
        ok &= save(button(fonts, w, h, label, true, colour), bin, dir + base + two);
    };

    // The family list.
    Canvas list = page(fonts, t("家族列表", "Families"));
    list.roundRect(626, 80, 1090, 490, 12, hex(0xFBF3E0, 0.9f));
    list.roundFrame(626, 80, 1090, 490, 12, 2, kParchmentDark);
    band(list, 108, 88, 530, 134); // the list's column labels
    // This band starts at y 78, just above the panel's top edge at 80, so it has to be painted
    // after the panel and its frame or they would cover it.
    band(list, 826, 78, 980, 122); // "家族公告"
    ok &= save(list, bin, dir + "家族列表背景.png");
    pair("参观领地", "1.png", "2.png", 140, 76, t("参观领地", "Visit"), kBlue);
    pair("申请加入", "1.png", "2.png", 140, 75, t("申请加入", "Apply"), kGreen);
    pair("创建家族", "1.png", "2.png", 140, 75, t("创建家族", "Found"), kWoodLight);
    ok &= save(row(461, 61, false), bin, dir + "条框.png");
    ok &= save(row(461, 61, true), bin, dir + "条框2.png");

    // The founding dialog (its prompt box too).
    ok &= save(dialog(), bin, dir + "创建家族/背景.png");
    ok &= save(button(fonts, 114, 59, t("创建", "Found"), false, kGreen), bin, dir + "创建家族/创建1.png");
    ok &= save(button(fonts, 114, 59, t("取消", "Cancel"), false, kRed), bin, dir + "创建家族/取消1.png");

    // The information page.
    Canvas info = page(fonts, t("家族信息", "Family"));
    info.roundRect(90, 80, 600, 350, 12, hex(0xFBF3E0, 0.8f));
    // Starts 5 pixels below the upper panel, which ends at 350, and stops at 600 to stay on the
    // parchment, which ends at 609.
    info.roundRect(90, 355, 510, 600, 12, hex(0xFBF3E0, 0.8f)); // the notice, left of the online count
    info.roundFrame(90, 355, 510, 600, 12, 2, kParchmentDark);
    band(info, 244, 354, 372, 394); // "家族公告"
    ok &= save(info, bin, dir + "家族信息/家族信息背景.png");
    pair("家族信息/扩张", "1.png", "2.png", 79, 47, t("扩张", "Grow"), kWoodLight);
    pair("家族信息/捐献", "1.png", "2.png", 79, 47, t("捐献", "Give"), kWoodLight);
    pair("家族信息/排行", "1.png", "2.png", 79, 47, t("排行", "Rank"), kWoodLight);
    pair("家族信息/返回家族", "1.png", "2.png", 161, 80, t("返回家族", "To territory"), kBlue);
    pair("家族信息/家族列表", "1.png", "2.png", 152, 80, t("家族列表", "All families"), kWoodLight);
    pair("家族信息/按钮/信息", "1.png", "2.png", 113, 63, t("信息", "Info"), kWood);
    pair("家族信息/按钮/成员", "1.png", "2.png", 113, 63, t("成员", "Members"), kWood);
    pair("家族信息/按钮/活动", "1.png", "2.png", 113, 63, t("活动", "Events"), kWood);
    // The names differ from the list page: here "条框.png" is the pressed look and "成员条框.png" the
    // plain one, while in the parent folder "条框.png" is plain.
    ok &= save(row(470, 60, false), bin, dir + "家族信息/成员条框.png");
    ok &= save(row(470, 60, true), bin, dir + "家族信息/条框.png");
    // The confirmation box's buttons: the first picture is the pressed look.
    ok &= save(button(fonts, 114, 59, t("确定", "OK"), true, kGreen), bin, dir + "家族信息/二级界面/确定1.png");
    ok &= save(button(fonts, 114, 59, t("确定", "OK"), false, kGreen), bin, dir + "家族信息/二级界面/确定2.png");
    ok &= save(button(fonts, 114, 59, t("取消", "Cancel"), true, kRed), bin, dir + "家族信息/二级界面/取消1.png");
    ok &= save(button(fonts, 114, 59, t("取消", "Cancel"), false, kRed), bin, dir + "家族信息/二级界面/取消2.png");

    // The members tab.
    Canvas members = page(fonts, t("家族成员", "Members"));
    band(members, 336, 76, 996, 116); // the column labels
    ok &= save(members, bin, dir + "成员列表/家族成员.png");
    ok &= save(button(fonts, 152, 76, t("离开家族", "Leave"), false, kRed), bin, dir + "成员列表/离开家族.png");
    ok &= save(button(fonts, 152, 76, t("离开家族", "Leave"), true, kRed), bin, dir + "成员列表/离开家族2.png");
    pair("成员列表/成员管理", "1.png", "2.png", 154, 83, t("成员管理", "Members"), kWood);
    pair("成员列表/申请列表", "1.png", "2.png", 154, 83, t("申请列表", "Applicants"), kWood);
    pair("成员列表/家族事件", "1.png", "2.png", 154, 83, t("家族事件", "Events"), kWood);
    ok &= save(row(464, 62, false), bin, dir + "成员列表/条框1.png");
    ok &= save(row(464, 62, true), bin, dir + "成员列表/条框2.png");
    pair("成员列表/转让", "1.png", "2.png", 100, 60, t("转让", "Hand over"), kBlue);
    // At 50 pixels wide only 36 are left for the label, so these two carry a single character in
    // either language.
    pair("成员列表/升", "1.png", "2.png", 50, 60, t("升", "+"), kGreen);
    pair("成员列表/降", "1.png", "2.png", 50, 60, t("降", "-"), kGrey);
    pair("成员列表/踢出", "1.png", "2.png", 100, 60, t("踢出", "Kick"), kRed);
    pair("成员列表/同意", "1.png", "2.png", 100, 59, t("同意", "Accept"), kGreen);
    pair("成员列表/拒绝", "1.png", "2.png", 100, 59, t("拒绝", "Refuse"), kRed);
    ok &= save(dialog(), bin, dir + "成员列表/家族转让/背景.png");
    pair("成员列表/家族转让/踢出", "1.png", "2.png", 114, 59, t("踢出", "Kick"), kRed);
    pair("成员列表/家族转让/转让", "1.png", "2.png", 114, 59, t("转让", "Hand over"), kBlue);
    pair("成员列表/家族转让/取消", "1.png", "2.png", 114, 59, t("取消", "Cancel"), kGrey);
    (void)kInk;
    // False if at least one save failed; it does not tell which one.
    return ok;
}

} // namespace uiart
