#include "uiart/Stations.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <algorithm>
#include <array>
#include <vector>

namespace uiart {

namespace {

const Rgba kEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kWell = hex(0x121A22, 0.85f);
const Rgba kEmber = hex(0x5A2A12);
const Rgba kFlame = hex(0xF27A22);
const Rgba kFlameCore = hex(0xFFD45A);

// A station's panel: a tinted page with wells where its slots and pictures go
// (design pixels, the panel is laid over 1280 x 720).
Canvas panel(Rgba fill, const std::vector<std::array<float, 4>>& wells)
{
    Canvas c(1280, 720);
    c.roundRect(0, 0, 1280, 720, 18, fill);
    c.roundFrame(0, 0, 1280, 720, 18, 4, kEdge);
    c.roundFrame(2, 2, 1278, 718, 16, 2, kOutline);
    for (const auto& w : wells) {
        c.roundRect(w[0], w[1], w[2], w[3], 10, kWell);
        c.roundFrame(w[0], w[1], w[2], w[3], 10, 2, kEdge);
    }
    return c;
}

// Fire picture `step` of 0..10: a flame that shrinks as the fuel burns down;
// the last one is the cold grate.
Canvas fire(int step)
{
    Canvas c(112, 132);
    c.rect(8, 112, 104, 124, kEmber);
    for (int i = 0; i < 4; ++i)
        c.rect(14.0f + 24.0f * float(i), 104, 30.0f + 24.0f * float(i), 112, hex(0x3A2A22));
    if (step >= 10)
        return c;
    const float h = 100.0f * float(10 - step) / 10.0f;
    const float base = 104.0f;
    c.polygon({{20, base}, {56, base - h}, {92, base}}, kFlame);
    c.polygon({{38, base}, {56, base - h * 0.6f}, {74, base}}, kFlameCore);
    return c;
}

// Progress picture `step` of 0..10: an arrow filling from the left.
Canvas level(int step, int w, int h)
{
    Canvas c(w, h);
    const float mid = float(h) / 2.0f;
    const std::vector<Pt> arrow = {{4, mid - 14},       {float(w) - 40, mid - 14}, {float(w) - 40, mid - 30},
                                   {float(w) - 4, mid}, {float(w) - 40, mid + 30}, {float(w) - 40, mid + 14},
                                   {4, mid + 14}};
    c.polygon(arrow, hex(0x2A3642));
    const float fillTo = 4.0f + (float(w) - 8.0f) * float(step) / 10.0f;
    c.rect(4, mid - 12, std::min(fillTo, float(w) - 40), mid + 12, hex(0x8FD16A));
    if (fillTo > float(w) - 40)
        c.polygon({{float(w) - 40, mid - 28}, {std::min(fillTo, float(w) - 6), mid}, {float(w) - 40, mid + 28}},
                  hex(0x8FD16A));
    return c;
}

// The furnace's progress picture `step` of 0..10: its square lies around the
// result cell, so the progress runs as a band round the cell's edge (from the
// top left corner, clockwise) and leaves the cell itself clear.
Canvas ring(int step, int size)
{
    Canvas c(size, size);
    const float out = 6, band = 16, s = float(size);
    const float in = out + band; // the cell's well begins further in
    c.rect(out, out, s - out, out + band, hex(0x2A3642));
    c.rect(out, s - out - band, s - out, s - out, hex(0x2A3642));
    c.rect(out, in, out + band, s - in, hex(0x2A3642));
    c.rect(s - out - band, in, s - out, s - in, hex(0x2A3642));
    // The band's length along its middle line, filled in proportion.
    const float a = out + band / 2, b = s - a, side = b - a;
    float left = 4 * side * float(step) / 10.0f;
    const float t = band / 2 - 2; // half the fill's thickness
    const Rgba fill = hex(0x8FD16A);
    auto run = [&](float len, auto draw) {
        const float n = std::min(left, len);
        if (n > 0)
            draw(n);
        left -= n;
    };
    run(side, [&](float n) { c.rect(a - t, a - t, a + n + t, a + t, fill); }); // top, rightwards
    run(side, [&](float n) { c.rect(b - t, a - t, b + t, a + n + t, fill); }); // right, downwards
    run(side, [&](float n) { c.rect(b - n - t, b - t, b + t, b + t, fill); }); // bottom, leftwards
    run(side, [&](float n) { c.rect(a - t, b - n - t, a + t, b + t, fill); }); // left, upwards
    return c;
}

} // namespace

bool drawStations(const std::string& bin, const std::string& folder)
{
    const std::string ui = "media/ui/" + folder + "/phoneUI/";
    bool ok = true;
    // Wells behind the pot's six material cells, fuel, result, fire and level
    // rows; the list on the left brings its own background.
    ok &= save(panel(hex(0x3B2F26, 0.94f), {{640, 66, 1010, 230},
                                            {640, 448, 730, 538},
                                            {912, 322, 1002, 412},
                                            {632, 272, 760, 420},
                                            {756, 309, 902, 422}}),
               bin, ui + "cooking/pot.png");
    ok &= save(panel(hex(0x33302E, 0.94f), {{672, 100, 762, 190},
                                            {672, 402, 762, 492},
                                            {902, 204, 992, 294},
                                            {666, 208, 794, 356}}),
               bin, ui + "Furnace/furnaceBG.png");
    for (int i = 0; i <= 10; ++i) {
        const Canvas f = fire(i);
        ok &= save(f, bin, ui + "cooking/fire/" + std::to_string(i + 1) + ".png");
        ok &= save(f, bin, ui + "Furnace/fire/" + std::to_string(i + 1) + ".png");
        ok &= save(level(i, 130, 97), bin, ui + "cooking/level/" + std::to_string(i) + ".png");
        ok &= save(ring(i, 174), bin, ui + "Furnace/level/" + std::to_string(i) + ".png");
    }
    // The close switch: a round red button with a cross.
    Canvas sw(90, 90);
    sw.circle(45, 45, 40, hex(0xB8332E));
    sw.ring(45, 45, 40, 4, hex(0x5A1512));
    sw.line({28, 28}, {62, 62}, 8, hex(0xFFFFFF));
    sw.line({62, 28}, {28, 62}, 8, hex(0xFFFFFF));
    ok &= save(sw, bin, ui + "开关/未点击.png");
    return ok;
}

} // namespace uiart
