/*
 * Paints the bag, crafting and equipment pages with their cells, selection frames, masks and page
 * buttons, and saves them in the Knapsack folder of one language. Only the page buttons carry
 * words, so the fonts and the language flag matter for them alone. Cells and the frames or masks
 * laid on them are separate pictures whose sizes have to agree.
 */
#include "uiart/Inventory.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

namespace uiart {

namespace {

const Rgba kSlate = hex(0x2B3A4A, 0.94f);
const Rgba kSlateDark = hex(0x1C2733);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kAmber = hex(0xF2B233);
const Rgba kGreenLight = hex(0x8FD16A);
const Rgba kWhite = hex(0xFFFFFF);

// A page: a slate panel with a lighter rim, stretched over the frame.
Canvas page(int w, int h, Rgba fill)
{
    Canvas c(w, h);
    c.roundRect(0, 0, float(w), float(h), 18, fill);
    c.roundFrame(0, 0, float(w), float(h), 18, 4, kSlateEdge);
    // The dark line overlaps the lighter rim, so it has to be painted second to show.
    c.roundFrame(2, 2, float(w - 2), float(h - 2), 16, 2, kOutline);
    return c;
}

// A page button: a rounded tab with its word; the pressed look is lighter.
Canvas tab(Fonts& fonts, const std::string& word, bool pressed)
{
    // Size and word are fixed here, with no shrinking as in the family buttons: a longer word at
    // size 30 could leave the 120-pixel tab.
    Canvas c(120, 90);
    c.roundRectGradient(2, 2, 118, 88, 12, pressed ? hex(0x5E7FA0) : hex(0x3E5570), hex(0x24323F));
    c.roundFrame(2, 2, 118, 88, 12, 3, pressed ? kAmber : kSlateEdge);
    c.text(fonts, word, 30, 60, 45, kWhite);
    return c;
}

} // namespace

bool drawInventory(const std::string& bin, const std::string& folder, Fonts& fonts, bool english)
{
    const std::string dir = "media/ui/" + folder + "/phoneUI/Knapsack/";
    bool ok = true;

    // The three pages differ only in their fill, so one helper keeps their frames identical.
    ok &= save(page(1280, 720, kSlate), bin, dir + "KnapsackBG.png");
    ok &= save(page(1280, 720, hex(0x2E3B33, 0.94f)), bin, dir + "ComposeBG.png");
    ok &= save(page(1280, 720, hex(0x3A3346, 0.94f)), bin, dir + "装备.png");
    Canvas preview(520, 440);
    preview.roundRect(0, 0, 520, 440, 12, hex(0x121A22, 0.8f));
    preview.roundFrame(0, 0, 520, 440, 12, 3, kSlateEdge);
    ok &= save(preview, bin, dir + "KnapsackPreViewBG.png");

    // A cell: a dark well with a light rim; the frames sit on its inner part.
    Canvas cell(76, 76);
    cell.roundRect(2, 2, 74, 74, 8, hex(0x121A22, 0.9f));
    cell.roundFrame(2, 2, 74, 74, 8, 2, kSlateEdge);
    ok &= save(cell, bin, dir + "BagItemBG.png");
    // Frames and masks are 64 pixels against the cell's 76, which leaves 6 at each side when
    // centred.
    Canvas select(64, 64);
    select.roundFrame(1, 1, 63, 63, 7, 5, kAmber);
    ok &= save(select, bin, dir + "Selkuan.png");
    Canvas single(64, 64);
    single.roundFrame(1, 1, 63, 63, 7, 5, kGreenLight);
    // The dot covers 48 to 60 across and 4 to 16 down, which sets this frame apart by more than
    // its colour.
    single.circle(54, 10, 6, kGreenLight);
    ok &= save(single, bin, dir + "Selkuan2.png");
    Canvas mask(64, 64);
    mask.rect(0, 0, 64, 64, hex(0x000000, 0.55f));
    ok &= save(mask, bin, dir + "zhezhao.png");
    Canvas mask2(64, 64);
    mask2.rect(0, 0, 64, 64, hex(0x6E1E1E, 0.45f));
    ok &= save(mask2, bin, dir + "zhezhao2.png");
    Canvas bar(13, 66);
    // Same picture size and dark track as the durability marks in drawHud; move them together or
    // the track and the marks no longer line up.
    bar.rect(3, 4, 9, 62, hex(0x000000, 0.5f));
    ok &= save(bar, bin, dir + "耐久度/耐久度.png");

    // The page buttons of the layout table: close, bag, crafting, equipment.
    Canvas close(64, 64);
    // Both looks use one canvas. The shapes keep their places, so the second pass paints over
    // those of the first.
    for (int pressed = 0; pressed < 2; ++pressed) {
        close.fill(hex(0x000000, 0.0f));
        close.circle(32, 32, 29, pressed ? hex(0xE36A58) : hex(0xC0483A));
        close.ring(32, 32, 29, 3, kOutline);
        close.line({20, 20}, {44, 44}, 6, kWhite);
        close.line({44, 20}, {20, 44}, 6, kWhite);
        ok &= save(close, bin, dir + (pressed ? "页签/关闭2.png" : "页签/关闭.png"));
    }
    // The Chinese word is also the file name in both languages: the pressed English bag button
    // reads "Bag" but is saved as "背包2.png".
    const char* words[3][2] = {{"背包", "Bag"}, {"合成", "Craft"}, {"装备", "Gear"}};
    for (const auto& w : words)
        for (int pressed = 0; pressed < 2; ++pressed)
            ok &= save(tab(fonts, english ? w[1] : w[0], pressed != 0), bin,
                       dir + "页签/" + w[0] + (pressed ? "2" : "") + ".png");
    return ok;
}

} // namespace uiart
