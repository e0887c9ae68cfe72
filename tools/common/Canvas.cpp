/*
 * Rasterises flat shapes and text into a buffer of float pixels and hands the result to the PNG
 * and JPEG writers. Each shape passes paint two functions, one giving a pixel's coverage from 0 to
 * 1 and one its colour; paint walks the clipped bounding box and blend composites the covered
 * pixels. Text takes FreeType glyph bitmaps through the same blend. Pixels stay premultiplied
 * until rgba() divides the alpha out, and shapes drawn later lie over earlier ones, so call order
 * matters.
 */
#include "common/Canvas.h"

#include "common/JpegWriter.h"
#include "common/PngWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

namespace uiart {

namespace {

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Signed distance from a point to the edge of a rounded box, negative inside. The box is shrunk by
// r to a core and r is taken off again at the end, which rounds the corners. For a box 0..10 with
// r = 2 the core's half size is 3, so (10, 5) gives qx = 2, qy = -3 and 2 - 2 = 0: on the edge.
float roundBoxDistance(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float bx = (x1 - x0) * 0.5f - r, by = (y1 - y0) * 0.5f - r;
    const float qx = std::fabs(x - cx) - bx, qy = std::fabs(y - cy) - by;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

bool insidePolygon(const std::vector<Pt>& p, float x, float y)
{
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // Even-odd rule: each edge crossed to the right of the point flips the answer. An edge
        // counts only when its ends lie on opposite sides of y, so horizontal edges drop out
        // before the division by their zero height.
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

// Next code point of UTF-8 text (malformed bytes are skipped).
bool nextCodePoint(const std::string& s, std::size_t& i, std::uint32_t& cp)
{
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence that the end of the text cuts short is skipped byte by byte. A single-byte
        // character needs nothing after it, hence the one extra position allowed for it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. E4 B8 8A gives 4, then 0x138, then 0x4E0A.
        cp = extra == 0 ? c : (c & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        i += static_cast<std::size_t>(extra) + 1;
        return true;
    }
    return false;
}

} // namespace

Rgba hex(std::uint32_t rgb, float alpha)
{
    return Rgba{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

// Works on straight, not premultiplied, colours and does not clamp t; the gradients clamp it
// before calling.
Rgba mix(Rgba a, Rgba b, float t)
{
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Fonts::Fonts(const std::string& latin, const std::string& cjk)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return;
    library_ = lib;
    FT_Face a = nullptr, b = nullptr;
    if (FT_New_Face(lib, latin.c_str(), 0, &a) == 0)
        latin_ = a;
    if (FT_New_Face(lib, cjk.c_str(), 0, &b) == 0)
        cjk_ = b;
    // Both faces are required, because runText sets the size on both before it knows which one a
    // character needs.
    ok_ = latin_ && cjk_;
}

Fonts::~Fonts()
{
    // Faces go before the library, since FT_Done_FreeType also destroys the faces still open and
    // their handles would then be stale. The null checks cover a constructor that stopped partway.
    if (latin_)
        FT_Done_Face(static_cast<FT_Face>(latin_));
    if (cjk_)
        FT_Done_Face(static_cast<FT_Face>(cjk_));
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Canvas::Canvas(int width, int height, Rgba background) : w_(width), h_(height), px_(std::size_t(width) * height)
{
    fill(background);
}

void Canvas::fill(Rgba c)
{
    const Rgba pre{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    std::fill(px_.begin(), px_.end(), pre);
}

void Canvas::set(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_)
        return;
    px_[std::size_t(y) * w_ + x] = Rgba{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

void Canvas::blend(int x, int y, Rgba c, float coverage)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_)
        return;
    const float a = clamp01(c.a * coverage);
    if (a <= 0.0f)
        return;
    // Source-over on premultiplied values. White at coverage 0.5 on a transparent pixel stores 0.5
    // in all four channels, which rgba() turns back into pure white at half opacity.
    Rgba& d = px_[std::size_t(y) * w_ + x];
    d.r = c.r * a + d.r * (1.0f - a);
    d.g = c.g * a + d.g * (1.0f - a);
    d.b = c.b * a + d.b * (1.0f - a);
    d.a = a + d.a * (1.0f - a);
}

template <class Coverage, class Colour>
void Canvas::paint(float x0, float y0, float x1, float y1, Coverage cover, Colour colour)
{
    // The box is widened by a pixel on every side so that soft edges are not cut off, then clipped
    // to the canvas; shapes may therefore lie partly or wholly outside it.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(w_, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(h_, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Coverage and colour are judged at the pixel's centre, which is why the shapes'
            // formulas work with offsets of 0.5.
            const float cx = x + 0.5f, cy = y + 0.5f;
            const float k = cover(cx, cy);
            if (k > 0.0f)
                blend(x, y, colour(cx, cy), k);
        }
}

void Canvas::verticalGradient(float y0, float y1, Rgba top, Rgba bottom)
{
    // The half-open range gives a pixel centre lying on a shared border to just one of two stacked
    // gradients, so it is not blended twice. The divisor of at least 1 keeps an empty range from
    // dividing by zero.
    paint(
        0, y0, static_cast<float>(w_), y1, [&](float, float y) { return (y >= y0 && y < y1) ? 1.0f : 0.0f; },
        [&](float, float y) { return mix(top, bottom, clamp01((y - y0) / std::max(1.0f, y1 - y0))); });
}

void Canvas::rect(float x0, float y0, float x1, float y1, Rgba c)
{
    paint(
        x0, y0, x1, y1,
        [&](float x, float y) {
            // Overlap of the pixel with the rectangle along one axis. With x0 = 10.25 the pixel
            // centred on 10.5 gets 11 - 10.25 = 0.75.
            const float kx = clamp01(std::min(x + 0.5f - x0, x1 - (x - 0.5f)));
            const float ky = clamp01(std::min(y + 0.5f - y0, y1 - (y - 0.5f)));
            return kx * ky;
        },
        [&](float, float) { return c; });
}

void Canvas::roundRect(float x0, float y0, float x1, float y1, float radius, Rgba c)
{
    roundRectGradient(x0, y0, x1, y1, radius, c, c);
}

void Canvas::roundRectGradient(float x0, float y0, float x1, float y1, float radius, Rgba top, Rgba bottom)
{
    // A radius above half the shorter side would turn the core in roundBoxDistance inside out, so
    // it is capped there; a huge radius gives a pill shape.
    const float r = std::min(radius, std::min(x1 - x0, y1 - y0) * 0.5f);
    paint(
        x0, y0, x1, y1,
        [&](float x, float y) { return clamp01(0.5f - roundBoxDistance(x, y, x0, y0, x1, y1, r)); },
        [&](float, float y) { return mix(top, bottom, clamp01((y - y0) / std::max(1.0f, y1 - y0))); });
}

void Canvas::roundFrame(float x0, float y0, float x1, float y1, float radius, float thickness, Rgba c)
{
    const float r = std::min(radius, std::min(x1 - x0, y1 - y0) * 0.5f);
    paint(
        x0, y0, x1, y1,
        [&](float x, float y) {
            const float d = roundBoxDistance(x, y, x0, y0, x1, y1, r);
            // The first factor fades out across the outer edge, the second across a line
            // `thickness` further in. For thickness 3, d = -1 gives 1, d = -3 gives 0.5 and d =
            // -3.5 gives 0.
            return clamp01(0.5f - d) * clamp01(0.5f + d + thickness);
        },
        [&](float, float) { return c; });
}

void Canvas::circle(float cx, float cy, float r, Rgba c)
{
    paint(
        cx - r, cy - r, cx + r, cy + r,
        [&](float x, float y) { return clamp01(0.5f - (std::hypot(x - cx, y - cy) - r)); },
        [&](float, float) { return c; });
}

void Canvas::ring(float cx, float cy, float r, float thickness, Rgba c)
{
    paint(
        cx - r, cy - r, cx + r, cy + r,
        [&](float x, float y) {
            const float d = std::hypot(x - cx, y - cy) - r;
            return clamp01(0.5f - d) * clamp01(0.5f + d + thickness);
        },
        [&](float, float) { return c; });
}

void Canvas::arc(float cx, float cy, float r, float thickness, float halfAngle, Rgba c)
{
    paint(
        cx - r, cy - r, cx + r, cy + r,
        [&](float x, float y) {
            // atan2 is symmetric about +x, so one comparison trims both ends; pi/2 keeps the right
            // half. This cut is hard, unlike the inner and outer edges.
            if (std::fabs(std::atan2(y - cy, x - cx)) > halfAngle)
                return 0.0f;
            const float d = std::hypot(x - cx, y - cy) - r;
            return clamp01(0.5f - d) * clamp01(0.5f + d + thickness);
        },
        [&](float, float) { return c; });
}

void Canvas::polygon(const std::vector<Pt>& points, Rgba c)
{
    if (points.size() < 3)
        return;
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Pt& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // 4 x 4 samples a pixel smooth the slanted edges.
    paint(
        x0, y0, x1, y1,
        [&](float x, float y) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += insidePolygon(points, x - 0.5f + (sx + 0.5f) / 4, y - 0.5f + (sy + 0.5f) / 4);
            return hits / 16.0f;
        },
        [&](float, float) { return c; });
}

void Canvas::line(Pt a, Pt b, float thickness, Rgba c)
{
    const float half = thickness * 0.5f;
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The floor keeps t finite when both ends coincide; the line then becomes a round dot.
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    paint(
        std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half, std::max(a.y, b.y) + half,
        [&](float x, float y) {
            // Clamping t to the segment makes pixels beyond an end measure their distance to that
            // end point, which forms the round caps.
            const float t = clamp01(((x - a.x) * dx + (y - a.y) * dy) / len2);
            const float d = std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)) - half;
            return clamp01(0.5f - d);
        },
        [&](float, float) { return c; });
}

// Measures and draws with the same steps, so the width text() aligns by matches what is drawn.
// Returns the pen's total advance, or 0 when the fonts are not ok.
float Canvas::runText(Fonts& fonts, const std::string& utf8, float px, bool bold, float penX, float baseline,
                      Rgba c, bool draw)
{
    if (!fonts.ok())
        return 0;
    auto* latin = static_cast<FT_Face>(fonts.latin_);
    auto* cjk = static_cast<FT_Face>(fonts.cjk_);
    const FT_UInt size = static_cast<FT_UInt>(std::lround(px));
    // Set on every call because the faces are shared and keep the size of the last text.
    FT_Set_Pixel_Sizes(latin, 0, size);
    FT_Set_Pixel_Sizes(cjk, 0, size);
    const float start = penX;
    std::size_t i = 0;
    std::uint32_t cp = 0;
    while (nextCodePoint(utf8, i, cp)) {
        // Glyph index 0 means the Latin face lacks the character.
        FT_Face face = FT_Get_Char_Index(latin, cp) != 0 ? latin : cjk;
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0)
            continue;
        // Has to come before rendering, as it thickens the outline, and runs when measuring too
        // because it also widens the advance.
        if (bold)
            FT_GlyphSlot_Embolden(face->glyph);
        if (draw && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            const int left = static_cast<int>(std::lround(penX)) + face->glyph->bitmap_left;
            const int top = static_cast<int>(std::lround(baseline)) - face->glyph->bitmap_top;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    const unsigned char v = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
                    if (v)
                        blend(left + static_cast<int>(col), top + static_cast<int>(row), c, v / 255.0f);
                }
        }
        // Advances are in 64ths of a pixel: 640 moves the pen by 10. penX stays fractional and is
        // rounded only to place a bitmap, so rounding errors do not add up.
        penX += face->glyph->advance.x / 64.0f;
    }
    return penX - start;
}

float Canvas::textWidth(Fonts& fonts, const std::string& utf8, float px, bool bold)
{
    return runText(fonts, utf8, px, bold, 0, 0, Rgba{}, false);
}

void Canvas::text(Fonts& fonts, const std::string& utf8, float px, float x, float cy, Rgba c, Align align,
                  bool bold)
{
    const float w = textWidth(fonts, utf8, px, bold);
    const float left = align == Align::Left ? x : align == Align::Centre ? x - w * 0.5f : x - w;
    // Cap height of Latin and the body of Chinese glyphs sit near 0.72 px above
    // the baseline: centring on that half looks centred for both.
    const float baseline = cy + px * 0.36f;
    runText(fonts, utf8, px, bold, left, baseline, c, true);
}

std::vector<unsigned char> Canvas::rgba() const
{
    std::vector<unsigned char> out(px_.size() * 4);
    for (std::size_t i = 0; i < px_.size(); ++i) {
        const Rgba& p = px_[i];
        const float a = p.a;
        const auto to8 = [](float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0f)); };
        // Undoes the premultiplication; a fully transparent pixel has no colour to recover and
        // becomes zero instead of dividing by zero.
        out[i * 4 + 0] = to8(a > 0 ? p.r / a : 0);
        out[i * 4 + 1] = to8(a > 0 ? p.g / a : 0);
        out[i * 4 + 2] = to8(a > 0 ? p.b / a : 0);
        out[i * 4 + 3] = to8(a);
    }
    return out;
}

bool Canvas::writePng(const std::string& path) const
{
    const std::vector<unsigned char> data = rgba();
    return writeRgbaPng(path.c_str(), w_, h_, data.data());
}

bool Canvas::writeJpeg(const std::string& path) const
{
    const std::vector<unsigned char> data = rgba();
    return writeRgbaJpeg(path.c_str(), w_, h_, data.data());
}

} // namespace uiart
