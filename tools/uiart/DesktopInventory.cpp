#include "uiart/DesktopInventory.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

#include <algorithm>
#include <vector>

namespace uiart {

namespace {

constexpr int kW = 594; // the windows' size
constexpr int kH = 574;

const Rgba kEdge = hex(0x0E151C);
const Rgba kWell = hex(0x1B232C, 0.92f);
const Rgba kWellEdge = hex(0x56687A);

// A window body in its own colour, with wells where its cells sit (x, y, w, h).
Canvas window(Rgba top, Rgba bottom, const std::vector<std::vector<int>>& wells)
{
    Canvas c(kW, kH);
    c.roundRectGradient(0, 0, kW, kH, 18, top, bottom);
    c.roundFrame(0, 0, kW, kH, 18, 4, kEdge);
    c.rect(24, 76, kW - 24, 78, hex(0xFFFFFF, 0.25f)); // under the title
    for (const auto& w : wells) {
        c.roundRect(float(w[0]), float(w[1]), float(w[0] + w[2]), float(w[1] + w[3]), 10, kWell);
        c.roundFrame(float(w[0]), float(w[1]), float(w[0] + w[2]), float(w[1] + w[3]), 10, 2, kWellEdge);
    }
    return c;
}

// The bag's 36 cells lie on one well; the last row (the hotbar) a little apart.
std::vector<std::vector<int>> bagWells() { return {{28, 84, 538, 194}, {28, 290, 538, 68}}; }

std::vector<std::vector<int>> withWells(std::vector<std::vector<int>> extra)
{
    auto w = bagWells();
    w.insert(w.end(), extra.begin(), extra.end());
    return w;
}

// A right-pointing arrow from the crafting grid to its result.
void arrow(Canvas& c, float x0, float y0, float x1)
{
    const float mid = y0;
    c.polygon({{x0, mid - 8}, {x1 - 20, mid - 8}, {x1 - 20, mid - 18}, {x1, mid}, {x1 - 20, mid + 18},
               {x1 - 20, mid + 8}, {x0, mid + 8}},
              hex(0xD8E0E8, 0.6f));
}

// Fire frame `step` 0..10: a flame that shrinks as the fuel burns; the last is the cold grate.
Canvas fire(int step)
{
    Canvas c(58, 66);
    c.rect(4, 56, 54, 62, hex(0x5A3A22));
    if (step >= 10)
        return c;
    const float h = 50.0f * float(10 - step) / 10.0f;
    c.polygon({{8, 56}, {29, 56 - h}, {50, 56}}, hex(0xF28A1E));
    c.polygon({{18, 56}, {29, 56 - h * 0.6f}, {40, 56}}, hex(0xFFD65A));
    return c;
}

// Progress frame `step` 0..10: an arrow filling from the left.
Canvas progress(int step)
{
    const int w = 80, h = 58;
    Canvas c(w, h);
    const float mid = float(h) / 2.0f;
    c.polygon({{2, mid - 9}, {54, mid - 9}, {54, mid - 22}, {78, mid}, {54, mid + 22}, {54, mid + 9}, {2, mid + 9}},
              hex(0x2A3642));
    const float to = 4.0f + 72.0f * float(step) / 10.0f;
    c.rect(4, mid - 7, std::min(to, 54.0f), mid + 7, hex(0x8FD16A));
    if (to > 54.0f)
        c.polygon({{54, mid - 19}, {std::min(to, 76.0f), mid}, {54, mid + 19}}, hex(0x8FD16A));
    return c;
}

Canvas button(Rgba face)
{
    Canvas c(46, 46);
    c.circle(23, 23, 21, face);
    c.ring(23, 23, 21, 3, kEdge);
    c.line({15, 15}, {31, 31}, 5, hex(0xFFFFFF));
    c.line({31, 15}, {15, 31}, 5, hex(0xFFFFFF));
    return c;
}

} // namespace

bool drawDesktopBags(const std::string& bin)
{
    const std::string dir = "media/icon/bags/";
    bool ok = true;
    // The 3 x 3 grid at (40, 372), 58 apart; results and fuel where the windows put them.
    const std::vector<int> grid = {32, 364, 188, 182};
    Canvas bag = window(hex(0x4A5A6A), hex(0x2E3A46), withWells({grid, {290, 422, 72, 72}}));
    arrow(bag, 230, 458, 284);
    ok &= save(bag, bin, dir + "bag.png");
    Canvas pot = window(hex(0x6A4E36), hex(0x3E2C1E),
                        withWells({grid, {246, 463, 72, 72}, {431, 421, 72, 72}, {335, 412, 96, 74}}));
    ok &= save(pot, bin, dir + "pengrenguo.png");
    Canvas furnace = window(hex(0x5A5A5E), hex(0x34343A),
                            withWells({{187, 364, 72, 72}, {187, 485, 72, 72}, {377, 427, 72, 72}, {268, 425, 96, 74}}));
    ok &= save(furnace, bin, dir + "熔炉.png");
    ok &= save(window(hex(0x7A5A32), hex(0x4A3418), withWells({{32, 364, 530, 196}})), bin, dir + "箱子.png");

    Canvas cell(56, 56);
    cell.roundRect(1, 1, 55, 55, 6, hex(0x2A333C, 0.95f));
    cell.roundFrame(1, 1, 55, 55, 6, 2, hex(0x7A8A9A));
    ok &= save(cell, bin, dir + "BagItemBG.png");
    Canvas sel(44, 44);
    sel.roundFrame(1, 1, 43, 43, 6, 3, hex(0xFFE27A));
    ok &= save(sel, bin, dir + "SelLayer.png");
    Canvas info(150, 44);
    info.roundRect(0, 0, 150, 44, 8, hex(0x10161C, 0.88f));
    info.roundFrame(0, 0, 150, 44, 8, 2, hex(0xC8A650));
    ok &= save(info, bin, dir + "底框.png");
    ok &= save(button(hex(0x3A6A9A)), bin, dir + "open.png");
    ok &= save(button(hex(0xC83C3C)), bin, dir + "close.png");
    for (int i = 1; i <= 11; ++i) {
        ok &= save(fire(i - 1), bin, dir + "火花" + std::to_string(i) + ".png");
        ok &= save(progress(i - 1), bin, dir + std::to_string(i) + ".png");
    }
    return ok;
}

bool drawDesktopEquipment(const std::string& bin, const std::string& folder)
{
    const std::string dir = "media/ui/" + folder + "/playerAttributes/";
    bool ok = true;
    Canvas win(436, 560);
    win.roundRectGradient(0, 0, 436, 560, 18, hex(0x44586C), hex(0x26323E));
    win.roundFrame(0, 0, 436, 560, 18, 4, kEdge);
    win.roundRect(124, 84, 305, 380, 14, hex(0x1A222A, 0.85f)); // behind the figure
    ok &= save(win, bin, dir + "装备界面2.png");
    // Its close button ("open.png", "close.png") is the status popup's, drawn with it (Body.cpp).
    Canvas sel(64, 64);
    sel.roundFrame(1, 1, 63, 63, 8, 3, hex(0xFFE27A));
    ok &= save(sel, bin, dir + "selected.png");
    Canvas attrs(388, 146);
    attrs.roundRect(0, 0, 388, 146, 12, hex(0x0C1218, 0.55f));
    const int wells[8][2] = {{76, 16}, {212, 16}, {76, 55}, {212, 56}, {345, 56}, {76, 97}, {212, 97}, {345, 97}};
    const Rgba marks[8] = {hex(0xFFD65A), hex(0x8FD16A), hex(0xE04848), hex(0xE8A040),
                           hex(0x5AA0E8), hex(0xC8C8C8), hex(0x9A7AE0), hex(0x48C8B8)};
    for (int i = 0; i < 8; ++i) {
        const float x = float(wells[i][0]), y = float(wells[i][1]);
        attrs.roundRect(x - 4, y - 2, x + 60, y + 30, 6, hex(0x000000, 0.35f));
        attrs.circle(x - 18, y + 14, 10, marks[i]); // the value's mark
    }
    ok &= save(attrs, bin, dir + "装备属性透明.png");
    // The cell frames, placeholders and figure come with the phone's equipment page (Equipment.cpp).
    return ok;
}

} // namespace uiart
