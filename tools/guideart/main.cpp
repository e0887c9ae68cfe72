// guideart: draws the newbie guide's step pictures into the resource tree,
// deterministically: a slate card with the step's number, a small scene of
// flat cubes showing what to do, and the step's line in each language.
//   guideart <Bin folder> <Latin font> <Chinese font>
#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <algorithm>
#include <string>

using namespace uiart;

namespace {

const Rgba kSlate = hex(0x2B3A4A);
const Rgba kSlateDark = hex(0x1C2733);
const Rgba kEdge = hex(0x4E6A86);
const Rgba kAmber = hex(0xF2B233);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kGrass = hex(0x5DAA3C);
const Rgba kDirt = hex(0x8B5A2B);
const Rgba kBark = hex(0x6B4A2A);
const Rgba kLeaves = hex(0x3F8F2F);
const Rgba kCane = hex(0x9ACD5A);
const Rgba kWater = hex(0x3D7BD9);

constexpr int W = 512, H = 384; // half the guide's 1024 x 768 design size

// A cube seen from the front corner: top face centred at (cx, cy).
void cube(Canvas& c, float cx, float cy, float s, Rgba colour)
{
    const float k = 0.866f * s;
    const Pt t{cx, cy - s}, r{cx + k, cy - s / 2}, m{cx, cy}, l{cx - k, cy - s / 2};
    const Pt lb{cx - k, cy + s / 2}, b{cx, cy + s}, rb{cx + k, cy + s / 2};
    c.polygon({l, m, b, lb}, mix(colour, hex(0x000000), 0.2f));
    c.polygon({m, r, rb, b}, mix(colour, hex(0x000000), 0.38f));
    c.polygon({t, r, m, l}, colour);
}

// The cube at grid (x, y, z) of a small scene whose origin is (ox, oy).
void at(Canvas& c, float ox, float oy, int x, int y, int z, Rgba colour, float s = 22)
{
    const float k = 0.866f * s;
    cube(c, ox + (x - z) * k, oy + (x + z) * s / 2 - y * s, s, colour);
}

void ground(Canvas& c, float ox, float oy)
{
    for (int z = 2; z >= -2; --z)
        for (int x = 2; x >= -2; --x)
            at(c, ox, oy, x, 0, z, (x + z) % 2 ? kGrass : mix(kGrass, kDirt, 0.15f));
}

void card(Canvas& c, Fonts& f, int number, const std::string& line)
{
    c.roundRectGradient(8, 8, W - 8, H - 8, 18, kSlate, kSlateDark);
    c.roundFrame(8, 8, W - 8, H - 8, 18, 3, kEdge);
    c.circle(52, 52, 26, kAmber);
    c.text(f, std::to_string(number), 30, 52, 52, kSlateDark, Align::Centre, true);
    // The card is drawn at well under half its size on a small screen: its
    // line stays large enough there for the dots of its letters, on two rows
    // where one would have to shrink.
    const float room = W - 72, largest = 34, smallest = 26;
    float px = largest;
    while (px > smallest && c.textWidth(f, line, px) > room)
        px -= 1;
    if (c.textWidth(f, line, px) <= room) {
        c.rect(24, H - 82, W - 24, H - 22, hex(0x000000, 0.25f));
        c.text(f, line, px, W / 2.f, H - 52, kWhite, Align::Centre, false);
        return;
    }
    // Two rows, broken at the space nearest the middle (or in the middle).
    const std::size_t middle = line.size() / 2;
    const auto apart = [middle](std::size_t i) { return i > middle ? i - middle : middle - i; };
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == ' ' && (cut == std::string::npos || apart(i) < apart(cut)))
            cut = i;
    std::string first, second;
    if (cut != std::string::npos) {
        first = line.substr(0, cut);
        second = line.substr(cut + 1);
    } else {
        cut = line.size() / 2;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        first = line.substr(0, cut);
        second = line.substr(cut);
    }
    px = largest;
    while (px > 12 && std::max(c.textWidth(f, first, px), c.textWidth(f, second, px)) > room)
        px -= 1;
    c.rect(24, H - 116, W - 24, H - 18, hex(0x000000, 0.25f));
    c.text(f, first, px, W / 2.f, H - 88, kWhite, Align::Centre, false);
    c.text(f, second, px, W / 2.f, H - 46, kWhite, Align::Centre, false);
}

// Step 1: a sapling on the left, an arrow, the tree it grows into on the right.
void treeStep(Canvas& c)
{
    ground(c, 150, 200);
    c.line({150, 150}, {150, 178}, 5, kBark);
    c.circle(150, 146, 11, kLeaves);
    c.polygon({{236, 170}, {276, 170}, {276, 158}, {300, 180}, {276, 202}, {276, 190}, {236, 190}}, kAmber);
    ground(c, 390, 200);
    for (int h = 1; h <= 3; ++h)
        at(c, 390, 200, 0, h, 0, kBark);
    for (int x = -1; x <= 1; ++x)
        for (int z = -1; z <= 1; ++z)
            for (int h = 3; h <= 4; ++h)
                if (!(x == 0 && z == 0 && h == 3))
                    at(c, 390, 200, x, h, z, kLeaves);
}

// Step 2: sugar cane by the water, one, two and three cubes tall.
void caneStep(Canvas& c)
{
    ground(c, 256, 200);
    at(c, 256, 200, -1, 0, 1, kWater);
    at(c, 256, 200, 0, 0, 1, kWater);
    for (int i = 0; i < 3; ++i)
        for (int h = 1; h <= i + 1; ++h)
            at(c, 256, 200, i - 1, h, -1, kCane, 22);
}

} // namespace

int main(int argc, char** argv)
{
    struct Step {
        int number;
        void (*scene)(Canvas&);
        const char* chinese;
        const char* english;
    };
    static const Step steps[] = {
        {1, &treeStep, "种下树苗，等它长成大树", "Plant a sapling and let it grow into a tree"},
        {2, &caneStep, "在水边种甘蔗，看它长高", "Plant sugar cane by water and watch it grow"},
    };
    return runPictureTool("guideart", argc, argv, [](Out& out, Fonts& fonts) {
        for (const Step& s : steps)
            for (const Language& l : kLanguages) {
                Canvas c(W, H);
                card(c, fonts, s.number, l.english ? s.english : s.chinese);
                s.scene(c);
                out.save(c, std::string("media/ui/") + l.folder + "/phoneUI/guide/step" +
                                std::to_string(s.number) + ".png");
            }
    });
}
