// The game's GUI font: an Irrlicht font that renders glyphs with FreeType from
// the TrueType file in the resource tree. Irrlicht has no TrueType font of its
// own, and every text of the game (GUI, edit boxes, 3-D name plates) is drawn
// with this one. Glyphs are rendered on first use into driver textures.
//
// The game font (Droid Sans Fallback) has CJK glyphs but no Latin letters or
// digits, so characters it lacks come from a second face, DejaVu Sans, also
// in the resource tree. Glyph indices run over both faces: 1..N are the game
// font's, N+1..N+M the Latin face's.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
class CGUIFreetypeFont;
class CGUITTFace;

// One glyph of one font size, by glyph index.
struct CGUITTGlyph {
    bool cached = false; // rendered into a texture
    int size = 0;
    int top = 0;
    int left = 0;
    int advance = 0; // the face's pen advance in pixels
    int imgw = 0;
    int imgh = 0;
    int texw = 0;
    int texh = 0;
    irr::video::ITexture* texture = nullptr;

    // Renders the glyph; leaves it uncached (retried on next use) on failure.
    void cache(unsigned index, CGUIFreetypeFont& font);

private:
    bool renderFrom(FT_FaceRec_* face, unsigned localIndex, unsigned index, CGUIFreetypeFont& font);
};

// What the font asked of FreeType and of its caches; read by tests and the
// benchmark to show that cached text never reaches FreeType.
struct FontStats {
    std::uint64_t freetypeCalls = 0;
    std::uint64_t glyphsRendered = 0;
    std::uint64_t glyphFailures = 0;
    std::uint64_t glyphHits = 0;
};

class CGUIFreetypeFont : public irr::gui::IGUIFont {
public:
    // `fallback` (may be null) draws the text when the font has no face.
    CGUIFreetypeFont(irr::video::IVideoDriver* driver, irr::gui::IGUIFont* fallback);
    ~CGUIFreetypeFont() override;

    bool attach(CGUITTFace* face, int size);
    // The face is going away: keep what was rendered, render nothing new.
    void detachFace(const CGUITTFace* face);

    unsigned getGlyphByChar(wchar_t c) const;

    void draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position, irr::video::SColor color,
              bool hcenter = false, bool vcenter = false,
              const irr::core::rect<irr::s32>* clip = nullptr) override;
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override;
    irr::s32 getCharacterFromPos(const wchar_t* text, irr::s32 pixel_x) const override;
    irr::gui::EGUI_FONT_TYPE getType() const override { return irr::gui::EGFT_CUSTOM; }
    void setKerningWidth(irr::s32) override {}
    void setKerningHeight(irr::s32) override {}
    irr::s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override { return 0; }
    irr::s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

    int size() const { return size_; }
    bool hasFace() const { return face_ != nullptr; }
    int widestExtent() const { return widest_; }
    int lowestExtent() const { return lowest_; }
    const FontStats& stats() const { return stats_; }
    // The glyph of a character, or null when it has none; renders on first use.
    const CGUITTGlyph* glyphOf(wchar_t c) const;

    // Where a glyph's ink starts after the pen position.
    int inkLeft(wchar_t c, const CGUITTGlyph& g) const;
private:
    friend struct CGUITTGlyph;

    int advance(wchar_t c) const;
    int advanceOf(wchar_t c, unsigned index) const;
    void releaseGlyphs();

    irr::video::IVideoDriver* driver_;
    irr::gui::IGUIFont* fallback_;
    // The record of a glyph index (1 on), made on first use; records never move.
    CGUITTGlyph& glyph(unsigned index) const;

    mutable std::unordered_map<unsigned, CGUITTGlyph> glyphs_; // by glyph index
    std::size_t glyphCount_ = 0; // glyphs of both faces; 0 with none attached
    unsigned mainCount_ = 0;     // glyphs of the game font; the Latin face's follow
    CGUITTFace* face_ = nullptr; // the face owns this font; not a reference
    mutable int widest_ = 0;
    mutable int lowest_ = 0;
    int size_ = 0;
    mutable std::unordered_map<wchar_t, unsigned> charIndex_;
    mutable FontStats stats_;
};

// One opened TrueType face and the font of one pixel size built on it.
class CGUITTFace : public irr::IReferenceCounted {
public:
    // Opens face 0 of `path` (default: the game font in the resource tree)
    // and builds the font of `size` pixels on the device's driver.
    CGUITTFace(irr::IrrlichtDevice* device, int size, const std::string& path = defaultFontPath(),
               const std::string& latinPath = defaultLatinFontPath());
    ~CGUITTFace() override;

    CGUIFreetypeFont* getFont() const { return font_; }
    FT_FaceRec_* handle() const { return face_; }
    FT_FaceRec_* latinHandle() const { return latin_; }

    // Resource root + "media/DroidSansFallbackFull.ttf", at most 250 UTF-8 bytes.
    static std::string defaultFontPath();
    // Resource root + "media/DejaVuSans.ttf".
    static std::string defaultLatinFontPath();
    static int countClassObjects;

private:
    FT_FaceRec_* face_ = nullptr;
    FT_FaceRec_* latin_ = nullptr;
    CGUIFreetypeFont* font_ = nullptr;
};
