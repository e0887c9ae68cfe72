#include "uiart/Hud.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <cmath>

namespace uiart {

namespace {

const Rgba kSlate = hex(0x2B3A4A, 0.85f);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kAmber = hex(0xF2B233);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kGreenLight = hex(0x8FD16A);
const Rgba kBlue = hex(0x3C8DDA);
const Rgba kBlueLight = hex(0x8CC6F5);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kRed = hex(0xE05A47);

} // namespace

bool drawHudShared(const std::string& bin)
{
    Canvas empty(8, 8); // fully transparent: an empty hotbar cell
    return save(empty, bin, "media/icon/_.png");
}

bool drawHud(const std::string& bin, const std::string& folder)
{
    const std::string ui = "media/ui/" + folder + "/";
    bool ok = true;

    // Hotbar strip: nine cells of 94 pixels, each a dark well with a light rim.
    Canvas strip(848, 86);
    strip.roundRect(0, 0, 848, 86, 10, kSlate);
    for (int i = 0; i < 9; ++i) {
        const float x = 15 + i * 94.0f;
        strip.roundRect(x, 10, x + 66, 76, 6, hex(0x121A22, 0.9f));
        strip.roundFrame(x, 10, x + 66, 76, 6, 2, kSlateEdge);
    }
    strip.roundFrame(0, 0, 848, 86, 10, 3, kOutline);
    ok &= save(strip, bin, ui + "phoneUI/菜单栏/shortcut.png");

    Canvas frame(86, 86);
    frame.roundFrame(2, 2, 84, 84, 8, 5, kAmber);
    ok &= save(frame, bin, ui + "phoneUI/菜单栏/Selkuan.png");

    for (int right = 0; right < 2; ++right) {
        Canvas arrow(74, 55);
        const float tip = right ? 60.0f : 14.0f, back = right ? 22.0f : 52.0f;
        arrow.polygon({{back, 8}, {tip, 27.5f}, {back, 47}}, hex(0xFFFFFF, 0.85f));
        ok &= save(arrow, bin, ui + (right ? "phoneUI/菜单栏/滑动箭头右.png" : "phoneUI/菜单栏/滑动箭头左.png"));
    }

    // Oxygen: bubbles over a blue fill.
    Canvas clear(240, 34);
    ok &= save(clear, bin, ui + "hp/氧气/氧气透明.png");
    Canvas oxygenBack(240, 34);
    oxygenBack.roundRect(0, 4, 240, 30, 12, hex(0x121A22, 0.8f));
    ok &= save(oxygenBack, bin, ui + "hp/氧气/氧气底图.png");
    Canvas oxygen(240, 34);
    oxygen.roundRect(2, 6, 238, 28, 10, kBlue);
    for (int i = 0; i < 10; ++i)
        oxygen.ring(12 + i * 24.0f, 17, 6, 2, kBlueLight);
    ok &= save(oxygen, bin, ui + "hp/氧气/氧气.png");

    // Experience under the hotbar.
    Canvas expBack(423, 17);
    expBack.roundRect(0, 0, 423, 17, 8, hex(0x121A22, 0.85f));
    expBack.roundFrame(0, 0, 423, 17, 8, 2, kOutline);
    ok &= save(expBack, bin, ui + "hp/经验值/经验值背景.png");
    Canvas expMask(423, 17);
    ok &= save(expMask, bin, ui + "hp/经验值/透明.png");
    Canvas exp(423, 17);
    exp.roundRect(2, 3, 421, 14, 5, kGreen);
    exp.rect(4, 4, 419, 7, kGreenLight);
    ok &= save(exp, bin, ui + "hp/经验值/经验值.png");

    // The eat and return-home bar.
    Canvas progressBack(366, 15);
    progressBack.roundRect(0, 0, 366, 15, 7, hex(0x121A22, 0.85f));
    progressBack.roundFrame(0, 0, 366, 15, 7, 2, kOutline);
    ok &= save(progressBack, bin, ui + "家园/回城/底图.png");
    Canvas progress(366, 15);
    progress.rect(0, 3, 366, 12, kAmber);
    ok &= save(progress, bin, ui + "家园/回城/条.png");

    // Dig progress: a ring that closes clockwise, stage 0 empty to 10 full.
    for (int stage = 0; stage <= 10; ++stage) {
        Canvas dig(200, 200);
        dig.ring(100, 100, 40, 6, hex(0x000000, 0.35f));
        const float half = 3.14159265f * stage / 10.0f;
        if (stage > 0) {
            // An arc centred on the top, growing both ways: full at stage 10.
            for (float a = -half; a <= half; a += 0.02f) {
                const float ang = -1.5707963f + a;
                dig.circle(100 + 40 * std::cos(ang), 100 + 40 * std::sin(ang), 3.5f, kWhite);
            }
        }
        ok &= save(dig, bin, ui + "phoneUI/挖方块进度/" + std::to_string(stage) + ".png");
    }

    // The aim of a thrown weapon.
    Canvas aim(64, 64);
    aim.ring(32, 32, 26, 4, kRed);
    aim.circle(32, 32, 4, kRed);
    ok &= save(aim, bin, ui + "phoneUI/瞄准图标.png");
    Canvas line(64, 8);
    line.rect(0, 2, 64, 6, hex(0xE05A47, 0.7f));
    ok &= save(line, bin, ui + "phoneUI/瞄准线.png");

    // Durability marks: a bar down the cell's left edge, more of it and
    // greener the less the item is worn.
    for (int mark = 0; mark <= 5; ++mark) {
        Canvas bar(13, 66);
        bar.rect(3, 4, 9, 62, hex(0x000000, 0.5f));
        const float top = 62 - (58.0f * (mark + 1) / 6.0f);
        const Rgba c = mark >= 3 ? kGreen : (mark >= 1 ? kAmber : kRed);
        bar.rect(3, top, 9, 62, c);
        ok &= save(bar, bin, ui + "phoneUI/Knapsack/耐久度/耐久度" + std::to_string(mark) + ".png");
    }
    return ok;
}

} // namespace uiart
