#include "uiart/Body.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <algorithm>
#include <cmath>

namespace uiart {

namespace {

const Rgba kSlate = hex(0x2B3A4A, 0.85f);
const Rgba kSlateDeep = hex(0x121A22, 0.9f);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kRed = hex(0xE05A47);
const Rgba kRedDark = hex(0x8E2A1F);
const Rgba kAmber = hex(0xF2B233);
const Rgba kBlue = hex(0x3C8DDA);
const Rgba kBlueLight = hex(0x8CC6F5);
const Rgba kSkin = hex(0xE8B88A);
const Rgba kSkinShade = hex(0xC9956A);
const Rgba kHair = hex(0x4A3323);

// A blocky head, 67 x 73 like the face element; `face` picks the expression
// and the tint: 0 normal, 1 bleeding, 2 hungry, 3 thirsty, 4 short of air.
Canvas head(int face)
{
    Canvas c(67, 73);
    Rgba skin = kSkin;
    if (face == 1)
        skin = mix(kSkin, hex(0xF5F0EA), 0.45f); // pale
    if (face == 4)
        skin = mix(kSkin, kBlue, 0.35f);
    c.roundRect(4, 4, 63, 69, 6, kSkinShade);
    c.roundRect(6, 6, 61, 65, 5, skin);
    c.rect(6, 6, 61, 20, kHair);
    c.rect(6, 20, 12, 32, kHair);
    c.rect(55, 20, 61, 32, kHair);
    // Eyes: squares, closed lines when short of air.
    for (float x : {20.0f, 40.0f}) {
        if (face == 4)
            c.rect(x, 34, x + 8, 37, kOutline);
        else {
            c.rect(x, 30, x + 8, 38, kWhite);
            c.rect(x + 3, 32, x + 7, 37, kOutline);
        }
    }
    switch (face) {
    case 0: // a smile
        c.rect(24, 50, 44, 54, kOutline);
        c.rect(20, 46, 24, 50, kOutline);
        c.rect(44, 46, 48, 50, kOutline);
        break;
    case 1: // a wound and a flat mouth
        c.rect(24, 52, 44, 55, kOutline);
        c.line({46, 22}, {56, 34}, 3, kRed);
        c.circle(52, 40, 3, kRed);
        break;
    case 2: // a wide-open mouth
        c.rect(26, 46, 42, 58, kOutline);
        c.rect(29, 49, 39, 55, kRedDark);
        break;
    case 3: // a drop of sweat and a wavy mouth
        c.rect(22, 52, 28, 55, kOutline);
        c.rect(28, 50, 34, 53, kOutline);
        c.rect(34, 52, 40, 55, kOutline);
        c.rect(40, 50, 46, 53, kOutline);
        c.polygon({{12, 36}, {16, 44}, {8, 44}}, kBlueLight);
        c.circle(12, 45, 4, kBlueLight);
        break;
    default: // a small round mouth and bubbles
        c.circle(34, 52, 4, kOutline);
        c.ring(56, 12, 4, 1.5f, kBlueLight);
        c.ring(60, 4, 3, 1.5f, kBlueLight);
        break;
    }
    return c;
}

// A bar's fill: 91 x 8 like the full design width, with a light top edge.
Canvas barFill(Rgba colour)
{
    Canvas c(91, 8);
    c.roundRect(0, 0, 91, 8, 3, colour);
    c.rect(2, 1, 89, 3, mix(colour, kWhite, 0.35f));
    return c;
}

Canvas button(Fonts& fonts, const std::string& text, bool pressed)
{
    Canvas c(145, 73);
    const Rgba face = pressed ? hex(0xB9801A) : kAmber;
    const float lip = pressed ? 0.0f : 6.0f;
    c.roundRect(2, 2 + (pressed ? 4 : 0), 143, 71, 10, hex(0x7A5210));
    c.roundRectGradient(2, pressed ? 6 : 2, 143, 71 - lip, 10, mix(face, kWhite, 0.15f), face);
    c.roundFrame(2, 2, 143, 71, 10, 2, hex(0x000000, 0.4f));
    const float cy = (pressed ? 38.0f : 34.0f);
    c.text(fonts, text, 24, 73.5f, cy + 2, hex(0x000000, 0.35f), Align::Centre, true);
    c.text(fonts, text, 24, 72.5f, cy, kWhite, Align::Centre, true);
    return c;
}

} // namespace

bool drawStatusPanel(const std::string& bin, const std::string& folder, bool english, Fonts& fonts)
{
    const std::string ui = "media/ui/" + folder + "/";
    bool ok = true;

    // The panel: a slate card with a frame for the face, three bar wells and
    // two coin slots along the bottom.
    Canvas back(360, 240);
    back.roundRect(0, 0, 360, 240, 18, kSlate);
    back.roundFrame(0, 0, 360, 240, 18, 3, kOutline);
    back.roundRect(4, 4, 142, 154, 10, kSlateDeep);
    back.roundFrame(4, 4, 142, 154, 10, 3, kSlateEdge);
    for (int i = 0; i < 3; ++i) {
        const float y = 46 + i * 40.0f;
        back.roundRect(164, y, 352, y + 24, 8, kSlateDeep);
    }
    // The coins' slot is the wider one: its amount has room for six digits.
    const float slots[2][2] = {{16, 220}, {228, 352}};
    for (const auto& x : slots) {
        back.roundRect(x[0], 180, x[1], 232, 10, kSlateDeep);
        back.circle(x[0] + 18, 206, 12, x[0] < 100 ? kAmber : hex(0xC8CDD3));
        back.ring(x[0] + 18, 206, 12, 2, hex(0x000000, 0.3f));
    }
    ok &= save(back, bin, ui + "Avatar/背景.png");

    static const char* const faces[] = {"正常.png", "低血糖.png", "饿.png", "缺水.png", "缺氧.png"};
    for (int i = 0; i < 5; ++i)
        ok &= save(head(i), bin, ui + "Avatar/人物动态/" + faces[i]);

    ok &= save(barFill(kRed), bin, ui + "Avatar/血条.png");
    ok &= save(barFill(kAmber), bin, ui + "Avatar/饥饿度.png");
    ok &= save(barFill(kBlue), bin, ui + "Avatar/水滴.png");

    // Fly: a wing; walk: a boot.
    Canvas fly(64, 64);
    fly.circle(32, 32, 30, kSlate);
    fly.polygon({{12, 40}, {30, 18}, {52, 12}, {44, 26}, {54, 28}, {40, 38}, {46, 42}, {24, 46}}, kWhite);
    ok &= save(fly, bin, ui + "Avatar/飞行.png");
    Canvas walk(64, 64);
    walk.circle(32, 32, 30, kSlate);
    walk.rect(24, 12, 36, 40, kWhite);
    walk.roundRect(24, 36, 50, 50, 4, kWhite);
    ok &= save(walk, bin, ui + "Avatar/行走.png");

    // The attribute popup, 381 x 349 design pixels: a title band, a row of
    // labels left of each value and a close button in the top-right corner.
    Canvas popup(381, 349);
    popup.roundRect(0, 0, 381, 349, 16, hex(0x1C2733, 0.96f));
    popup.roundFrame(0, 0, 381, 349, 16, 4, kSlateEdge);
    popup.roundRect(8, 8, 373, 56, 10, hex(0x2B3A4A));
    popup.text(fonts, english ? "Character" : "角色属性", 24, 190, 32, kAmber, Align::Centre, true);
    struct Label {
        const char* zh;
        const char* en;
        float x, y;
    };
    const Label labels[] = {
        {"昵称", "Name", 12, 85},    {"ID", "ID", 12, 115},        {"等级", "Lv", 12, 167},
        {"经验", "Exp", 192, 167},   {"生命", "HP", 12, 212},      {"口渴", "Thirst", 192, 212},
        {"攻击", "Atk", 12, 252},    {"饥饿", "Hunger", 192, 252}, {"防御", "Def", 12, 302},
        {"状态", "State", 192, 302},
    };
    for (const Label& l : labels)
        popup.text(fonts, english ? l.en : l.zh, 18, l.x, l.y, hex(0xC8D6E5), Align::Left);
    for (float y : {145.0f, 190.0f})
        popup.rect(12, y, 369, y + 1.5f, hex(0x4E6A86, 0.6f));
    ok &= save(popup, bin, ui + "playerAttributes/角色栏.png");

    for (int pressed = 0; pressed < 2; ++pressed) {
        Canvas close(64, 64);
        close.roundRect(10, 10, 54, 54, 8, pressed ? hex(0xA8402F) : kRed);
        close.roundFrame(10, 10, 54, 54, 8, 2, kOutline);
        close.line({22, 22}, {42, 42}, 5, kWhite);
        close.line({42, 22}, {22, 42}, 5, kWhite);
        ok &= save(close, bin, ui + "playerAttributes/" + (pressed ? "close.png" : "open.png"));
    }
    return ok;
}

bool drawDeathScreens(const std::string& bin, Fonts& fonts)
{
    bool ok = true;

    // The hit: red creeping in from the edges, clear in the middle.
    Canvas hurt(320, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const float dx = (x - 160) / 160.0f, dy = (y - 90) / 90.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp((d - 0.45f) / 0.7f, 0.0f, 1.0f) * 0.75f;
            if (a > 0)
                hurt.rect(x, y, x + 1, y + 1, hex(0xC81E1E, a));
        }
    ok &= save(hurt, bin, "media/hurt/hurt0.png");

    // Death: the world goes dark red; a fallen cube hero lies in the lower third.
    Canvas dead(640, 360);
    dead.verticalGradient(0, 360, hex(0x3A0707, 0.82f), hex(0x120202, 0.92f));
    dead.rect(250, 270, 390, 300, hex(0x000000, 0.45f));
    dead.rect(262, 262, 300, 288, kSkin); // head
    dead.rect(300, 264, 360, 286, kBlue); // body
    dead.rect(360, 266, 384, 284, kHair); // legs
    dead.line({270, 268}, {280, 278}, 2, kOutline);
    dead.line({280, 268}, {270, 278}, 2, kOutline);
    ok &= save(dead, bin, "media/hurt/dead.png");

    // Space to revive: a key cap in the lower part of the screen.
    Canvas space(640, 360);
    space.roundRect(200, 270, 440, 320, 10, hex(0x4E6A86));
    space.roundRect(204, 272, 436, 312, 8, hex(0xE4E9EE));
    space.text(fonts, "SPACE", 22, 320, 292, kOutline, Align::Centre, true);
    space.text(fonts, "空格键复活 / Press Space to revive", 18, 320, 338, kWhite, Align::Centre);
    ok &= save(space, bin, "media/hurt/SpaceResurgence.png");

    // The chooser: a tall card, 311 x 480, with four button places.
    Canvas chooser(311, 480);
    chooser.roundRect(0, 0, 311, 480, 18, hex(0x1C2733, 0.95f));
    chooser.roundFrame(0, 0, 311, 480, 18, 4, kSlateEdge);
    chooser.text(fonts, "选择复活点", 22, 155, 34, kAmber, Align::Centre, true);
    for (float y : {67.0f, 166.0f, 266.0f, 366.0f})
        chooser.roundRect(76, y - 6, 233, y + 79, 12, hex(0x000000, 0.25f));
    ok &= save(chooser, bin, "media/hurt/选择复活点/复活界面.png");
    for (const char* name : {"原地复活", "返回家园", "返回坐标点", "随机复活"})
        for (int pressed = 0; pressed < 2; ++pressed)
            ok &= save(button(fonts, name, pressed == 1), bin,
                       std::string("media/hurt/选择复活点/") + name + (pressed ? "2.png" : "1.png"));

    // The countdown numbers, large, over the middle of the screen.
    for (int n = 1; n <= 15; ++n) {
        Canvas number(640, 360);
        number.circle(320, 200, 58, hex(0x000000, 0.45f));
        number.ring(320, 200, 58, 4, hex(0xFFFFFF, 0.8f));
        const std::string digits = std::to_string(n);
        number.text(fonts, digits, 64, 322, 203, hex(0x000000, 0.5f), Align::Centre, true);
        number.text(fonts, digits, 64, 320, 200, kWhite, Align::Centre, true);
        ok &= save(number, bin, "media/ui/common/countdown/" + digits + ".png");
    }
    return ok;
}

} // namespace uiart
