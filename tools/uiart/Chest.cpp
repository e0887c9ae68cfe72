#include "uiart/Chest.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

namespace uiart {

namespace {

const Rgba kWood = hex(0x5A3E26, 0.95f);
const Rgba kWoodEdge = hex(0x9A6B3C);
const Rgba kSteel = hex(0x3A4450, 0.96f);
const Rgba kSteelEdge = hex(0x8A9AAA);
const Rgba kOutline = hex(0x0E151C);
const Rgba kWell = hex(0x121A22, 0.85f);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kAmber = hex(0xF2B233);
const Rgba kGreen = hex(0x5FBF4A);
const Rgba kRed = hex(0xC0392B);

// A panel of the whole 1280 x 720 design with the two lists' wells (bag on
// the left half, chest on the right).
Canvas panel(Rgba fill, Rgba edge)
{
    Canvas c(1280, 720);
    c.roundRect(0, 0, 1280, 720, 18, fill);
    c.roundFrame(0, 0, 1280, 720, 18, 5, edge);
    c.roundFrame(3, 3, 1277, 717, 16, 2, kOutline);
    return c;
}

// A key: a rounded button with its label; pressed, it is lighter and framed amber.
Canvas key(Fonts& fonts, int w, int h, const std::string& label, float px, bool pressed, Rgba top)
{
    Canvas c(w, h);
    c.roundRectGradient(1, 1, float(w - 1), float(h - 1), 8, pressed ? mix(top, kWhite, 0.35f) : top,
                        hex(0x1C2530));
    c.roundFrame(1, 1, float(w - 1), float(h - 1), 8, 3, pressed ? kAmber : kSteelEdge);
    c.text(fonts, label, px, float(w) / 2, float(h) / 2, kWhite, Align::Centre, true);
    return c;
}

// The padlock: shackle closed over the body, or swung open.
Canvas padlock(bool open)
{
    Canvas c(50, 42);
    const float shift = open ? 12.0f : 0.0f;
    c.ring(25 + shift, 18, 11, 4, hex(0xC8CED6)); // the body below covers its lower half
    c.rect(10, 18, 40, 41, open ? kGreen : kRed);
    c.roundFrame(10, 18, 40, 41, 3, 2, kOutline);
    c.circle(25, 28, 3.5f, kOutline);
    c.rect(24, 28, 26, 36, kOutline);
    return c;
}

} // namespace

bool drawChest(const std::string& bin, const std::string& folder, Fonts& fonts, bool english)
{
    const std::string ui = "media/ui/" + folder + "/phoneUI/";
    bool ok = true;
    ok &= save(panel(kWood, kWoodEdge), bin, ui + "box/箱子.png");
    ok &= save(panel(kSteel, kSteelEdge), bin, ui + "box/保险箱.png");

    const std::string pad = ui + "box/保险箱界面/";
    // The keypad's background (500 x 260 design pixels): four wells behind the
    // typed digits' marks, on the right half above the confirm and clear keys.
    Canvas back(500, 260);
    back.roundRect(0, 0, 500, 260, 14, hex(0x202A34, 0.96f));
    back.roundFrame(0, 0, 500, 260, 14, 3, kSteelEdge);
    for (int n = 1; n <= 4; ++n) {
        const float x = 187.0f + 65.0f * float(n);
        back.roundRect(x - 18, 12, x + 38, 58, 8, kWell);
        back.roundFrame(x - 18, 12, x + 38, 58, 8, 2, kSteelEdge);
    }
    ok &= save(back, bin, pad + "密码背景.png");
    ok &= save(padlock(false), bin, pad + "lock.png");
    ok &= save(padlock(true), bin, pad + "unlock.png");

    for (int v = 1; v <= 12; ++v) {
        std::string label = std::to_string(v);
        Rgba top = hex(0x46566A);
        if (v == 10) {
            label = english ? "?" : "忘";
            top = hex(0x6A4A2A);
        } else if (v == 11) {
            label = "0";
        } else if (v == 12) {
            label = english ? "New" : "改";
            top = hex(0x2A5A6A);
        }
        const float px = label.size() > 2 ? 18.0f : 28.0f;
        for (bool pressed : {false, true})
            ok &= save(key(fonts, 50, 52, label, px, pressed, top), bin,
                       pad + "按键/" + std::to_string(v) + (pressed ? "_1" : "") + ".png");
    }
    for (int i = 1; i <= 2; ++i) {
        const bool pressed = i == 2;
        ok &= save(key(fonts, 100, 60, english ? "OK" : "确认", 26, pressed, hex(0x2E6A3A)), bin,
                   pad + "确认" + std::to_string(i) + ".png");
        ok &= save(key(fonts, 100, 60, english ? "Clear" : "清除", 26, pressed, hex(0x6A2E2E)), bin,
                   pad + "清除" + std::to_string(i) + ".png");
    }

    // The question dialog and its two buttons.
    const std::string dlg = ui + "家族/家族信息/二级界面/";
    Canvas d(400, 250);
    d.roundRect(0, 0, 400, 250, 16, hex(0x1E2833, 0.97f));
    d.roundFrame(0, 0, 400, 250, 16, 4, kAmber);
    ok &= save(d, bin, dlg + "背景.png");
    for (int i = 1; i <= 2; ++i) {
        const bool pressed = i == 2;
        ok &= save(key(fonts, 80, 40, english ? "Yes" : "确定", 20, pressed, hex(0x2E6A3A)), bin,
                   dlg + "确定" + std::to_string(i) + ".png");
        ok &= save(key(fonts, 80, 40, english ? "No" : "取消", 20, pressed, hex(0x6A2E2E)), bin,
                   dlg + "取消" + std::to_string(i) + ".png");
    }
    return ok;
}

} // namespace uiart
