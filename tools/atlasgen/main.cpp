// Draws the cube atlas: a 1024 x 1024 picture of 16 x 16 cells, 64 pixels
// each, in flat colours and clear shapes. The cells the cube-kind table
// ("config/terrain.jml") names get their own designs; every other cell gets a
// distinct plain tile with its number in a bit strip, so no two cells match.
// Usage: atlasgen <out.png>
#include "common/PngWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

// Much of the drawing code below uses literal coordinates for a 64-pixel cell (32 for the middle,
// 56 for an inner width), so a new Cell value means redrawing those designs. Pen's seed also
// spells out 16 columns.
constexpr int Cell = 64;
constexpr int Cells = 16;
constexpr int Size = Cell * Cells;

// The four bytes sit in the order the picture is written in and carry no padding, so a cell row
// can be compared with memcmp and the whole image handed over as raw bytes.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// The casts narrow without clamping, so each argument must already lie in 0..255; 256 would wrap
// to 0. Scaled colours go through shade instead, which does clamp.
constexpr Rgba rgb(int r, int g, int b, int a = 255)
{
    return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)};
}

// Scales the colour channels, drops the fraction and clamps to 0..255, leaving alpha alone. A
// factor above 1 can saturate: 216 * 1.3 = 280.8 becomes 255, while 125 * 1.15 = 143.75 becomes
// 143.
Rgba shade(Rgba c, double f)
{
    auto s = [f](int v) { return std::uint8_t(std::max(0, std::min(255, int(v * f)))); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

// Pixels are overwritten, not blended, so drawing with this colour works as an eraser that cuts
// holes into what is already there.
const Rgba Clear = rgb(0, 0, 0, 0);

// The whole atlas, row after row from the top, shared by each Pen and read back by cellsEqual and
// writePng. It starts out transparent.
std::vector<Rgba> g_image(std::size_t(Size) * Size, Clear);

// Drawing inside one cell; coordinates are the cell's own 0..63.
class Pen {
public:
    // The seed depends only on the cell's position, so a cell draws the same flecks whatever is
    // drawn in other cells or in what order. The unsigned product wraps, which is well defined.
    Pen(int cx, int cy) : ox_(cx * Cell), oy_(cy * Cell), seed_(std::uint32_t(cy * 16 + cx) * 2654435761u + 1) {}

    // The other drawing methods end up here, so this one test keeps shapes that overhang the edge
    // from spilling into a neighbouring cell. The colour replaces the old pixel, alpha included.
    // Pixel (3, 2) of cell (1, 0) lands at 2 * 1024 + 64 + 3 = 2115.
    void dot(int x, int y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= Cell || y >= Cell)
            return;
        g_image[std::size_t(oy_ + y) * Size + std::size_t(ox_ + x)] = c;
    }
    void rect(int x, int y, int w, int h, Rgba c)
    {
        // The right and bottom ends are exclusive, so x = 4 with w = 56 covers 4..59. A zero or
        // negative size draws nothing.
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                dot(i, j, c);
    }
    void fill(Rgba c) { rect(0, 0, Cell, Cell, c); }
    void frame(int width, Rgba c)
    {
        rect(0, 0, Cell, width, c);
        rect(0, Cell - width, Cell, width, c);
        rect(0, 0, width, Cell, c);
        rect(Cell - width, 0, width, Cell, c);
    }
    void disc(double cx, double cy, double r, Rgba c)
    {
        // Distances are measured from pixel centres, hence the 0.5. A centre of 32 therefore lies
        // between pixels 31 and 32, the true middle of the cell, and the disc comes out symmetric.
        for (int j = 0; j < Cell; ++j)
            for (int i = 0; i < Cell; ++i)
                if ((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy) <= r * r)
                    dot(i, j, c);
    }
    void ring(double cx, double cy, double r0, double r1, Rgba c)
    {
        for (int j = 0; j < Cell; ++j)
            for (int i = 0; i < Cell; ++i) {
                const double d = std::sqrt((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy));
                // The inner radius is included and the outer one is not, so two rings that share a
                // radius neither overlap nor leave a gap.
                if (d >= r0 && d < r1)
                    dot(i, j, c);
            }
    }
    void diamond(int cx, int cy, int r, Rgba c)
    {
        // Keeps the pixels whose horizontal and vertical distances add up to at most r. The centre
        // is a pixel here, not a point between pixels, so the shape is 2r + 1 wide: 13 pixels for
        // r = 6.
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (std::abs(i) + std::abs(j) <= r)
                    dot(cx + i, cy + j, c);
    }
    void line(int x0, int y0, int x1, int y1, int w, Rgba c)
    {
        // One step per pixel along the longer axis leaves no gaps in the line. From (14, 24) to
        // (24, 14) n is 10, and k = 5 gives (19, 19). When both ends coincide n is 0, and the
        // tests below avoid dividing by it and stamp a single square.
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int k = 0; k <= n; ++k) {
            const int x = x0 + (n ? (x1 - x0) * k / n : 0), y = y0 + (n ? (y1 - y0) * k / n : 0);
            rect(x - w / 2, y - w / 2, w, w, c);
        }
    }
    // Square flecks at fixed pseudo-random places (the same every run).
    void flecks(int count, int size, Rgba c)
    {
        // The position is the fleck's top left corner, so one that starts near the right or bottom
        // edge is cut off by dot. Flecks may overlap, and each one advances the generator, so a
        // changed count also moves whatever the cell draws from next() afterwards.
        for (int k = 0; k < count; ++k)
            rect(int(next() % Cell), int(next() % Cell), size, size, c);
    }
    // A linear congruential step modulo 2^32. The low bits of such a generator repeat after very
    // few steps (the lowest just alternates), and callers take small remainders such as % 64, so
    // the bottom eight bits are shifted out first.
    std::uint32_t next()
    {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }

private:
    // Pixel position of the cell's top left corner in the atlas, added to each coordinate in dot.
    int ox_, oy_;
    std::uint32_t seed_;
};

// ---- reusable designs ----

void stoneLike(Pen& p, Rgba base, int flecks)
{
    // The light flecks go on after the dark ones and cover them where they meet. There are half as
    // many, rounded down: 14 dark ones go with 7 light ones.
    p.fill(base);
    p.flecks(flecks, 4, shade(base, 0.8));
    p.flecks(flecks / 2, 3, shade(base, 1.15));
}

// The small bright diamond must follow the large one of the same centre, or it would be hidden.
// The spots are fixed, while the stone behind them varies with the cell's seed.
void ore(Pen& p, Rgba fleck)
{
    stoneLike(p, rgb(125, 125, 125), 14);
    const int spots[5][2] = {{14, 14}, {44, 12}, {28, 32}, {12, 48}, {48, 46}};
    for (const auto& s : spots) {
        p.diamond(s[0], s[1], 6, fleck);
        p.diamond(s[0], s[1], 2, shade(fleck, 1.3));
    }
}

// The dark frame goes first, then light strips just inside its top and left give a raised look.
// The strips run from 4 to 59 and so stop where the frame's far sides begin at 60.
void block(Pen& p, Rgba c)
{
    p.fill(c);
    p.frame(4, shade(c, 0.75));
    p.rect(4, 4, 56, 4, shade(c, 1.2));
    p.rect(4, 4, 4, 56, shade(c, 1.2));
}

// Four boards of 16 pixels, with the upright joints alternating between x = 18 and x = 40 so that
// they don't line up from board to board.
void planks(Pen& p, Rgba c)
{
    p.fill(c);
    // Seams start at 15, 31, 47 and 63. The last has only one of its two pixel rows inside the
    // cell; dot drops the other.
    for (int y = 15; y < Cell; y += 16)
        p.rect(0, y, Cell, 2, shade(c, 0.65));
    for (int row = 0; row < 4; ++row) {
        const int x = row % 2 ? 40 : 18;
        p.rect(x, row * 16, 2, 15, shade(c, 0.75));
        p.rect(4, row * 16 + 6, 2, 2, shade(c, 0.5));
        p.rect(58, row * 16 + 6, 2, 2, shade(c, 0.5));
    }
}

void logSide(Pen& p, Rgba bark)
{
    p.fill(bark);
    for (int x = 4; x < Cell; x += 12)
        p.rect(x, 0, 3, Cell, shade(bark, 0.7));
    p.rect(20, 20, 6, 10, shade(bark, 0.55));
}

// A disc of radius 27 leaves a rim of bark at least 5 pixels wide and fuller corners. The growth
// rings start at radii 7, 14 and 21, since the next step, 28, fails the loop test.
void logTop(Pen& p, Rgba bark, Rgba wood)
{
    p.fill(bark);
    p.disc(32, 32, 27, wood);
    for (double r = 7; r < 26; r += 7)
        p.ring(32, 32, r, r + 2, shade(wood, 0.8));
}

void wool(Pen& p, Rgba c)
{
    p.fill(c);
    p.frame(2, shade(c, 0.85));
    for (int y = 8; y < Cell; y += 16)
        for (int x = 4; x < Cell; x += 8)
            p.rect(x, y, 4, 2, shade(c, 0.9));
}

// The rows value divides Cell, so it must not be 0, and it should go into 64 evenly to leave no
// strip of bare mortar at the bottom. An even count also keeps the half-brick shift alternating
// when the tile is stacked on itself.
void bricks(Pen& p, Rgba brick, Rgba mortar, int rows)
{
    p.fill(mortar);
    const int h = Cell / rows;
    for (int r = 0; r < rows; ++r) {
        // Odd rows start half a brick to the left. Their first brick shows pixels 0..13 and their
        // last 50..63, which join to one 28-pixel brick when the tile repeats sideways.
        const int off = r % 2 ? 16 : 0;
        for (int x = -off; x < Cell; x += 32)
            p.rect(x + 2, r * h + 2, 28, h - 4, brick);
    }
}

// The background is made transparent first, so only the plant itself shows. With headR at 0 no
// head is drawn and the head colour goes unused, which lets a caller add its own crown on the bare
// stem.
void plant(Pen& p, Rgba stem, Rgba head, int headR)
{
    p.fill(Clear);
    p.rect(30, 24, 4, 40, stem);
    p.rect(22, 40, 8, 3, stem);
    p.rect(34, 48, 8, 3, stem);
    if (headR > 0)
        p.disc(32, 20, headR, head);
}

void blades(Pen& p, Rgba c, bool segmented)
{
    p.fill(Clear);
    const int xs[6] = {8, 18, 27, 36, 46, 55};
    for (int k = 0; k < 6; ++k) {
        // Tops fall between 8 and 27, giving uneven blades. The generator is seeded per cell, so
        // two cells using this design get different heights.
        const int top = 8 + int(p.next() % 20);
        p.rect(xs[k], top, 3, Cell - top, k % 2 ? c : shade(c, 0.8));
        // The joints are 5 pixels wide on a blade of 3, so they start one pixel to the left to
        // stick out equally on both sides.
        if (segmented)
            for (int y = top + 10; y < Cell; y += 14)
                p.rect(xs[k] - 1, y, 5, 2, shade(c, 0.6));
    }
}

void glassy(Pen& p, Rgba edge)
{
    p.fill(Clear);
    p.frame(4, edge);
    // The streaks have alpha 180, but they replace the clear pixels beneath and are not mixed with
    // them; the partial alpha is stored in the picture as it is.
    p.line(14, 24, 24, 14, 3, rgb(255, 255, 255, 180));
    p.line(16, 36, 36, 16, 3, rgb(255, 255, 255, 180));
}

// The generic tile of a cell no kind uses: a hue of its own, one of four
// shapes and the cell number as a strip of bits along the bottom.
void generic(Pen& p, int index)
{
    // Steps of the golden ratio's fraction spread the hues around the colour wheel, so successive
    // numbers get hues far apart. For index 84 the product is about 51.915, the fraction 0.915 and
    // h about 5.489: sector 5 with f about 0.489.
    const double h = std::fmod(index * 0.618033988749895, 1.0) * 6.0;
    const int sector = int(h);
    const double f = h - sector;
    const int lo = 90, hi = 200, up = int(lo + (hi - lo) * f), dn = int(hi - (hi - lo) * f);
    // In each sector one channel stays at hi, one at lo and the third ramps between them, so
    // neighbouring sectors meet without a jump. Index 84 has dn = 146 and picks the last entry,
    // {200, 90, 146}.
    const int rgbs[6][3] = {{hi, up, lo}, {dn, hi, lo}, {lo, hi, up}, {lo, dn, hi}, {up, lo, hi}, {hi, lo, dn}};
    const Rgba base = rgb(rgbs[sector][0], rgbs[sector][1], rgbs[sector][2]);
    p.fill(base);
    p.frame(2, shade(base, 0.7));
    const Rgba mark = shade(base, 0.55);
    // The shape alone repeats after four cells; it helps the eye, while the bit strip below is
    // what guarantees that two generic tiles differ.
    switch (index % 4) {
    case 0:
        p.disc(32, 26, 14, mark);
        break;
    case 1:
        p.diamond(32, 26, 15, mark);
        break;
    case 2:
        p.rect(28, 12, 8, 30, mark);
        p.rect(17, 23, 30, 8, mark);
        break;
    default:
        // A triangle with its point at the top: row j is j + 1 pixels wide and starts j / 2 to the
        // left of 32, so it grows by one pixel per row.
        for (int j = 0; j < 26; ++j)
            p.rect(32 - j / 2, 13 + j, j + 1, 1, mark);
        break;
    }
    // The highest bit is on the left and a light box means 1, so 84 reads 01010100. Eight boxes
    // are enough for numbers 0..255; more cells than that would make strips repeat. The marks
    // above end before y = 50, so they never touch the strip.
    for (int bit = 0; bit < 8; ++bit)
        p.rect(4 + bit * 7, 50, 5, 8, (index >> (7 - bit)) & 1 ? rgb(250, 250, 250) : rgb(30, 30, 30));
}

using Design = std::function<void(Pen&)>;

// Builds the table from {column, row} to the code that draws that cell; nothing is drawn until
// main calls an entry. Assigning a key a second time silently replaces the earlier design. The
// lambdas capture the shared colours by value because those locals are gone once the map is
// returned; capturing by reference would leave them dangling.
std::map<std::pair<int, int>, Design> designs()
{
    std::map<std::pair<int, int>, Design> d;
    const Rgba dirt = rgb(134, 96, 67), grass = rgb(95, 159, 53), oak = rgb(176, 138, 84);
    d[{0, 0}] = [](Pen& p) { stoneLike(p, rgb(125, 125, 125), 18); };
    d[{1, 0}] = [=](Pen& p) {
        p.fill(grass);
        p.flecks(30, 3, shade(grass, 1.2));
        p.flecks(20, 3, shade(grass, 0.8));
    };
    d[{2, 0}] = [=](Pen& p) {
        p.fill(dirt);
        p.flecks(26, 4, shade(dirt, 0.75));
        p.flecks(10, 3, shade(dirt, 1.2));
    };
    d[{3, 0}] = [=](Pen& p) {
        p.fill(dirt);
        p.flecks(18, 4, shade(dirt, 0.75));
        p.rect(0, 0, Cell, 12, grass);
        // Tufts 4 pixels wide hang from the grass band every 8 pixels, each 4 to 11 pixels long,
        // which gives the band a ragged lower edge.
        for (int x = 0; x < Cell; x += 8)
            p.rect(x, 12, 4, 4 + int(p.next() % 8), grass);
    };
    d[{4, 0}] = [](Pen& p) {
        // This dark fill stays visible between the stones as their joints.
        p.fill(rgb(90, 90, 90));
        const int stones[7][4] = {{2, 2, 26, 18},   {30, 2, 32, 14}, {2, 22, 18, 20}, {22, 18, 24, 22},
                                  {48, 18, 14, 24}, {2, 44, 30, 18}, {34, 44, 28, 18}};
        for (const auto& s : stones) {
            p.rect(s[0], s[1], s[2], s[3], rgb(140, 140, 140));
            p.rect(s[0], s[1], s[2], 3, rgb(165, 165, 165));
        }
    };
    d[{5, 0}] = [=](Pen& p) { planks(p, oak); };
    d[{6, 0}] = [](Pen& p) {
        // A head radius of 0 leaves just the stem and twigs, and the three discs that follow form
        // the crown.
        plant(p, rgb(110, 80, 40), rgb(60, 140, 40), 0);
        p.disc(32, 18, 12, rgb(60, 140, 40));
        p.disc(22, 28, 8, rgb(70, 160, 50));
        p.disc(42, 28, 8, rgb(70, 160, 50));
    };
    d[{7, 0}] = [](Pen& p) {
        p.fill(rgb(60, 60, 60));
        p.flecks(24, 7, rgb(25, 25, 25));
        p.flecks(14, 5, rgb(100, 100, 100));
    };
    d[{8, 0}] = [](Pen& p) {
        p.fill(rgb(40, 90, 200, 170));
        // The two dashes make a stepped ripple with a period of 16 pixels both ways. As 64 is a
        // multiple of 16, the pattern continues across the edges of repeated tiles.
        for (int y = 8; y < Cell; y += 16)
            for (int x = 0; x < Cell; x += 16) {
                p.rect(x, y, 8, 2, rgb(120, 170, 240, 190));
                p.rect(x + 8, y + 2, 8, 2, rgb(120, 170, 240, 190));
            }
    };
    d[{9, 0}] = [](Pen& p) { ore(p, rgb(30, 30, 30)); };
    d[{10, 0}] = [](Pen& p) {
        p.fill(rgb(135, 125, 120));
        p.flecks(60, 5, rgb(100, 92, 90));
        p.flecks(40, 4, rgb(170, 160, 155));
    };
    d[{11, 0}] = [](Pen& p) { ore(p, rgb(216, 175, 147)); };
    d[{12, 0}] = [](Pen& p) {
        p.fill(rgb(219, 207, 163));
        p.flecks(40, 2, rgb(196, 182, 135));
        p.flecks(20, 2, rgb(240, 232, 200));
    };
    d[{13, 0}] = [](Pen& p) {
        p.fill(rgb(216, 203, 155));
        p.frame(4, rgb(190, 176, 128));
    };
    d[{14, 0}] = [](Pen& p) {
        p.fill(rgb(216, 203, 155));
        p.rect(0, 0, Cell, 12, rgb(230, 220, 178));
        p.rect(0, 40, Cell, 4, rgb(190, 176, 128));
        p.rect(0, 54, Cell, 10, rgb(200, 186, 138));
    };
    d[{15, 0}] = [](Pen& p) { logTop(p, rgb(102, 81, 50), rgb(180, 144, 90)); };
    d[{0, 1}] = [](Pen& p) { logSide(p, rgb(102, 81, 50)); };
    d[{1, 1}] = [](Pen& p) {
        p.fill(rgb(220, 220, 210));
        for (int k = 0; k < 7; ++k)
            p.rect(int(p.next() % 56), int(p.next() % 60), 10, 3, rgb(40, 40, 40));
    };
    d[{2, 1}] = [=](Pen& p) {
        p.fill(oak);
        const Rgba books[6] = {rgb(160, 40, 40),  rgb(40, 80, 150),  rgb(50, 120, 60),
                               rgb(170, 140, 40), rgb(110, 60, 130), rgb(60, 60, 60)};
        for (int shelf = 0; shelf < 2; ++shelf) {
            p.rect(0, shelf * 32 + 28, Cell, 4, shade(oak, 0.6));
            // Books come in three heights but share a base: the top moves down by as much as the
            // height shrinks. For b = 1 on the first shelf the top is 6 and the height 22, ending
            // at 28, where the board begins. Adding shelf * 3 shifts the colours between the two
            // shelves.
            for (int b = 0; b < 8; ++b)
                p.rect(2 + b * 8, shelf * 32 + 4 + (b % 3) * 2, 6, 24 - (b % 3) * 2, books[(b + shelf * 3) % 6]);
        }
    };
    d[{3, 1}] = [](Pen& p) { planks(p, rgb(115, 85, 50)); };
    d[{4, 1}] = [](Pen& p) {
        p.fill(rgb(50, 120, 35));
        p.flecks(40, 5, rgb(35, 95, 25));
        // Holes are cut after the flecks so that nothing fills them again. The remainder of 60
        // keeps each 4-pixel hole wholly inside the cell.
        for (int k = 0; k < 14; ++k)
            p.rect(int(p.next() % 60), int(p.next() % 60), 4, 4, Clear);
    };
    d[{5, 1}] = [=](Pen& p) {
        planks(p, oak);
        p.frame(4, shade(oak, 0.55));
        p.rect(30, 0, 4, Cell, shade(oak, 0.55));
        p.rect(0, 30, Cell, 4, shade(oak, 0.55));
    };
    d[{6, 1}] = [=](Pen& p) {
        planks(p, oak);
        p.rect(10, 14, 20, 6, rgb(160, 160, 170)); // saw
        p.rect(10, 20, 20, 2, rgb(90, 90, 90));
        p.rect(40, 10, 4, 28, rgb(110, 80, 40)); // hammer
        p.rect(34, 10, 16, 8, rgb(130, 130, 140));
    };
    d[{7, 1}] = [](Pen& p) { glassy(p, rgb(200, 230, 240, 230)); };
    d[{8, 1}] = [](Pen& p) { wool(p, rgb(234, 234, 234)); };
    d[{9, 1}] = [](Pen& p) { wool(p, rgb(170, 45, 40)); };
    d[{10, 1}] = [](Pen& p) { wool(p, rgb(225, 200, 50)); };
    d[{11, 1}] = [](Pen& p) { wool(p, rgb(50, 70, 170)); };
    d[{12, 1}] = [](Pen& p) { wool(p, rgb(70, 130, 40)); };
    d[{13, 1}] = [](Pen& p) {
        p.fill(rgb(160, 166, 178));
        p.rect(10, 20, 18, 2, rgb(140, 146, 158));
        p.rect(36, 44, 18, 2, rgb(140, 146, 158));
    };
    d[{14, 1}] = [](Pen& p) {
        p.fill(rgb(245, 250, 250));
        p.flecks(14, 2, rgb(215, 228, 240));
    };
    d[{15, 1}] = [](Pen& p) {
        p.fill(rgb(150, 190, 245, 200));
        p.line(8, 50, 30, 28, 2, rgb(220, 235, 255, 220));
        p.line(30, 28, 54, 20, 2, rgb(220, 235, 255, 220));
    };
    d[{0, 2}] = [](Pen& p) { ore(p, rgb(90, 220, 225)); };
    d[{1, 2}] = [](Pen& p) { ore(p, rgb(245, 210, 50)); };
    d[{2, 2}] = [](Pen& p) { blades(p, rgb(90, 170, 60), false); };
    d[{3, 2}] = [](Pen& p) {
        plant(p, rgb(60, 130, 40), rgb(210, 40, 40), 10);
        p.disc(32, 20, 4, rgb(250, 220, 60));
    };
    d[{4, 2}] = [](Pen& p) {
        plant(p, rgb(60, 130, 40), rgb(245, 215, 40), 9);
        p.disc(32, 20, 3, rgb(200, 120, 20));
    };
    d[{5, 2}] = [](Pen& p) {
        p.fill(Clear);
        p.disc(32, 34, 20, rgb(200, 40, 35));
        // Erasing everything from y = 34 down turns the disc into a domed cap. The stem has to
        // come after this step, or it would be erased as well.
        p.rect(0, 34, Cell, 30, Clear);
        p.rect(27, 34, 10, 28, rgb(230, 220, 200));
        p.disc(24, 24, 3, rgb(250, 250, 250));
        p.disc(40, 26, 3, rgb(250, 250, 250));
    };
    const Rgba pumpkin = rgb(225, 130, 30);
    d[{6, 2}] = [=](Pen& p) {
        p.fill(pumpkin);
        p.ring(32, 32, 8, 11, shade(pumpkin, 0.7));
        p.rect(29, 26, 6, 12, rgb(100, 80, 30));
    };
    d[{7, 2}] = [=](Pen& p) {
        p.fill(pumpkin);
        for (int x = 6; x < Cell; x += 13)
            p.rect(x, 0, 3, Cell, shade(pumpkin, 0.75));
    };
    d[{8, 2}] = [=](Pen& p) {
        p.fill(pumpkin);
        // Two eyes, built as triangles in the same way as the one in generic, ten rows high with
        // their points at the top.
        for (int j = 0; j < 10; ++j) {
            p.rect(16 - j / 2, 14 + j, j + 1, 1, rgb(60, 30, 0));
            p.rect(48 - j / 2, 14 + j, j + 1, 1, rgb(60, 30, 0));
        }
        p.rect(14, 40, 36, 8, rgb(60, 30, 0));
        // The teeth are made by painting the background colour back over the dark mouth, one from
        // its upper edge and one from its lower, so the mouth must be drawn first.
        p.rect(22, 40, 6, 4, pumpkin);
        p.rect(36, 44, 6, 4, pumpkin);
    };
    const Rgba cobble = rgb(120, 120, 120);
    d[{9, 2}] = [=](Pen& p) {
        p.fill(cobble);
        p.frame(6, shade(cobble, 0.8));
        p.rect(16, 16, 32, 32, shade(cobble, 1.1));
    };
    d[{10, 2}] = [=](Pen& p) {
        p.fill(cobble);
        p.frame(4, shade(cobble, 0.8));
        p.rect(0, 30, Cell, 4, shade(cobble, 0.8));
    };
    d[{11, 2}] = [=](Pen& p) {
        p.fill(cobble);
        p.frame(4, shade(cobble, 0.8));
        p.rect(14, 30, 36, 26, rgb(30, 30, 30));
        p.disc(32, 50, 8, rgb(240, 140, 30));
        p.disc(32, 52, 4, rgb(250, 220, 60));
        p.rect(12, 12, 40, 6, shade(cobble, 0.7));
    };
    const Rgba chest = rgb(160, 110, 40);
    d[{12, 2}] = [=](Pen& p) {
        p.fill(chest);
        p.frame(4, shade(chest, 0.6));
    };
    d[{13, 2}] = [=](Pen& p) {
        p.fill(chest);
        p.frame(4, shade(chest, 0.6));
        // The band has the same height and thickness as in the next design, so the line runs on
        // where the two tiles meet.
        p.rect(0, 22, Cell, 4, shade(chest, 0.6));
    };
    d[{14, 2}] = [=](Pen& p) {
        p.fill(chest);
        p.frame(4, shade(chest, 0.6));
        p.rect(0, 22, Cell, 4, shade(chest, 0.6));
        p.rect(27, 18, 10, 14, rgb(230, 200, 60));
        p.rect(30, 24, 4, 4, rgb(60, 50, 20));
    };
    d[{15, 2}] = [](Pen& p) {
        p.fill(rgb(110, 160, 40));
        p.ring(32, 32, 10, 14, rgb(80, 130, 30));
        p.disc(32, 32, 4, rgb(80, 120, 30));
    };
    d[{0, 3}] = [](Pen& p) {
        p.fill(rgb(110, 160, 40));
        for (int x = 4; x < Cell; x += 12)
            p.rect(x, 0, 5, Cell, rgb(60, 110, 25));
    };
    const Rgba hay = rgb(210, 180, 60);
    d[{1, 3}] = [=](Pen& p) {
        p.fill(hay);
        p.flecks(30, 3, shade(hay, 0.8));
        p.frame(3, shade(hay, 0.75));
    };
    d[{2, 3}] = [=](Pen& p) {
        p.fill(hay);
        for (int y = 0; y < Cell; y += 6)
            p.rect(0, y, Cell, 2, shade(hay, 0.85));
        p.rect(0, 12, Cell, 5, rgb(150, 50, 40));
        p.rect(0, 46, Cell, 5, rgb(150, 50, 40));
    };
    d[{3, 3}] = [](Pen& p) {
        p.fill(rgb(210, 80, 20));
        p.disc(16, 18, 9, rgb(250, 180, 40));
        p.disc(44, 30, 11, rgb(250, 180, 40));
        p.disc(24, 48, 8, rgb(250, 220, 90));
    };
    d[{4, 3}] = [](Pen& p) { bricks(p, rgb(122, 122, 122), rgb(80, 80, 80), 4); };
    d[{5, 3}] = [](Pen& p) { bricks(p, rgb(150, 70, 55), rgb(190, 180, 170), 4); };
    d[{6, 3}] = [](Pen& p) {
        stoneLike(p, rgb(115, 115, 115), 10);
        p.flecks(22, 6, rgb(70, 120, 50));
    };
    d[{7, 3}] = [](Pen& p) {
        p.fill(rgb(25, 15, 40));
        p.flecks(16, 5, rgb(60, 40, 90));
    };
    d[{8, 3}] = [](Pen& p) {
        p.fill(rgb(235, 230, 222));
        p.frame(3, rgb(210, 204, 195));
    };
    d[{9, 3}] = [](Pen& p) {
        p.fill(rgb(200, 140, 60));
        p.flecks(30, 6, rgb(250, 220, 120));
        p.flecks(16, 4, rgb(255, 250, 200));
    };
    d[{10, 3}] = [](Pen& p) {
        p.fill(rgb(90, 60, 30));
        // Squares of 16 pixels at steps of 18 leave 2-pixel bars between them: they cover 6..21,
        // 24..39 and 42..57.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                p.rect(6 + i * 18, 6 + j * 18, 16, 16, rgb(250, 220, 110));
    };
    d[{11, 3}] = [](Pen& p) { // a torch; only the middle 30% of the cell is shown
        p.fill(Clear);
        // The stick and flame keep to x = 27..36, well within the middle 30% of the cell, which is
        // roughly 22 to 41. Anything drawn further out would not be seen.
        p.rect(29, 26, 6, 38, rgb(120, 85, 45));
        p.rect(27, 14, 10, 12, rgb(245, 150, 30));
        p.rect(29, 10, 6, 10, rgb(255, 230, 90));
    };
    d[{12, 3}] = [](Pen& p) { block(p, rgb(215, 215, 215)); };
    d[{13, 3}] = [](Pen& p) { block(p, rgb(245, 205, 45)); };
    d[{14, 3}] = [](Pen& p) { block(p, rgb(100, 225, 220)); };
    const Rgba cactus = rgb(70, 130, 40);
    d[{15, 3}] = [=](Pen& p) {
        p.fill(Clear);
        // The 4-pixel clear margin matches the one left and right of the next design, so both show
        // a body 56 pixels wide.
        p.rect(4, 4, 56, 56, cactus);
        p.ring(32, 32, 12, 15, shade(cactus, 0.7));
    };
    d[{0, 4}] = [=](Pen& p) {
        p.fill(Clear);
        p.rect(4, 0, 56, Cell, cactus);
        for (int x = 10; x < 60; x += 12)
            p.rect(x, 0, 3, Cell, shade(cactus, 0.75));
        for (int y = 6; y < Cell; y += 12)
            p.rect(4, y, 2, 2, rgb(230, 230, 200));
    };
    d[{1, 4}] = [](Pen& p) { blades(p, rgb(140, 190, 90), true); };
    d[{2, 4}] = [](Pen& p) { blades(p, rgb(215, 190, 80), false); };
    d[{3, 4}] = [=](Pen& p) {
        p.fill(shade(dirt, 0.8));
        for (int y = 4; y < Cell; y += 10)
            p.rect(0, y, Cell, 4, shade(dirt, 0.55));
    };
    d[{4, 4}] = [](Pen& p) {
        p.fill(rgb(180, 225, 220));
        p.rect(28, 0, 8, Cell, rgb(235, 250, 245));
        p.rect(0, 28, Cell, 8, rgb(235, 250, 245));
        p.frame(3, rgb(130, 180, 175));
    };
    const Rgba door = rgb(150, 110, 60);
    d[{5, 4}] = [=](Pen& p) {
        p.fill(door);
        p.frame(5, shade(door, 0.65));
        p.rect(10, 12, 44, 18, shade(door, 0.85));
        p.rect(10, 38, 44, 18, shade(door, 0.85));
        p.rect(48, 2, 6, 6, rgb(60, 60, 60));
    };
    d[{6, 4}] = [=](Pen& p) {
        p.fill(shade(door, 0.8));
        p.rect(0, 30, Cell, 4, shade(door, 0.6));
    };
    d[{7, 4}] = [=](Pen& p) {
        p.fill(door);
        p.frame(5, shade(door, 0.65));
        p.rect(10, 10, 20, 20, rgb(170, 210, 230));
        p.rect(34, 10, 20, 20, rgb(170, 210, 230));
        p.rect(10, 36, 44, 20, shade(door, 0.85));
    };
    const Rgba blanket = rgb(180, 40, 45);
    d[{8, 4}] = [=](Pen& p) {
        p.fill(blanket);
        p.rect(6, 4, 52, 20, rgb(240, 240, 240));
    };
    // This and {11, 4} are mirror images: the blanket and board are the same, and the leg stands
    // at x = 0..7 here but at 56..63 there. A change to one should be made to both.
    d[{9, 4}] = [=](Pen& p) {
        p.fill(Clear);
        p.rect(0, 20, Cell, 14, blanket);
        p.rect(0, 34, Cell, 8, oak);
        p.rect(0, 42, 8, 22, oak);
    };
    d[{10, 4}] = [=](Pen& p) {
        p.fill(blanket);
        p.rect(0, 0, Cell, 4, shade(blanket, 0.8));
        p.rect(0, 30, Cell, 3, shade(blanket, 0.8));
    };
    d[{11, 4}] = [=](Pen& p) {
        p.fill(Clear);
        p.rect(0, 20, Cell, 14, blanket);
        p.rect(0, 34, Cell, 8, oak);
        p.rect(56, 42, 8, 22, oak);
    };
    d[{12, 4}] = [](Pen& p) {
        p.fill(rgb(120, 170, 230));
        p.disc(46, 18, 8, rgb(250, 220, 60));
        // Since j / 2 gives each value twice, this covers rows 40 to 51, and the rectangle below
        // continues from 52 without a gap. The frame comes last so that it covers the ends of the
        // ground.
        for (int j = 0; j < 24; ++j)
            p.rect(0, 40 + j / 2, Cell, 1, rgb(70, 140, 60));
        p.disc(20, 48, 18, rgb(70, 140, 60));
        p.rect(0, 52, Cell, 12, rgb(70, 140, 60));
        p.frame(5, rgb(120, 80, 40));
    };
    d[{13, 4}] = [](Pen& p) {
        p.fill(Clear);
        p.rect(12, 20, 40, 44, rgb(170, 90, 60));
        p.rect(12, 20, 40, 6, rgb(110, 70, 40));
        p.rect(8, 16, 48, 6, rgb(190, 105, 70));
    };
    d[{14, 4}] = [](Pen& p) {
        p.fill(Clear);
        for (int x = 2; x < Cell; x += 15)
            p.rect(x, 0, 4, Cell, rgb(110, 110, 115));
        p.rect(0, 4, Cell, 3, rgb(110, 110, 115));
        p.rect(0, 57, Cell, 3, rgb(110, 110, 115));
    };
    d[{15, 4}] = [=](Pen& p) {
        p.fill(Clear);
        p.rect(8, 0, 6, Cell, shade(oak, 0.7));
        p.rect(50, 0, 6, Cell, shade(oak, 0.7));
        // Rungs are drawn after the two rails and run across them from x = 8 to 55, the rails'
        // outer edges.
        for (int y = 6; y < Cell; y += 15)
            p.rect(8, y, 48, 5, oak);
    };
    d[{0, 5}] = [=](Pen& p) {
        planks(p, shade(oak, 0.9));
        // The windows are cut out of finished planks; filling the planks afterwards would close
        // them.
        p.rect(12, 12, 14, 14, Clear);
        p.rect(38, 12, 14, 14, Clear);
        p.frame(4, shade(oak, 0.6));
    };
    d[{1, 5}] = [=](Pen& p) {
        p.fill(shade(oak, 1.1));
        p.frame(4, shade(oak, 0.6));
        // Lines of writing with alternating lengths: y = 14 gives 40 - 14 = 26 pixels, y = 24
        // gives 40 - 4 = 36, and then the same two again.
        for (int y = 14; y < 54; y += 10)
            p.rect(12, y, 40 - (y % 20), 3, rgb(50, 40, 30));
    };
    d[{2, 5}] = [](Pen& p) {
        p.fill(rgb(70, 70, 72));
        p.rect(4, 4, 56, 14, rgb(100, 100, 104));
        p.rect(20, 18, 24, 24, rgb(80, 80, 84));
        p.rect(10, 42, 44, 18, rgb(100, 100, 104));
    };
    d[{3, 5}] = [](Pen& p) {
        p.fill(rgb(150, 150, 140));
        p.rect(8, 54, 48, 6, rgb(100, 100, 95));
        p.rect(30, 8, 4, 46, rgb(110, 90, 60));
        const Rgba bottles[3] = {rgb(200, 60, 60), rgb(60, 90, 200), rgb(90, 180, 80)};
        for (int k = 0; k < 3; ++k) {
            p.disc(14 + k * 18, 44, 6, bottles[k]);
            p.rect(12 + k * 18, 32, 4, 8, rgb(220, 220, 230));
        }
    };
    return d;
}

// cellsEqual relies on this too: padding bytes could make two equal colours compare as different.
static_assert(sizeof(Rgba) == 4, "the picture is written as packed RGBA bytes");

// Call this only once the cells are finished, as it passes on the picture as it stands. A false
// result is how main learns that the write failed.
bool writePng(const char* path)
{
    return writeRgbaPng(path, Size, Size, reinterpret_cast<const unsigned char*>(g_image.data()));
}

// Takes cell numbers counted row by row: 84 is column 4, row 5, so its pixels start at (256, 320).
// A cell's rows lie a full atlas row apart in memory, hence one comparison per row. The match is
// exact, alpha included, so a single differing byte makes two cells distinct.
bool cellsEqual(int a, int b)
{
    const int ax = (a % Cells) * Cell, ay = (a / Cells) * Cell, bx = (b % Cells) * Cell, by = (b / Cells) * Cell;
    for (int j = 0; j < Cell; ++j)
        if (std::memcmp(&g_image[std::size_t(ay + j) * Size + std::size_t(ax)],
                        &g_image[std::size_t(by + j) * Size + std::size_t(bx)], Cell * sizeof(Rgba)) != 0)
            return false;
    return true;
}

} // namespace

// Returns 2 for a wrong argument count, 1 when two cells match or the file can't be written, and 0
// on success, so a build step can stop on failure.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: atlasgen <out.png>\n");
        return 2;
    }
    const auto named = designs();
    for (int cy = 0; cy < Cells; ++cy)
        for (int cx = 0; cx < Cells; ++cx) {
            // A new Pen for each cell restarts the generator from that cell's own seed, so adding
            // or changing one design leaves the others pixel for pixel the same.
            Pen p(cx, cy);
            auto it = named.find({cx, cy});
            if (it != named.end())
                it->second(p);
            else
                generic(p, cy * Cells + cx);
        }
    // Each pair is compared once, 256 * 255 / 2 = 32640 at most, and the first match ends the run.
    // This comes before the write, so a picture with twin cells never reaches the output file. It
    // also covers the hand-made designs, which carry no number strip to keep them apart.
    for (int a = 0; a < Cells * Cells; ++a)
        for (int b = a + 1; b < Cells * Cells; ++b)
            if (cellsEqual(a, b)) {
                std::fprintf(stderr, "atlasgen: cells %d and %d look the same\n", a, b);
                return 1;
            }
    if (!writePng(argv[1])) {
        std::fprintf(stderr, "atlasgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
