// A small software canvas for the interface pictures: anti-aliased flat
// shapes (rectangles with round corners, circles, polygons), vertical
// gradients and text in the game's fonts, composited over what is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uiart {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with an opacity.
Rgba hex(std::uint32_t rgb, float alpha = 1.0f);
Rgba mix(Rgba a, Rgba b, float t);

struct Pt {
    float x, y;
};

// The two faces every label is drawn with: Latin letters and digits from the
// first, everything else (Chinese) from the second.
class Fonts {
public:
    Fonts(const std::string& latin, const std::string& cjk);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    bool ok() const { return ok_; }

private:
    friend class Canvas;
    void* library_ = nullptr;
    void* latin_ = nullptr;
    void* cjk_ = nullptr;
    bool ok_ = false;
};

enum class Align { Left, Centre, Right };

class Canvas {
public:
    Canvas(int width, int height, Rgba background = {});

    int width() const { return w_; }
    int height() const { return h_; }

    void fill(Rgba c);
    // Sets one pixel to the colour, replacing what is there.
    void set(int x, int y, Rgba c);
    // Top colour to bottom colour over y0 .. y1 (the whole width).
    void verticalGradient(float y0, float y1, Rgba top, Rgba bottom);
    void rect(float x0, float y0, float x1, float y1, Rgba c);
    void roundRect(float x0, float y0, float x1, float y1, float radius, Rgba c);
    // A rounded rectangle filled top to bottom with a gradient.
    void roundRectGradient(float x0, float y0, float x1, float y1, float radius, Rgba top, Rgba bottom);
    // A border of `thickness` inside the rectangle's edge.
    void roundFrame(float x0, float y0, float x1, float y1, float radius, float thickness, Rgba c);
    void circle(float cx, float cy, float r, Rgba c);
    void ring(float cx, float cy, float r, float thickness, Rgba c);
    // The part of a ring within `halfAngle` radians of the +x direction.
    void arc(float cx, float cy, float r, float thickness, float halfAngle, Rgba c);
    void polygon(const std::vector<Pt>& points, Rgba c);
    // A thick line with round ends.
    void line(Pt a, Pt b, float thickness, Rgba c);

    // Text of `px` pixels, vertically centred on cy and aligned on x.
    void text(Fonts& fonts, const std::string& utf8, float px, float x, float cy, Rgba c,
              Align align = Align::Centre, bool bold = false);
    float textWidth(Fonts& fonts, const std::string& utf8, float px, bool bold = false);

    // 8-bit RGBA, rows top to bottom, straight alpha.
    std::vector<unsigned char> rgba() const;
    bool writePng(const std::string& path) const;
    bool writeJpeg(const std::string& path) const;

private:
    template <class Coverage, class Colour>
    void paint(float x0, float y0, float x1, float y1, Coverage cover, Colour colour);
    void blend(int x, int y, Rgba c, float coverage);
    float runText(Fonts& fonts, const std::string& utf8, float px, bool bold, float penX, float baseline, Rgba c,
                  bool draw);

    int w_, h_;
    std::vector<Rgba> px_; // premultiplied
};

} // namespace uiart
