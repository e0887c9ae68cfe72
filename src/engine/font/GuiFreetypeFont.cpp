/*
 * Turns the glyphs of font files into driver textures on demand, and draws and measures text with
 * them. CGUITTFace opens a main and a Latin FreeType face and creates the font; the font maps a
 * character to a glyph index, and getGlyphByChar has the glyph rendered when it is first needed.
 * Measuring uses the same lookup, so it renders glyphs too. The face holds a reference on the
 * font, while the font's face_ is a plain pointer that detachFace must clear before the face goes.
 */
#include "engine/font/GuiFreetypeFont.h"

#include "engine/font/FontNotice.h"
#include "base/Platform.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

// Shared by the faces: a constructor opens it when it is not open yet, and the destructor that
// brings countClassObjects to 0 closes it.
FT_Library g_library = nullptr;

// Smallest power of two strictly greater than n (1 for 0).
int powerAbove(int n)
{
    int p = 1;
    while (p <= n)
        p <<= 1;
    return p;
}

} // namespace

int CGUITTFace::countClassObjects = 0;

// ---------------------------------------------------------------- glyph

void CGUITTGlyph::cache(unsigned index, CGUIFreetypeFont& font)
{
    CGUITTFace* owner = font.face_;
    if (!owner || !owner->handle() || index == 0)
        return;
    // Main and Latin glyphs share one index range: with mainCount_ 1000, index 42 is main glyph 42
    // and index 1042 is Latin glyph 42.
    if (index <= font.mainCount_)
        renderFrom(owner->handle(), index, index, font);
    else if (owner->latinHandle())
        renderFrom(owner->latinHandle(), index - font.mainCount_, index, font);
}

bool CGUITTGlyph::renderFrom(FT_Face face, unsigned localIndex, unsigned index, CGUIFreetypeFont& font)
{
    FontStats& st = font.stats_;

    st.freetypeCalls++;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    font.lowest_ = std::max(font.lowest_, size);

    st.freetypeCalls++;
    if (FT_Load_Glyph(face, localIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        st.glyphFailures++;
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    st.freetypeCalls++;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        st.glyphFailures++;
        return false;
    }
    const FT_Bitmap& bits = slot->bitmap;
    const int width = static_cast<int>(bits.width);
    const int rows = static_cast<int>(bits.rows);
    // Only 8-bit grey bitmaps are expected from the normal render mode.
    if ((width > 0 && bits.pixel_mode != FT_PIXEL_MODE_GRAY) || bits.pitch < 0 ||
        (rows > 0 && bits.pitch < width) || (rows > 0 && !bits.buffer)) {
        st.glyphFailures++;
        return false;
    }

    top = slot->bitmap_top;
    left = slot->bitmap_left;
    // FreeType gives the advance in 1/64 pixel, so 640 becomes 10.
    advance = static_cast<int>(slot->advance.x >> 6);
    imgw = width;
    imgh = rows;
    // The texture is square and larger than the ink: a 9 by 14 bitmap gets side 16, and one 16
    // wide gets 32. imgw and imgh keep the ink size for drawing.
    const int side = std::max(powerAbove(width), powerAbove(rows));
    texw = side;
    texh = side;
    font.widest_ = std::max(font.widest_, left + width);
    // How far the ink reaches below the top of the line, as draw places it: size 20, 15 rows and
    // top 10 give 25. getDimension uses the largest value as the text height.
    font.lowest_ = std::max(font.lowest_, rows + size - top);

    video::IVideoDriver* driver = font.driver_;
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(side, side));
    if (!image) {
        st.glyphFailures++;
        return false;
    }
    auto* dst = static_cast<u32*>(image->lock());
    std::memset(dst, 0, static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < rows; ++y) {
        const unsigned char* src = bits.buffer + static_cast<size_t>(y) * bits.pitch;
        for (int x = 0; x < width; ++x) {
            // Coverage goes into alpha over plain white, so the colour given to draw tints the
            // glyph and its edges stay smooth.
            if (src[x] > 0)
                dst[y * side + x] = video::SColor(src[x], 255, 255, 255).color;
        }
    }
    image->unlock();

    char name[128];
    std::snprintf(name, sizeof name, "ttf%u_%d_%p", index, size, static_cast<void*>(&font));
    // The creation flags belong to the whole driver, so they are saved here and put back after the
    // texture is made. 32 bits keep the full 8-bit alpha.
    const bool was16 = driver->getTextureCreationFlag(video::ETCF_ALWAYS_16_BIT);
    const bool was32 = driver->getTextureCreationFlag(video::ETCF_ALWAYS_32_BIT);
    const bool wasMip = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_16_BIT, false);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    texture = driver->addTexture(name, image);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_16_BIT, was16);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, was32);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, wasMip);
    image->drop();
    if (!texture) {
        st.glyphFailures++;
        return false;
    }
    // Set only at the very end: a glyph that failed on the way stays uncached, and the next lookup
    // tries it again.
    cached = true;
    st.glyphsRendered++;
    return true;
}

// ---------------------------------------------------------------- font

CGUIFreetypeFont::CGUIFreetypeFont(video::IVideoDriver* driver, gui::IGUIFont* fallback)
    : driver_(driver), fallback_(fallback)
{
    if (driver_)
        driver_->grab();
    if (fallback_)
        fallback_->grab();
}

CGUIFreetypeFont::~CGUIFreetypeFont()
{
    // Nobody can draw these glyphs any more: give their textures back.
    releaseGlyphs();
    if (fallback_)
        fallback_->drop();
    if (driver_)
        driver_->drop();
}

void CGUIFreetypeFont::releaseGlyphs()
{
    for (auto& entry : glyphs_) {
        CGUITTGlyph& g = entry.second;
        if (g.texture && driver_)
            driver_->removeTexture(g.texture);
        g.texture = nullptr;
    }
    glyphs_.clear();
    glyphCount_ = 0;
    charIndex_.clear();
}

bool CGUIFreetypeFont::attach(CGUITTFace* face, int size)
{
    if (!face || !face->handle() || !driver_ || size <= 0)
        return false;
    face_ = face;
    size_ = size;
    lowest_ = std::max(lowest_, size);
    // Must come before the new counts are set, because it zeroes glyphCount_. It also forgets the
    // character indexes, which depend on the old mainCount_.
    releaseGlyphs();
    const long count = std::max(0L, face->handle()->num_glyphs);
    const long latin = face->latinHandle() ? std::max(0L, face->latinHandle()->num_glyphs) : 0L;
    mainCount_ = static_cast<unsigned>(count);
    // A glyph's record is made when the glyph is first asked for: a Chinese
    // face has tens of thousands, and a text fitted to its box tries a font
    // of each size on the way.
    glyphCount_ = static_cast<size_t>(count + latin);
    // A capital, a descender and a bracket set the extents from the start.
    for (wchar_t c : {L'A', L'g', L'.', L'('})
        getGlyphByChar(c);
    return true;
}

void CGUIFreetypeFont::detachFace(const CGUITTFace* face)
{
    // glyphCount_ is left as it is, so a font that outlives its face goes on drawing the glyphs it
    // has rendered and does not switch to the fallback.
    if (face_ == face)
        face_ = nullptr;
}

CGUITTGlyph& CGUIFreetypeFont::glyph(unsigned index) const
{
    auto made = glyphs_.try_emplace(index);
    if (made.second)
        made.first->second.size = size_;
    return made.first->second;
}

unsigned CGUIFreetypeFont::getGlyphByChar(wchar_t c) const
{
    unsigned index;
    auto it = charIndex_.find(c);
    if (it != charIndex_.end()) {
        index = it->second;
    } else {
        if (!face_ || !face_->handle())
            return 0;
        stats_.freetypeCalls++;
        index = FT_Get_Char_Index(face_->handle(), static_cast<FT_ULong>(c));
        if (index > mainCount_)
            index = 0;
        if (index == 0 && face_->latinHandle()) {
            stats_.freetypeCalls++;
            unsigned local = FT_Get_Char_Index(face_->latinHandle(), static_cast<FT_ULong>(c));
            if (local > 0 && mainCount_ + local <= glyphCount_)
                index = mainCount_ + local;
        }
        // Index 0 is remembered as well, so a character that neither face has is looked up in them
        // just once.
        charIndex_.emplace(c, index);
    }
    if (index == 0)
        return 0;
    CGUITTGlyph& g = glyph(index);
    if (g.cached)
        stats_.glyphHits++;
    else
        g.cache(index, const_cast<CGUIFreetypeFont&>(*this));
    return index;
}

const CGUITTGlyph* CGUIFreetypeFont::glyphOf(wchar_t c) const
{
    unsigned index = getGlyphByChar(c);
    return index ? &glyph(index) : nullptr;
}

int CGUIFreetypeFont::advance(wchar_t c) const { return advanceOf(c, getGlyphByChar(c)); }

namespace {

// Full-width punctuation (、。，！：；？ and the brackets): the face centres its
// ink in a whole em; set the Chinese way, the ink follows the character
// before it and the rest of the em comes after.
bool fullWidthPunctuation(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    return (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF01 && u <= 0xFF0F) || (u >= 0xFF1A && u <= 0xFF20) ||
           (u >= 0xFF3B && u <= 0xFF40) || (u >= 0xFF5B && u <= 0xFF65);
}

} // namespace

int CGUIFreetypeFont::inkLeft(wchar_t c, const CGUITTGlyph& g) const
{
    // At size 20 a full-width comma with left 8 is drawn 2 pixels from the pen, while one with
    // left 1 stays at 1.
    return fullWidthPunctuation(c) ? std::min(g.left, size_ / 10) : g.left;
}

int CGUIFreetypeFont::advanceOf(wchar_t c, unsigned index) const
{
    if (index && fullWidthPunctuation(c)) {
        const CGUITTGlyph& g = glyph(index);
        return g.advance > 0 ? g.advance : size_;
    }
    if (index) {
        const CGUITTGlyph& g = glyph(index);
        // Other characters advance to the right edge of their ink, not by the face's own advance:
        // left 1 and width 9 give 10. A glyph without ink, such as a space, gives 0 and takes the
        // default below, half the size for codes under 0x2000.
        int a = g.left + g.imgw;
        if (a > 0)
            return a;
    }
    return static_cast<u32>(c) < 0x2000 ? size_ / 2 : size_;
}

void CGUIFreetypeFont::draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color,
                            bool hcenter, bool vcenter, const core::rect<s32>* clip)
{
    // Only a font without a face and without glyph counts, as when attach refused it, hands its
    // text to the fallback.
    if (!face_ && glyphCount_ == 0) {
        if (fallback_)
            fallback_->draw(text, position, color, hcenter, vcenter, clip);
        return;
    }
    s32 x = position.UpperLeftCorner.X;
    s32 y = position.UpperLeftCorner.Y;
    if (hcenter || vcenter) {
        core::dimension2d<u32> dim = getDimension(text.c_str());
        // A text 60 wide in a box of 100 starts 20 in; one 120 wide starts 10 left of the box.
        if (hcenter)
            x += (position.getWidth() - static_cast<s32>(dim.Width)) >> 1;
        if (vcenter)
            y += (position.getHeight() - static_cast<s32>(dim.Height)) >> 1;
    }
    // The caller's alpha is replaced, so the transparency of a pixel comes from the glyph texture
    // alone.
    color.setAlpha(255);
    for (u32 i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        unsigned index = getGlyphByChar(c);
        if (index) {
            const CGUITTGlyph& g = glyph(index);
            if (g.cached && g.texture) {
                // The baseline lies size_ below y and top counts up from it: size 20 and top 15
                // put the ink at y + 5. The source rectangle leaves out the texture's empty
                // margin.
                driver_->draw2DImage(g.texture, core::position2d<s32>(x + inkLeft(c, g), y + size_ - g.top),
                                     core::rect<s32>(0, 0, g.imgw, g.imgh), clip, color, true);
            }
        }
        x += advanceOf(c, index);
    }
}

core::dimension2d<u32> CGUIFreetypeFont::getDimension(const wchar_t* text) const
{
    if (!face_ && glyphCount_ == 0 && fallback_)
        return fallback_->getDimension(text ? text : L"");
    s64 width = 0;
    for (const wchar_t* p = text; p && *p; ++p)
        width += advance(*p);
    // Read after the loop, since measuring may render new glyphs and raise lowest_.
    const int height = std::max(size_, lowest_);
    return core::dimension2d<u32>(static_cast<u32>(width), static_cast<u32>(height));
}

s32 CGUIFreetypeFont::getCharacterFromPos(const wchar_t* text, s32 pixel_x) const
{
    if (!face_ && glyphCount_ == 0 && fallback_)
        return fallback_->getCharacterFromPos(text ? text : L"", pixel_x);
    s64 sum = 0;
    s32 i = 0;
    for (const wchar_t* p = text; p && *p; ++p, ++i) {
        sum += advance(*p);
        // A character owns its right edge: with two advances of 10, pixel 10 gives 0, pixel 11
        // gives 1 and pixel 21 gives -1.
        if (sum >= pixel_x)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- face

namespace {

// Whole, never cut: start-up refuses a resource root too long for its files,
// and a cut path would name another file.
std::string resourcePath(const char* relative) { return std::string(platform::resourceRoot()) + relative; }

} // namespace

std::string CGUITTFace::defaultFontPath() { return resourcePath("media/DroidSansFallbackFull.ttf"); }

std::string CGUITTFace::defaultLatinFontPath() { return resourcePath("media/DejaVuSans.ttf"); }

CGUITTFace::CGUITTFace(IrrlichtDevice* device, int size, const std::string& path, const std::string& latinPath)
{
    ++countClassObjects;
    if (!g_library && FT_Init_FreeType(&g_library) != 0)
        g_library = nullptr;
    FT_Face face = nullptr;
    if (!g_library || FT_New_Face(g_library, path.c_str(), 0, &face) != 0)
        face = nullptr;
    face_ = face;
    if (!face_)
        fontnotice::missingFont(path);
    // Without the Latin face the game font still draws its own characters.
    FT_Face latin = nullptr;
    if (face_ && !latinPath.empty() && FT_New_Face(g_library, latinPath.c_str(), 0, &latin) != 0)
        latin = nullptr;
    latin_ = latin;

    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    gui::IGUIFont* fallback = nullptr;
    if (device && device->getGUIEnvironment())
        fallback = device->getGUIEnvironment()->getBuiltInFont();
    // The font is made even when no face could be opened; attach then refuses it, and it works
    // through the built-in font.
    font_ = new CGUIFreetypeFont(driver, fallback);
    font_->attach(this, size);
}

CGUITTFace::~CGUITTFace()
{
    if (font_) {
        // Other users may still hold the font after the drop, so it must lose its pointer to this
        // face first.
        font_->detachFace(this);
        font_->drop();
    }
    if (latin_)
        FT_Done_Face(latin_);
    if (face_)
        FT_Done_Face(face_);
    // The library comes last, because closing a face still needs it.
    if (--countClassObjects == 0 && g_library) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}
