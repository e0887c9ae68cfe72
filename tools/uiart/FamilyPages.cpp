/*
 * Paints the ranking boards and the family's secondary pages and saves them under one language
 * folder. Sheets, card boards, emblems and buttons come from small helpers that return finished
 * canvases, and drawFamilyPages walks through the pages folder by folder, adding what only one
 * page needs. Cards are kept as separate pictures, with the board, its emblem and its buttons each
 * in a file of their own. Saving goes on after a failure, and the result is false if one occurred.
 */
#include "uiart/FamilyPages.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

#include <algorithm>

namespace uiart {

namespace {

const Rgba kParchment = hex(0xE9D8B4, 0.97f);
const Rgba kParchmentDark = hex(0xD2BC8E);
const Rgba kWood = hex(0x6B4423);
const Rgba kWoodLight = hex(0x9C6A3A);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kGold = hex(0xF2C14E);
const Rgba kGreen = hex(0x3E8E41);
const Rgba kRed = hex(0xB03A2E);
const Rgba kBlue = hex(0x2F6690);
const Rgba kGrey = hex(0x8A857E);
const Rgba kPurple = hex(0x6A4C93);

// A framed sheet of w x h with an optional title band at the top.
Canvas sheet(Fonts& fonts, int w, int h, const std::string& title)
{
    // The sizes are taken from w and h, but the 14-pixel border and the corner radii are fixed, so
    // a small sheet has a relatively heavier frame.
    Canvas c(w, h);
    c.roundRect(0, 0, float(w), float(h), 22, kWood);
    c.roundRect(14, 14, float(w - 14), float(h - 14), 16, kParchment);
    c.roundFrame(14, 14, float(w - 14), float(h - 14), 16, 3, kWoodLight);
    // An empty title leaves out the band as well as the text; the refresh popup uses this.
    if (!title.empty()) {
        // The band is 300 wide but never more than half the sheet. At 1218 it stays 300; at 452 it
        // becomes 226, from 113 to 339. The title keeps its size of 30 in both cases, so narrow
        // sheets need short titles.
        const float bw = std::min(300.0f, float(w) * 0.5f);
        c.roundRect(float(w) / 2 - bw / 2, 4, float(w) / 2 + bw / 2, 58, 12, kWoodLight);
        c.roundFrame(float(w) / 2 - bw / 2, 4, float(w) / 2 + bw / 2, 58, 12, 3, kGold);
        c.text(fonts, title, 30, float(w) / 2, 31, kWhite, Align::Centre, true);
    }
    return c;
}

// The label starts at 0.42 of the height and loses one step at a time until it fits the width less
// 14. A 64 x 40 button starts at 16.8 and has 50 pixels for its text; if nothing fits, it ends at
// 9.8, because the loop only runs while the size is above 10.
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

// A picture of a card: a coloured disc with a simple sign on it.
Canvas emblem(int size, Rgba colour, int kind)
{
    // The sign and disc are placed in multiples of m, half the size, so pictures of 256 and 257
    // pixels look alike. For 257, m is 128.5 and the disc's radius 89.95. Line widths and the
    // outer corner radius stay fixed.
    Canvas c(size, size);
    const float m = float(size) / 2;
    c.roundRect(4, 4, float(size - 4), float(size - 4), 24, mix(colour, kWhite, 0.75f));
    c.circle(m, m, m * 0.7f, colour);
    c.ring(m, m, m * 0.7f, 6, kGold);
    const Rgba ink = kWhite;
    if (kind == 0) { // a coin
        c.circle(m, m, m * 0.35f, kGold);
        c.ring(m, m, m * 0.35f, 4, mix(kGold, hex(0x000000), 0.3f));
    } else if (kind == 1) { // a chest
        c.roundRect(m * 0.5f, m * 0.75f, m * 1.5f, m * 1.4f, 6, kWoodLight);
        c.rect(m * 0.5f, m * 0.95f, m * 1.5f, m * 1.02f, kGold);
    } else if (kind == 2) { // a flag
        // The cloth starts at 0.72 of m, right beside the pole at 0.7. With a size of 256 that is
        // 92.16 against 89.6, so the 5-pixel pole and the cloth meet without a gap.
        c.line({m * 0.7f, m * 0.5f}, {m * 0.7f, m * 1.5f}, 5, ink);
        c.polygon({{m * 0.72f, m * 0.5f}, {m * 1.4f, m * 0.7f}, {m * 0.72f, m * 0.9f}}, ink);
    } else { // a star
        // Kinds other than 0, 1 and 2 end up here. The ten points go round the outline from the
        // top tip, alternating tips and inner corners, so their order must be kept. They mirror
        // each other about the middle and stay inside the disc's radius of 0.7 m.
        c.polygon({{m, m * 0.45f}, {m * 1.15f, m * 0.85f}, {m * 1.55f, m * 0.9f}, {m * 1.25f, m * 1.15f},
                   {m * 1.35f, m * 1.55f}, {m, m * 1.32f}, {m * 0.65f, m * 1.55f}, {m * 0.75f, m * 1.15f},
                   {m * 0.45f, m * 0.9f}, {m * 0.85f, m * 0.85f}},
                  ink);
    }
    return c;
}

// A card board: a lighter panel with a frame.
Canvas board(int w, int h)
{
    // Left empty on purpose of its use as a backing: the emblem and the buttons are saved as their
    // own pictures.
    Canvas c(w, h);
    c.roundRect(0, 0, float(w), float(h), 14, hex(0xFBF3E0));
    c.roundFrame(1, 1, float(w - 1), float(h - 1), 14, 3, kWoodLight);
    return c;
}

} // namespace

bool drawFamilyPages(const std::string& bin, const std::string& folder, Fonts& fonts, bool english)
{
    const std::string ui = "media/ui/" + folder + "/";
    const std::string fam = ui + "家族/";
    auto t = [english](const char* cn, const char* en) { return std::string(english ? en : cn); };
    bool ok = true;
    // Takes both file names in full, because the plain look is sometimes called "1" and sometimes
    // has no number, as with "确定.png" and "确定2.png".
    auto pair = [&](const std::string& path, const std::string& one, const std::string& two, int w, int h,
                    const std::string& label, Rgba colour) {
        ok &= save(button(fonts, w, h, label, false, colour), bin, path + one);
        ok &= save(button(fonts, w, h, label, true, colour), bin, path + two);
    };

    // The ranking boards.
    const std::string rank = ui + "排行/";
    {
        Canvas p = sheet(fonts, 1218, 623, t("排行榜", "Rankings"));
        p.roundRect(300, 76, 1150, 120, 8, hex(0x5A3A1E, 0.9f)); // behind the column heads
        // Ends at 585, which keeps it clear of the sheet's inner edge at 609.
        p.roundRect(300, 490, 1150, 585, 8, hex(0x5A3A1E, 0.9f)); // behind the light totals line
        ok &= save(p, bin, rank + "排行榜.png");
    }
    pair(rank, "家园点赞1.png", "家园点赞2.png", 155, 75, t("家园点赞", "Home likes"), kWoodLight);
    pair(rank, "家族点赞1.png", "家族点赞2.png", 155, 80, t("家族点赞", "Family likes"), kWoodLight);
    pair(rank, "家族功勋1.png", "家族功勋2.png", 155, 80, t("家族功勋", "Family merit"), kWoodLight);
    {
        // The picture is 50 high, but only a 2-pixel line near its bottom is painted, from y 47 to
        // 49 and 20 pixels short of either side.
        Canvas line(900, 50);
        line.rect(20, 47, 880, 49, kParchmentDark);
        ok &= save(line, bin, rank + "分割线1.png");
    }
    // The label is shorter than the file name suggests, since a 64-pixel button leaves only 50 for
    // the text.
    pair(rank, "参观领地1.png", "参观领地2.png", 64, 40, t("参观", "Visit"), kBlue);

    // The contribution ranking.
    const std::string billboard = fam + "家族信息/家族排行/";
    ok &= save(sheet(fonts, 708, 677, t("家族排行", "Contributions")), bin, billboard + "家族排行.png");
    // The five column heads are 173, 159 and three times 99 wide, 629 together, which fits the
    // 708-pixel sheet. Widening one uses up the 79 pixels left over.
    pair(billboard, "昵称1.png", "昵称2.png", 173, 42, t("昵称", "Name"), kWood);
    pair(billboard, "玩家ID1.png", "玩家ID2.png", 159, 42, t("玩家ID", "Player ID"), kWood);
    pair(billboard, "本周贡献1.png", "本周贡献2.png", 99, 42, t("本周贡献", "Week"), kWood);
    pair(billboard, "当前贡献1.png", "当前贡献2.png", 99, 42, t("当前贡献", "Current"), kWood);
    pair(billboard, "历史贡献1.png", "历史贡献2.png", 99, 42, t("历史贡献", "All time"), kWood);
    pair(billboard, "家族功勋排名1.png", "家族功勋排名2.png", 204, 67, t("家族功勋排名", "Family merit board"), kBlue);

    // The expansion dialog.
    {
        // Drawn by hand because sheet would give a 14-pixel border with a brown frame, while this
        // dialog has 10 pixels and a gold one. It goes into the folder where drawFamily puts the
        // confirmation buttons.
        Canvas d(455, 320);
        d.roundRect(0, 0, 455, 320, 18, kWood);
        d.roundRect(10, 10, 445, 310, 12, kParchment);
        d.roundFrame(10, 10, 445, 310, 12, 3, kGold);
        ok &= save(d, bin, fam + "家族信息/二级界面/背景.png");
    }

    // The donation page.
    const std::string donate = fam + "家族信息/家族捐献/";
    ok &= save(sheet(fonts, 1218, 623, t("家族捐献", "Donations")), bin, donate + "家族捐献.png");
    // The board is 30 pixels wider than the 257-pixel emblems, leaving 15 at each side when they
    // are centred on it.
    ok &= save(board(287, 404), bin, donate + "活动板.png");
    // The three donation sizes share the coin and differ only in the disc's colour.
    ok &= save(emblem(257, kGreen, 0), bin, donate + "小额捐献.png");
    ok &= save(emblem(257, kBlue, 0), bin, donate + "中额捐献.png");
    ok &= save(emblem(257, kPurple, 0), bin, donate + "大额捐献.png");
    pair(donate, "捐献1.png", "捐献2.png", 116, 69, t("捐献", "Donate"), kGreen);
    // A third, grey picture with the same label. It has no pressed counterpart, so it is saved
    // without pair.
    ok &= save(button(fonts, 116, 69, t("捐献", "Donate"), false, kGrey), bin, donate + "捐献3.png");

    // The activities.
    const std::string act = fam + "家族活动/";
    ok &= save(sheet(fonts, 1218, 623, t("家族活动", "Activities")), bin, act + "家族活动背景.png");
    ok &= save(board(288, 409), bin, act + "活动背景.png");
    // The last argument picks the sign: a chest for the tasks, a star for the store and a flag for
    // the expedition.
    ok &= save(emblem(256, kGreen, 1), bin, act + "家族任务.png");
    ok &= save(emblem(256, kBlue, 3), bin, act + "家族商会.png");
    ok &= save(emblem(256, kRed, 2), bin, act + "家族远征.png");
    pair(act, "做任务1.png", "做任务2.png", 130, 73, t("做任务", "Tasks"), kGreen);
    pair(act, "购买物品1.png", "购买物品2.png", 130, 73, t("购买物品", "Buy"), kBlue);
    pair(act, "敬请期待1.png", "敬请期待2.png", 130, 73, t("敬请期待", "Soon"), kWoodLight);
    ok &= save(button(fonts, 130, 73, t("未开启", "Locked"), false, kGrey), bin, act + "未开启.png");

    // The task page and its paid-refresh popup.
    const std::string task = act + "家族任务/";
    ok &= save(sheet(fonts, 452, 397, t("家族任务", "Family task")), bin, task + "任务.png");
    pair(task, "立即刷新1.png", "立即刷新2.png", 110, 54, t("立即刷新", "Refresh"), kBlue);
    ok &= save(button(fonts, 110, 54, t("立即刷新", "Refresh"), false, kGrey), bin, task + "立即刷新3.png");
    pair(task, "免费刷新1.png", "免费刷新2.png", 110, 54, t("免费刷新", "Free refresh"), kGreen);
    pair(task, "完成任务1.png", "完成任务2.png", 110, 54, t("完成任务", "Hand in"), kGreen);
    ok &= save(button(fonts, 110, 54, t("完成任务", "Hand in"), false, kGrey), bin, task + "完成任务3.png");
    const std::string refresh = task + "立即刷新/";
    ok &= save(sheet(fonts, 384, 305, ""), bin, refresh + "立即刷新背景.png");
    pair(refresh, "确定.png", "确定2.png", 109, 54, t("确定", "OK"), kGreen);
    pair(refresh, "取消.png", "取消2.png", 109, 54, t("取消", "Cancel"), kRed);

    // The family store.
    const std::string store = act + "家族商城/";
    {
        Canvas s = sheet(fonts, 649, 656, t("家族商会", "Family store"));
        // Ends at x 130, short of the title band, which covers 174.5 to 474.5 on a sheet of 649.
        s.roundRect(30, 36, 130, 80, 8, hex(0x5A3A1E, 0.9f)); // behind the merit, white on it
        // Six cells of 104 x 96, in steps of 194 across and 268 down. The last one, row 1 and
        // column 2, covers 458 to 562 across and 408 to 504 down, leaving room under each cell in
        // the upper row.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                s.roundRect(float(70 + 194 * c), float(140 + 268 * r), float(174 + 194 * c), float(236 + 268 * r), 10,
                            hex(0xFBF3E0));
        ok &= save(s, bin, store + "家族商会.png");
    }
    pair(store, "购买1.png", "购买2.png", 86, 49, t("购买", "Buy"), kGreen);
    ok &= save(button(fonts, 86, 49, t("购买", "Buy"), false, kGrey), bin, store + "购买3.png");
    return ok;
}

} // namespace uiart
