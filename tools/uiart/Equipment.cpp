/*
 * Draws the equipment page's character figures, the armour laid over them, the cell frame and the
 * pale body-part placeholders, and saves them for one language folder. The figure and the armour
 * pieces use one canvas size and one coordinate system, so a piece lands on the right body part
 * when both pictures are stretched to the same rectangle. Moving a body part in figure therefore
 * means moving the matching armour too. drawEquipment writes the phone page's set first, then
 * repeats the frame, the placeholders and one figure for the desktop window.
 */
#include "uiart/Equipment.h"

#include "common/PictureTool.h"
#include "uiart/Canvas.h"

namespace uiart {

namespace {

// The figure's picture size; the page stretches it over its figure rectangle.
constexpr int kW = 180;
// The armour pictures use this size as well; a piece drawn on another canvas size would be
// stretched differently and slip off the body.
constexpr int kH = 370;

const Rgba kOutline = hex(0x0E151C);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kIron = hex(0xC8CDD6);
const Rgba kIronDark = hex(0x8A93A3);
const Rgba kPale = hex(0xB8C4D0, 0.7f);

// A standing figure facing the viewer; the worn pictures follow its proportions.
Canvas figure(Rgba shirt, Rgba trousers, Rgba hair, bool longHair)
{
    const Rgba skin = hex(0xE6BE96);
    Canvas c(kW, kH);
    if (longHair)
        c.roundRect(58, 18, 122, 110, 14, hair);
    c.roundRect(62, 20, 118, 76, 10, skin); // head
    c.roundRect(60, 16, 120, 34, 8, hair);
    c.circle(78, 50, 4, kOutline);
    c.circle(102, 50, 4, kOutline);
    c.rect(82, 76, 98, 86, skin); // neck
    c.roundRect(48, 86, 132, 196, 10, shirt); // body
    c.roundRect(28, 90, 48, 190, 8, shirt);   // arms
    c.roundRect(132, 90, 152, 190, 8, shirt);
    c.roundRect(28, 190, 48, 214, 6, skin); // hands
    c.roundRect(132, 190, 152, 214, 6, skin);
    c.roundRect(52, 196, 88, 330, 6, trousers); // legs
    c.roundRect(92, 196, 128, 330, 6, trousers);
    c.roundRect(50, 330, 88, 352, 6, hex(0x3A2A1E)); // shoes
    c.roundRect(92, 330, 130, 352, 6, hex(0x3A2A1E));
    return c;
}

// The worn pictures: only the piece is drawn, the rest stays clear.
Canvas helmet()
{
    Canvas c(kW, kH);
    c.roundRect(56, 10, 124, 44, 12, kIron);
    // The cheek pieces leave x = 66 to 114 open and the cap ends at y = 44, so the eyes at y = 50
    // stay visible.
    c.rect(56, 38, 66, 72, kIron);
    c.rect(114, 38, 124, 72, kIron);
    c.roundFrame(56, 10, 124, 44, 12, 3, kIronDark);
    return c;
}

Canvas chestPlate()
{
    Canvas c(kW, kH);
    // Slightly larger than the body, which spans 48 to 132 by 86 to 196, so that no shirt shows
    // around the plate's straight edges.
    c.roundRect(44, 84, 136, 200, 12, kIron);
    c.roundRect(24, 86, 50, 130, 8, kIron);
    c.roundRect(130, 86, 156, 130, 8, kIron);
    c.line({90, 92}, {90, 192}, 4, kIronDark);
    // Drawn after the shoulder pieces, which overlap the plate by 6 pixels, so the plate's outline
    // stays unbroken.
    c.roundFrame(44, 84, 136, 200, 12, 3, kIronDark);
    return c;
}

Canvas legGuards()
{
    Canvas c(kW, kH);
    // The two guards meet at x = 90 and close the 4 pixel gap between the legs; the dark line then
    // marks the seam.
    c.roundRect(48, 194, 90, 320, 8, kIron);
    c.roundRect(90, 194, 132, 320, 8, kIron);
    c.line({90, 200}, {90, 316}, 4, kIronDark);
    return c;
}

Canvas boots()
{
    Canvas c(kW, kH);
    // The boots start at y = 306 and the leg guards end at 320, so the two overlap and no trouser
    // shows between them when both are worn.
    c.roundRect(46, 306, 90, 356, 8, kIron);
    c.roundRect(90, 306, 134, 356, 8, kIron);
    c.roundFrame(46, 306, 90, 356, 8, 3, kIronDark);
    c.roundFrame(90, 306, 134, 356, 8, 3, kIronDark);
    return c;
}

// Placeholders: a pale outline of the body part in an empty cell.
Canvas placeholder(int part)
{
    Canvas c(64, 64);
    // The numbers follow the order of `names` in drawEquipment: head, top, trousers, boots. Any
    // other value gives the question mark, which is how index 4 gets its picture.
    switch (part) {
    case 0:
        c.roundFrame(14, 12, 50, 40, 10, 4, kPale);
        c.rect(14, 36, 20, 52, kPale);
        c.rect(44, 36, 50, 52, kPale);
        break;
    case 1:
        c.polygon({{12, 16}, {24, 10}, {40, 10}, {52, 16}, {48, 28}, {44, 26}, {44, 54}, {20, 54}, {20, 26}, {16, 28}},
                  kPale);
        break;
    case 2:
        c.polygon({{18, 10}, {46, 10}, {48, 54}, {36, 54}, {32, 24}, {28, 54}, {16, 54}}, kPale);
        break;
    case 3:
        c.polygon({{14, 12}, {28, 12}, {28, 40}, {52, 44}, {52, 54}, {14, 54}}, kPale);
        break;
    default:
        c.ring(32, 26, 12, 5, kPale);
        c.rect(29, 36, 35, 44, kPale);
        c.circle(32, 52, 4, kPale);
        break;
    }
    return c;
}

} // namespace

bool drawEquipment(const std::string& bin, const std::string& folder)
{
    const std::string dir = "media/ui/" + folder + "/phoneUI/Knapsack/";
    bool ok = true;
    ok &= save(figure(hex(0x3C78C8), hex(0x33384A), hex(0x2A1E14), false), bin, dir + "装备预览/人物男.png");
    ok &= save(figure(hex(0xC8467A), hex(0x4A3A5A), hex(0x5A2A14), true), bin, dir + "装备预览/人物女.png");
    ok &= save(helmet(), bin, dir + "装备预览/铁头盔.png");
    ok &= save(chestPlate(), bin, dir + "装备预览/铁胸甲.png");
    ok &= save(legGuards(), bin, dir + "装备预览/铁护腿.png");
    ok &= save(boots(), bin, dir + "装备预览/铁靴子.png");

    Canvas frame(80, 80);
    frame.roundRect(2, 2, 78, 78, 10, hex(0x121A22, 0.9f));
    frame.roundFrame(2, 2, 78, 78, 10, 3, kSlateEdge);
    ok &= save(frame, bin, dir + "装备外框.png");
    // The position is the part number passed to placeholder, so names and cases must be reordered
    // together. The desktop loop below uses the same array.
    const char* names[5] = {"头盔.png", "上衣.png", "裤子.png", "靴子.png", "问号.png"};
    for (int i = 0; i < 5; ++i)
        ok &= save(placeholder(i), bin, dir + names[i]);
    // The desktop equipment window shows the same frame, placeholders and figure.
    const std::string desk = "media/ui/" + folder + "/playerAttributes/";
    // The same three colours and short hair as the phone's first figure, written out again: a
    // change to one call has to be made in the other to keep the two alike.
    ok &= save(figure(hex(0x3C78C8), hex(0x33384A), hex(0x2A1E14), false), bin, desk + "装备预览/人物.png");
    ok &= save(frame, bin, desk + "装备外框.png");
    for (int i = 0; i < 5; ++i)
        ok &= save(placeholder(i), bin, desk + names[i]);
    return ok;
}

} // namespace uiart
