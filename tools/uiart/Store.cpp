/*
 * Draws the shop's page backgrounds, recharge cards, buttons, money boxes and purchase popups, and
 * writes them as PNG files for one language. pageFrame supplies the common page, to which
 * drawStore adds card wells or the code field; labelButton and coin are shared by the smaller
 * pictures. Text and numbers that the game fills in are left out, and wells are painted where they
 * go. Everything is saved through one Out, whose failure count decides the result. Positions are
 * pixels on canvases of fixed size, and later shapes cover earlier ones.
 */
#include "uiart/Store.h"

#include "common/Canvas.h"
#include "common/PictureTool.h"

#include <algorithm>
#include <cmath>

namespace uiart {

namespace {

const Rgba kSlate = hex(0x2B3A4A);
const Rgba kSlateDark = hex(0x1C2733);
// The translucent wells below repeat this value as a literal with their own opacities, so a new
// shade has to be changed there as well.
const Rgba kSlateDeep = hex(0x121A22);
const Rgba kSlateEdge = hex(0x4E6A86);
const Rgba kOutline = hex(0x0E151C);
const Rgba kGreen = hex(0x5DAA3C);
const Rgba kAmber = hex(0xF2B233);
const Rgba kAmberDark = hex(0xB9801A);
const Rgba kBlue = hex(0x3C8DDA);
const Rgba kPurple = hex(0x7A5AB8);
const Rgba kRed = hex(0xC8503E);
const Rgba kWhite = hex(0xFFFFFF);
const Rgba kParchment = hex(0xE9DCC6);
const Rgba kBrown = hex(0x7A5A3C);
const Rgba kBrownDark = hex(0x4A3222);

// A labelled button face: raised when normal, darker and lower when pressed.
Canvas labelButton(Fonts& f, int w, int h, const std::string& label, Rgba face, bool pressed, float px)
{
    Canvas c(w, h);
    const float dy = pressed ? 3.0f : 0.0f;
    // The radius is 10 px from a height of 40 upwards and a quarter of the height below that, so a
    // flat button of 30 would get 7.5 instead of nearly half-round ends.
    const float r = std::min(10.0f, h / 4.0f);
    c.roundRect(0, 4, w, h, r, kOutline);
    c.roundRectGradient(0, dy, w, h - 4 + dy, r, pressed ? mix(face, kOutline, 0.25f) : face,
                        mix(face, kOutline, pressed ? 0.45f : 0.25f));
    c.roundFrame(0, dy, w, h - 4 + dy, r, 2, kOutline);
    // An empty label gives a blank face, and px is then not used; the price button below relies on
    // this and passes 0.
    if (!label.empty())
        c.text(f, label, px, w / 2.0f, (h - 4) / 2.0f + dy, kWhite, Align::Centre, true);
    return c;
}

// A gold coin, or a star for points.
void coin(Canvas& c, float cx, float cy, float r, bool star)
{
    if (star) {
        std::vector<Pt> pts;
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart, starting straight up at -90, alternate between r and
            // 0.45 r, which makes a five-pointed star. For r = 19 the inner points lie 8.55 from
            // the centre.
            const float a = -1.5708f + i * 0.6283f, rr = i % 2 ? r * 0.45f : r;
            pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
        }
        c.polygon(pts, kAmber);
        return;
    }
    c.circle(cx, cy, r, kAmberDark);
    // The light disc is 3 px smaller and sits 1 px higher, so the dark rim is 2 px at the top and
    // 4 px at the bottom and looks raised. The radius must be greater than 3.
    c.circle(cx, cy - 1, r - 3, kAmber);
    c.ring(cx, cy - 1, r * 0.55f, 2, kAmberDark);
}

// The frame every page shares: a dark panel with a title, the category band,
// and the rail of tabs at the right edge.
Canvas pageFrame(Fonts& f, const std::string& title, Rgba accent)
{
    Canvas c(1250, 628);
    // Painted before the panel, whose right edge at 1130 covers the rail's first 5 px, so the rail
    // seems to come out from behind it.
    c.roundRect(1125, 140, 1250, 480, 16, hex(0x121A22, 0.85f)); // the tab rail
    c.roundRect(0, 0, 1130, 628, 28, kOutline);
    c.roundRectGradient(4, 4, 1126, 624, 26, kSlate, kSlateDark);
    c.roundFrame(4, 4, 1126, 624, 26, 5, accent);
    c.text(f, title, 36, 34, 40, accent, Align::Left, true);
    c.roundRect(110, 80, 1110, 158, 14, hex(0x121A22, 0.7f)); // under the category bar and the money
    return c;
}

} // namespace

bool drawStore(const std::string& bin, Fonts& f, const std::string& folder, bool english)
{
    Out out{bin, "uiart"};
    const std::string ui = "media/ui/" + folder + "/";
    const std::string dir = ui + "phoneUI/商城/";

    // ---- page backgrounds; the goods pages have ten card wells
    auto goodsPage = [&](const std::string& title, Rgba accent) {
        Canvas c = pageFrame(f, title, accent);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 5; ++col) {
                // Columns are 201.5 px apart, so the wells run from x = 146 to 146 + 4 * 201.5 +
                // 124 = 1076, inside the panel. The rows cover 160 to 378 and 384 to 602, the
                // first one starting just under the category band, which ends at 158.
                const float x0 = 146 + 201.5f * col, y0 = r ? 384.0f : 160.0f;
                c.roundRect(x0, y0, x0 + 124, y0 + 218, 12, hex(0x121A22, 0.55f));
                c.roundFrame(x0, y0, x0 + 124, y0 + 218, 12, 2, mix(accent, kSlateDark, 0.5f));
            }
        return c;
    };
    out.save(goodsPage(english ? "Store" : "商城", kAmber), dir + "商城列表.png");
    out.save(goodsPage(english ? "Points" : "积分商城", kPurple), dir + "商城积分.png");
    out.save(pageFrame(f, english ? "Top up" : "充值", kGreen), dir + "充值背景.png");
    {
        Canvas c = pageFrame(f, english ? "Gift codes" : "兑换礼包", kBlue);
        // A gift box over the code field.
        c.rect(575, 290, 675, 356, kRed);
        c.rect(612, 290, 638, 356, kAmber);
        c.rect(565, 272, 685, 292, mix(kRed, kWhite, 0.15f));
        // The lid has covered the top of the ribbon, so the ribbon is painted again over the lid.
        c.rect(612, 272, 638, 292, kAmber);
        c.roundRect(306, 370, 1006, 445, 10, kWhite);
        c.roundFrame(306, 370, 1006, 445, 10, 4, kBlue);
        out.save(c, dir + "兑换礼包.png");
    }
    Canvas strip(1014, 457);
    strip.roundRect(0, 0, 1014, 457, 18, hex(0x121A22, 0.6f));
    out.save(strip, dir + "方块2.png");

    // ---- recharge cards: a pile of gems that grows with the tier
    for (int i = 1; i <= 6; ++i) {
        Canvas c(292, 331);
        c.roundRect(0, 0, 292, 331, 20, kOutline);
        // The tier also sets the brightness: the upper colour goes from 10% white for card 1 to
        // 60% for card 6.
        c.roundRectGradient(3, 3, 289, 328, 18, mix(kGreen, kWhite, 0.1f * i), mix(kGreen, kOutline, 0.45f));
        c.roundFrame(3, 3, 289, 328, 18, 4, kAmber);
        coin(c, 48, 66, 22, false); // beside the amount
        for (int g = 0; g < i + 1; ++g) {
            // A card has one gem more than its tier, centred on x = 146, half the card's width.
            // Card 1 has gems at 133 and 159, card 6 has seven from 68 to 224. Steps of 26 against
            // a width of 44 make them overlap, and odd ones sit 22 px higher to look like a pile.
            const float gx = 146 + (g - i / 2.0f) * 26, gy = 200 - (g % 2) * 22;
            c.polygon({{gx, gy - 28}, {gx + 22, gy}, {gx, gy + 28}, {gx - 22, gy}}, hex(0x7FE3F0));
            // A lighter facet over the upper right quarter of the gem.
            c.polygon({{gx, gy - 28}, {gx + 22, gy}, {gx, gy}}, hex(0xBDF4FA));
        }
        out.save(c, dir + "按钮背景/" + std::to_string(i) + ".png");
    }

    for (int pressed = 0; pressed < 2; ++pressed) {
        // Used for names that have no digit in the normal state; others below end in 1 instead, so
        // the two schemes must not be mixed up.
        const std::string two = pressed ? "2" : "";
        out.save(labelButton(f, 135, 88, "", kAmberDark, pressed, 0), dir + "按钮背景/购买" + two + ".png");
        out.save(labelButton(f, 86, 49, english ? "Buy" : "购买", kGreen, pressed, 22),
                 dir + "按钮/购买" + two + ".png");
        out.save(labelButton(f, 128, 64, english ? "Earn" : "获取积分", kPurple, pressed, english ? 24 : 22),
                 dir + "积分获取" + (pressed ? "2" : "1") + ".png");
        // Arrows for the pages.
        for (int next = 0; next < 2; ++next) {
            Canvas a(42, 62);
            a.roundRect(0, 0, 42, 62, 8, pressed ? kAmberDark : kSlateEdge);
            a.roundFrame(0, 0, 42, 62, 8, 2, kOutline);
            // The triangle's upright side is at l and its tip at r; swapping the two turns the
            // arrow round.
            const float l = next ? 12.0f : 30.0f, r = next ? 30.0f : 12.0f;
            a.polygon({{l, 14}, {r, 31}, {l, 48}}, kWhite);
            out.save(a, dir + (next ? "按钮/下一页" : "按钮/上一页") + (pressed ? "2" : "1") + ".png");
        }
    }
    // Category buttons (labels are the game's texts) and the tabs; 2 is lit.
    for (int lit = 0; lit < 2; ++lit) {
        Canvas c(139, 65);
        c.roundRect(0, 0, 139, 65, 12, kOutline);
        c.roundRectGradient(2, 2, 137, 63, 11, lit ? kAmber : kSlateEdge, lit ? kAmberDark : kSlate);
        out.save(c, dir + "按钮/小标题" + (lit ? "2" : "1") + ".png");
        // Two full names are kept because the tabs differ: the unlit one is 充值1 but plain 商城 and
        // 兑换. The tabs are drawn with `pressed` false, so a lit tab changes colour without
        // sinking.
        const struct {
            const char *cn, *en, *file1, *file2;
        } tabs[] = {{"充值", "Top up", "充值1", "充值2"}, {"商城", "Store", "商城", "商城2"}, {"兑换", "Codes", "兑换", "兑换2"}};
        for (const auto& t : tabs)
            out.save(labelButton(f, 113, 63, english ? t.en : t.cn, lit ? kAmberDark : kSlateEdge, false,
                                 english ? 22 : 26),
                     dir + "按钮/" + (lit ? t.file2 : t.file1) + ".png");
    }
    // Money boxes: the number is the game's text at their right part.
    for (int star = 0; star < 2; ++star) {
        Canvas c(160, 56);
        c.roundRect(0, 0, 160, 56, 14, kSlateDeep);
        c.roundFrame(0, 0, 160, 56, 14, 3, star ? kPurple : kAmberDark);
        // The sign takes up x = 17 to 55, which leaves the rest of the box for the number. Note
        // the names: 金币框.png is the box with the star, and the popup 金币背景.png is likewise the
        // points one.
        coin(c, 36, 28, 19, star);
        out.save(c, dir + (star ? "金币框.png" : "钱数.png"));
    }
    Canvas well(79, 79);
    well.roundRect(2, 2, 77, 77, 8, hex(0x121A22, 0.9f));
    well.roundFrame(2, 2, 77, 77, 8, 2, kSlateEdge);
    out.save(well, dir + "BagItemBG.png");
    Canvas select(79, 79);
    select.roundFrame(1, 1, 78, 78, 8, 5, kAmber);
    // Goes directly into the language folder, not in with the store's pictures. The middle is left
    // clear, so a cell under it stays visible.
    out.save(select, ui + "Selkuan.png");

    // ---- the purchase popup, 452 x 397, one tint per page
    const std::string buy = dir + "道具购买/";
    const struct {
        const char* file;
        Rgba band;
        const char *cn, *en;
    } popups[] = {{"背景.png", kAmberDark, "购买道具", "Buy"},
                  {"金币背景.png", kPurple, "积分兑换", "Points"},
                  {"功勋背景.png", kRed, "家族商会", "Family store"}};
    for (const auto& p : popups) {
        Canvas c(452, 397);
        c.roundRect(0, 0, 452, 397, 24, kParchment);
        c.roundRect(0, 0, 452, 62, 24, p.band);
        // Fills the band's lower corners, which with a radius of 24 begin to curve at y = 38, so
        // that it meets the parchment in a straight line.
        c.rect(0, 36, 452, 62, p.band);
        c.roundFrame(0, 0, 452, 397, 24, 6, kBrown);
        c.text(f, english ? p.en : p.cn, 30, 226, 32, kWhite, Align::Centre, true);
        c.roundRect(198, 128, 262, 176, 8, kBrownDark); // under the quantity
        c.roundRect(205, 214, 330, 256, 8, kBrownDark); // under the total
        out.save(c, buy + p.file);
    }
    for (int pressed = 0; pressed < 2; ++pressed) {
        const std::string n = pressed ? "2.png" : "1.png";
        out.save(labelButton(f, 110, 60, english ? "OK" : "确定", kGreen, pressed, 26), buy + "确定" + n);
        out.save(labelButton(f, 110, 60, english ? "Cancel" : "取消", kRed, pressed, english ? 22 : 26),
                 buy + "取消" + n);
        for (int plus = 0; plus < 2; ++plus) {
            Canvas c(48, 48);
            // The outline disc lies 1 px lower than the face, which makes its edge thicker at the
            // bottom. The bars are centred on the face, at y = 23, not on the picture's middle.
            c.circle(24, 24, 22, kOutline);
            c.circle(24, 23, 20, pressed ? kAmberDark : kAmber);
            c.line({13, 23}, {35, 23}, 6, kWhite);
            // The minus bar is common to both signs; the plus adds the upright one.
            if (plus)
                c.line({24, 12}, {24, 34}, 6, kWhite);
            out.save(c, buy + (plus ? "加" : "减") + (pressed ? "2.png" : ".png"));
        }
    }
    return out.failures == 0;
}

} // namespace uiart
