/*
 * Draws button faces in their normal and pressed states, plus the frames of a turning loading
 * ring, and writes them as PNG files into one language folder. The helpers return a finished
 * Canvas for a given state; drawSideBar goes through its tables and states, calls them and passes
 * the results to save. A few one-off pictures are painted in place. The save results are folded
 * into one flag, so a failure shows in the return value without stopping the later pictures.
 */
#include "uiart/SideBar.h"

#include "common/PictureTool.h"

#include <cmath>
#include <tuple>

namespace uiart {

namespace {

// At 90% opacity the tile lets a little of the background through. holdButton writes the same
// colour out as a literal with its own opacity, so a change here does not reach it.
const Rgba kSlate = hex(0x2B3A4A, 0.9f);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kAmber = hex(0xF2B233);
const Rgba kAmberDark = hex(0xB9801A);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kGreenDark = hex(0x3F7F28);
const Rgba kRed = hex(0xE05A47);
const Rgba kRedDark = hex(0x9E3427);
const Rgba kWhite = hex(0xFFFFFF);

// The first character of a UTF-8 label.
std::string firstChar(const std::string& s)
{
    if (s.empty())
        return s;
    // The first byte is taken as it is; bytes of the form 10xxxxxx continue a character, so the
    // loop stops at the next lead byte. For 聊天, with 3 bytes a character, n runs from 1 to 3 and
    // the result is 聊; for "Chat" it stays 1 and gives "C".
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(0, n);
}

// A bar button, 84 x 73: a slate tile with the label's first character in a
// coloured disc above the label; pressed, the tile turns amber.
Canvas barButton(Fonts& f, const std::string& label, bool pressed, Rgba accent)
{
    const std::string symbol = firstChar(label);
    Canvas c(84, 73);
    c.roundRect(1, 1, 83, 72, 12, pressed ? kAmberDark : kSlate);
    c.roundFrame(1, 1, 83, 72, 12, 2.5f, pressed ? kAmber : kOutline);
    c.roundFrame(4, 4, 80, 69, 9, 1.0f, hex(0xFFFFFF, 0.10f));
    c.circle(42, 27, 17, accent);
    c.text(f, symbol, 20, 42, 27, kWhite, Align::Centre, true);
    // size() counts bytes, not characters: 聊天 is 6 bytes and gets 14 px, 排行榜 is 9 and gets 12. In
    // English the limit is six letters, so "Family" is large and "Ranking" small.
    c.text(f, label, label.size() > 6 ? 12.0f : 14.0f, 42, 59, kWhite, Align::Centre, false);
    return c;
}

// A round hold button: the jump arrow or the fly arrows.
Canvas holdButton(int size, bool up, bool pressed, bool doubleArrow)
{
    Canvas c(size, size);
    const float r = size / 2.0f - 2;
    const float m = size / 2.0f;
    c.circle(m, m, r, pressed ? hex(0xB9801A, 0.85f) : hex(0x2B3A4A, 0.7f));
    c.ring(m, m, r, 3, pressed ? kAmber : hex(0xFFFFFF, 0.6f));
    // The arrows are measured in sixths of the picture, so one drawing serves both the 182 px and
    // the 128 px buttons.
    const float s = size / 6.0f;
    // `cy` is a reference height inside the head, not its middle: the tip lies s beyond it in the
    // arrow's direction and the base 0.4 s behind it, 1.4 s in total.
    auto arrow = [&](float cy) {
        if (up)
            c.polygon({{m, cy - s}, {m + s * 1.3f, cy + s * 0.4f}, {m - s * 1.3f, cy + s * 0.4f}}, kWhite);
        else
            c.polygon({{m, cy + s}, {m + s * 1.3f, cy - s * 0.4f}, {m - s * 1.3f, cy - s * 0.4f}}, kWhite);
    };
    if (doubleArrow) {
        // The references are 1.4 s apart, exactly one head's height, so the tip of one arrow
        // touches the base of the other.
        arrow(m - s * 0.7f);
        arrow(m + s * 0.7f);
    } else {
        // The head's base lands at m - 0.3 s + 0.4 s = m + 0.1 s, where the stem starts. The stem
        // hangs below the head, so the single arrow suits `up` = true, as the jump button passes
        // it.
        arrow(m - s * 0.3f);
        c.rect(m - s * 0.45f, m + s * 0.1f, m + s * 0.45f, m + s * 1.4f, kWhite);
    }
    return c;
}

// The exit dialog's buttons, 315 x 129: a wide face with a large label.
Canvas dialogButton(Fonts& f, const std::string& label, Rgba face, Rgba lip, bool pressed)
{
    Canvas c(315, 129);
    // Normally the face covers 8 to 112 and the lip shows below it down to 122. Pressed, the face
    // moves to 18 to 122 and hides the lip, while the frame stays where it was.
    const float lipH = pressed ? 0 : 10;
    c.roundRect(6, 10 + (pressed ? 10 : 0), 309, 122, 22, lip);
    c.roundRectGradient(6, pressed ? 18 : 8, 309, 122 - lipH, 22, mix(face, kWhite, 0.15f), face);
    c.roundFrame(6, 8, 309, 122, 22, 3, kOutline);
    const float cy = pressed ? 70.0f : 62.0f;
    // The shadow, 1 px right and 2 px down, has to come before the white label that covers most of
    // it.
    c.text(f, label, 40, 158, cy + 2, hex(0x000000, 0.35f), Align::Centre, true);
    c.text(f, label, 40, 157, cy, kWhite, Align::Centre, true);
    return c;
}

} // namespace

bool drawSideBar(const std::string& bin, Fonts& f, const std::string& folder, bool english)
{
    const std::string ui = "media/ui/" + folder + "/";
    const std::string dir = ui + "phoneUI/settingButton/";
    bool ok = true;

    // Both file names are spelled out because they follow no common pattern, in suffix or in
    // letter case (bagOver.png, but shopover.png).
    struct Bar {
        const char* normal;
        const char* pressed;
        const char* cn;
        const char* en;
        Rgba accent;
    };
    const Bar bars[] = {
        {"chatBJ.png", "chatOver.png", "聊天", "Chat", hex(0x3C8DDA)},
        {"bagBJ.png", "bagOver.png", "背包", "Bag", kGreenDark},
        {"shopBJ.png", "shopover.png", "商城", "Shop", kAmberDark},
        {"排行榜1.png", "排行榜2.png", "排行榜", "Ranking", hex(0x7A5BC4)},
        {"家族1.png", "家族2.png", "家族", "Family", hex(0x3F8F8F)},
        {"setting.png", "settingOver.png", "设置", "Settings", hex(0x667788)},
        {"家园.png", "家园2.png", "家园", "Home", kGreenDark},
        {"组队.png", "组队2.png", "组队", "Team", hex(0x3C8DDA)},
        {"副本1.png", "副本2.png", "副本", "Dungeon", kRedDark},
        {"活动.png", "活动2.png", "活动", "Events", kRed},
        {"返回世界.png", "返回世界2.png", "返回世界", "World", kGreenDark},
        {"退出副本.png", "退出副本2.png", "退出副本", "Leave", kRedDark},
        {"好友1.png", "好友2.png", "好友", "Friends", hex(0xC4577A)},
    };
    for (const Bar& b : bars)
        for (int pressed = 0; pressed < 2; ++pressed)
            ok &= save(barButton(f, english ? b.en : b.cn, pressed != 0, b.accent), bin,
                       dir + (pressed ? b.pressed : b.normal));

    // The reward buttons: normal, pressed and the blinking overlay (a bright rim and a dot).
    for (const auto& [stem, cn, en] :
         {std::tuple<const char*, const char*, const char*>{"在线奖励", "在线奖励", "Rewards"},
          {"每日签到", "每日签到", "Sign in"}}) {
        for (int pressed = 0; pressed < 2; ++pressed)
            ok &= save(barButton(f, english ? en : cn, pressed != 0, kAmberDark), bin,
                       dir + stem + (pressed ? "2.png" : "1.png"));
        // No tile is painted here, so the button under the overlay stays visible. The rim repeats
        // barButton's rectangle and radius to lie exactly on its edge.
        Canvas overlay(84, 73);
        overlay.roundFrame(1, 1, 83, 72, 12, 4, hex(0xFFE27A));
        overlay.circle(72, 12, 8, kRed);
        overlay.ring(72, 12, 8, 1.5f, kWhite);
        ok &= save(overlay, bin, dir + stem + "3.png");
    }

    // The expand and collapse toggles: an arrow down, an arrow up.
    for (int collapse = 0; collapse < 2; ++collapse) {
        Canvas c(84, 73);
        c.roundRect(1, 1, 83, 72, 12, kSlate);
        c.roundFrame(1, 1, 83, 72, 12, 2.5f, kOutline);
        if (collapse)
            c.polygon({{42, 18}, {62, 44}, {22, 44}}, kWhite);
        else
            c.polygon({{22, 26}, {62, 26}, {42, 52}}, kWhite);
        c.text(f, english ? (collapse ? "Less" : "More") : (collapse ? "隐藏" : "显示"), 12, 42, 62, kWhite);
        ok &= save(c, bin, dir + (collapse ? "隐藏.png" : "显示.png"));
    }

    const std::string menu = ui + "phoneUI/菜单栏/";
    for (int pressed = 0; pressed < 2; ++pressed) {
        ok &= save(holdButton(182, true, pressed != 0, false), bin, menu + (pressed ? "jump2.png" : "jump.png"));
        ok &= save(holdButton(128, true, pressed != 0, true), bin,
                   menu + (pressed ? "飞行/上飞2.png" : "飞行/上飞1.png"));
        ok &= save(holdButton(128, false, pressed != 0, true), bin,
                   menu + (pressed ? "飞行/下降2.png" : "飞行/下降1.png"));
    }

    // The exit dialog: "BJ" is the normal picture, the plain name the pressed one.
    for (int pressed = 0; pressed < 2; ++pressed) {
        ok &= save(dialogButton(f, english ? "Continue" : "继续游戏", kGreen, hex(0x2C5A1C), pressed != 0), bin,
                   ui + (pressed ? "exit/继续游戏.png" : "exit/继续游戏BJ.png"));
        ok &= save(dialogButton(f, english ? "Quit" : "退出游戏", kRed, hex(0x6E2219), pressed != 0), bin,
                   ui + (pressed ? "exit/退出游戏.png" : "exit/退出游戏BJ.png"));
    }

    // The loading bar: eleven pictures of a ring of blocks, one bright block going round.
    const float pi = 3.14159265f;
    for (int n = 1; n <= 11; ++n) {
        Canvas c(80, 80);
        for (int k = 0; k < 11; ++k) {
            // Starts at the top, (40, 12), and goes clockwise because y grows downwards; the
            // blocks are 360 / 11, about 32.7 degrees, apart.
            const float a = -pi / 2 + 2 * pi * k / 11;
            const float x = 40 + 28 * std::cos(a), y = 40 + 28 * std::sin(a);
            // Adding 11 keeps the remainder from going negative, as n - 1 - k can be as low as
            // -10. In picture 1, block 0 gives 11 % 11 = 0 and is bright, and block 10 gives 1,
            // the first of the tail. Picture 11 lights block 10, so the turn carries on smoothly
            // into picture 1.
            const int behind = (n - 1 - k + 11) % 11; // 0: the bright block, then its fading tail
            // The tail's opacities are 0.60, 0.45 and 0.30 for 1 to 3 blocks behind; the others
            // rest at 0.25.
            const Rgba colour = behind == 0 ? kAmber : hex(0xFFFFFF, behind < 4 ? 0.75f - 0.15f * behind : 0.25f);
            c.roundRect(x - 6, y - 6, x + 6, y + 6, 2.5f, colour);
        }
        ok &= save(c, bin, ui + "加载条/" + std::to_string(n) + ".png");
    }
    return ok;
}

} // namespace uiart
