// The FreeType GUI font on the null driver: metrics, caching, the glyph cache
// that keeps FreeType out of drawing, a glyph that fails, a missing font file.
#include "core/EngineBlock.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/font/FontCache.h"
#include "engine/font/FontNotice.h"
#include "engine/font/GuiFreetypeFont.h"
#include "NullDevice.h"
#include "support/ScopedPublish.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace irr;

namespace {

class FontTest : public NullDeviceTest {
protected:
    CGUIFreetypeFont* font(int size) { return fontcache::getFont(device, size); }
};

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Forty Chinese characters.
const wchar_t* const kForty = L"中文测试字体渲染缓存的汉字一行四十个字符用来检查绘制时不会再次调用字体库而是直接";

} // namespace

TEST_F(FontTest, AdvancesFollowGlyphsAndFallBackToHalfOrWholeSize)
{
    CGUIFreetypeFont* f = font(20);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->hasFace());

    // A space has no bitmap: half the size.
    EXPECT_EQ(f->getDimension(L" ").Width, 10u);

    // Characters without a glyph: half below U+2000, whole from there on.
    ASSERT_EQ(f->getGlyphByChar(L'\u0378'), 0u);
    EXPECT_EQ(f->getDimension(L"\u0378").Width, 10u);
    ASSERT_EQ(f->getGlyphByChar(L'\U0002A6D6'), 0u);
    EXPECT_EQ(f->getDimension(L"\U0002A6D6").Width, 20u);

    // A rendered glyph advances by its left bearing plus its bitmap width.
    const CGUITTGlyph* g = f->glyphOf(L'中');
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->cached);
    EXPECT_EQ(f->getDimension(L"中").Width, static_cast<u32>(g->left + g->imgw));
    EXPECT_EQ(f->getDimension(L"中中A").Width,
              static_cast<u32>(2 * (g->left + g->imgw) + f->glyphOf(L'A')->left + f->glyphOf(L'A')->imgw));

    // Glyph textures are square powers of two strictly larger than the bitmap.
    for (wchar_t c : {L'中', L'A', L'g', L'.', L'W'}) {
        const CGUITTGlyph* gl = f->glyphOf(c);
        ASSERT_NE(gl, nullptr);
        EXPECT_EQ(gl->texw, gl->texh);
        EXPECT_TRUE(isPowerOfTwo(gl->texw));
        EXPECT_GT(gl->texw, gl->imgw);
        EXPECT_GT(gl->texh, gl->imgh);
        EXPECT_NE(gl->texture, nullptr);
    }
}

// Full-width punctuation: the face centres the ink of "，" and "！" in a whole
// em. Drawn after the character before it (no gap in front), it takes the
// whole em, the gap coming after it, as Chinese text is set.
TEST_F(FontTest, FullWidthPunctuationFollowsTheCharacterBeforeItAndTakesAWholeEm)
{
    CGUIFreetypeFont* f = font(20);
    ASSERT_NE(f, nullptr);
    for (wchar_t c : {L'，', L'！', L'：', L'？'}) {
        const CGUITTGlyph* g = f->glyphOf(c);
        ASSERT_NE(g, nullptr);
        ASSERT_GT(g->advance, g->left + g->imgw) << "the face's own em";
        EXPECT_EQ(static_cast<u32>(g->advance), f->getDimension(std::wstring(1, c).c_str()).Width);
        EXPECT_LE(f->inkLeft(c, *g), 2) << "no gap before the mark";
    }
    // Other characters keep their bearing.
    const CGUITTGlyph* a = f->glyphOf(L'A');
    EXPECT_EQ(a->left, f->inkLeft(L'A', *a));
}

TEST_F(FontTest, DimensionOfEmptyTextIsTheLineHeight)
{
    for (int size : {12, 14, 32}) {
        CGUIFreetypeFont* f = font(size);
        core::dimension2d<u32> d = f->getDimension(L"");
        EXPECT_EQ(d.Width, 0u);
        EXPECT_EQ(d.Height, static_cast<u32>(std::max(size, f->lowestExtent())));
        EXPECT_GE(f->lowestExtent(), size);
    }
}

TEST_F(FontTest, CharacterFromPosition)
{
    CGUIFreetypeFont* f = font(14);
    const s32 width = static_cast<s32>(f->getDimension(L"abc").Width);
    const s32 a = static_cast<s32>(f->getDimension(L"a").Width);
    struct Case {
        s32 x;
        s32 index;
    } cases[] = {{0, 0}, {1, 0}, {a, 0}, {a + 1, 1}, {width, 2}, {width + 1, -1}, {1000, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(f->getCharacterFromPos(L"abc", c.x), c.index) << "x = " << c.x;
    EXPECT_EQ(f->getCharacterFromPos(L"", 0), -1);
}

TEST_F(FontTest, HeightNeverShrinksAsGlyphsAreRendered)
{
    CGUIFreetypeFont* f = font(18);
    u32 last = f->getDimension(L"").Height;
    for (wchar_t c : {L'x', L'j', L'y', L'Q', L'中', L'|', L'Ĵ', L'ǅ', L'g', L'⿰'}) {
        f->getGlyphByChar(c);
        u32 h = f->getDimension(L"").Height;
        EXPECT_GE(h, last) << "after " << static_cast<unsigned>(c);
        last = h;
    }
}

TEST_F(FontTest, CachedTextNeverReachesFreetype)
{
    CGUIFreetypeFont* f = font(16);
    ASSERT_EQ(std::wcslen(kForty), 40u);
    const core::rect<s32> where(0, 0, 800, 40);
    f->draw(kForty, where, video::SColor(255, 255, 255, 255));
    const FontStats before = f->stats();
    EXPECT_GT(before.glyphsRendered, 0u);

    for (int i = 0; i < 3; ++i)
        f->draw(kForty, where, video::SColor(255, 0, 0, 0), true, true);
    f->getDimension(kForty);
    const FontStats after = f->stats();
    EXPECT_EQ(after.freetypeCalls, before.freetypeCalls);
    EXPECT_EQ(after.glyphsRendered, before.glyphsRendered);
    EXPECT_GT(after.glyphHits, before.glyphHits);
}

// A copy of the game font whose outline of one character is broken, so that
// FreeType refuses to load that glyph.
static std::string writeFontWithBrokenGlyph(const std::string& dir, wchar_t broken)
{
    std::string src = testResources() + "/media/DroidSansFallbackFull.ttf";
    std::ifstream in(src, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();

    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Face(lib, src.c_str(), 0, &face);
    const FT_UInt index = FT_Get_Char_Index(face, broken);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    auto be16 = [&](size_t at) {
        return (unsigned(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1]);
    };
    auto be32 = [&](size_t at) { return (be16(at) << 16) | be16(at + 2); };
    size_t head = 0, loca = 0, glyf = 0;
    for (unsigned i = 0, n = be16(4); i < n; ++i) {
        size_t rec = 12 + 16 * i;
        std::string tag = bytes.substr(rec, 4);
        if (tag == "head")
            head = be32(rec + 8);
        if (tag == "loca")
            loca = be32(rec + 8);
        if (tag == "glyf")
            glyf = be32(rec + 8);
    }
    const bool longLoca = be16(head + 50) == 1;
    size_t offset = longLoca ? be32(loca + 4 * index) : 2 * size_t(be16(loca + 2 * index));
    // One contour that claims 65535 points: far more than the glyph's bytes hold.
    const char header[] = {0, 1, 0, 0, 0, 0, 0, 10, 0, 10, char(0xFF), char(0xFE)};
    for (size_t i = 0; i < sizeof header; ++i)
        bytes[glyf + offset + i] = header[i];

    std::string out = dir + "/media/DroidSansFallbackFull.ttf";
    std::system(("mkdir -p '" + dir + "/media'").c_str());
    std::ofstream(out, std::ios::binary) << bytes;
    return out;
}

TEST_F(FontTest, GlyphThatFailsToRenderAdvancesAndIsTriedAgain)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = writeFontWithBrokenGlyph(dir, L'字');
    CGUITTFace* face = new CGUITTFace(device, 20, path);
    CGUIFreetypeFont* f = face->getFont();
    ASSERT_TRUE(f->hasFace());

    const CGUITTGlyph* g = f->glyphOf(L'字');
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->cached);
    EXPECT_EQ(g->texture, nullptr);
    // Full-width advance, drawing skips it, the neighbours still render.
    EXPECT_EQ(f->getDimension(L"字").Width, 20u);
    f->draw(L"汉字体", core::rect<s32>(0, 0, 200, 30), video::SColor(255, 255, 255, 255));
    EXPECT_TRUE(f->glyphOf(L'汉')->cached);
    EXPECT_TRUE(f->glyphOf(L'体')->cached);

    // Tried again on its next use, and fails again without harm.
    const std::uint64_t failures = f->stats().glyphFailures;
    f->getDimension(L"字");
    EXPECT_EQ(f->stats().glyphFailures, failures + 1);
    face->drop();
}

namespace {
class FakeLanguage : public I_MultiLanguage {
public:
    int init() override { return 1; }
    const wchar_t* getText(const wchar_t* key) override
    {
        return std::wstring(key) == fontnotice::kMissingFontKey ? L"请重新安装" : L"";
    }
};
} // namespace

TEST_F(FontTest, MissingFontShowsTheLocalisedNoticeAndDrawsWithTheBuiltInFont)
{
    PlugContext* ctx = Plug::context();
    ASSERT_NE(ctx, nullptr);
    FakeLanguage lang;
    testsupport::ScopedPublish published(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang));
    EngineBlock block;
    EngineBlock* saved = ctx->engineBlock;
    ctx->engineBlock = &block;
    std::vector<std::wstring> shown;
    block.showTip = [&](const wchar_t* text) { shown.push_back(text); };
    const std::string root = platform::resourceRoot();
    platform::setResourceRoot(testsupport::makeTempDir() + "/");

    CGUIFreetypeFont* f = font(14);
    ctx->engineBlock = saved;
    platform::setResourceRoot(root);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->hasFace());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"请重新安装");

    gui::IGUIFont* builtIn = env->getBuiltInFont();
    EXPECT_EQ(f->getDimension(L"Hello"), builtIn->getDimension(L"Hello"));
    EXPECT_EQ(f->getCharacterFromPos(L"Hello", 3), builtIn->getCharacterFromPos(L"Hello", 3));
    f->draw(L"Hello 中文", core::rect<s32>(0, 0, 100, 20), video::SColor(255, 255, 255, 255), true, true);
    EXPECT_EQ(f->getGlyphByChar(L'中'), 0u);
}

TEST_F(FontTest, LatinLettersComeFromTheSecondFaceWhenItIsThere)
{
    CGUIFreetypeFont* f = font(20);
    ASSERT_NE(f->glyphOf(L'A'), nullptr);
    EXPECT_TRUE(f->glyphOf(L'7')->cached);
    // The game font's own characters are still its own, full-width forms too.
    EXPECT_LT(f->getGlyphByChar(L'中'), f->getGlyphByChar(L'A'));
    EXPECT_LT(f->getGlyphByChar(L'Ａ'), f->getGlyphByChar(L'A'));

    CGUITTFace* bare = new CGUITTFace(device, 20, CGUITTFace::defaultFontPath(), "/no/such/latin.ttf");
    CGUIFreetypeFont* b = bare->getFont();
    EXPECT_TRUE(b->hasFace());
    EXPECT_EQ(b->glyphOf(L'A'), nullptr);
    EXPECT_EQ(b->getDimension(L"AB").Width, 20u);
    EXPECT_NE(b->glyphOf(L'中'), nullptr);
    bare->drop();
}

TEST_F(FontTest, CacheSharesOneFontPerSizeAndReleasesUnusedSizes)
{
    CGUIFreetypeFont* a = font(20);
    EXPECT_EQ(font(20), a);
    EXPECT_NE(font(24), a);
    EXPECT_EQ(CGUITTFace::countClassObjects, 2);

    // In use by someone else: kept.
    a->grab();
    EXPECT_FALSE(fontcache::releaseFont(20, 14));
    a->drop();
    // The GUI font size is never released.
    EXPECT_FALSE(fontcache::releaseFont(20, 20));
    EXPECT_TRUE(fontcache::releaseFont(20, 14));
    EXPECT_EQ(fontcache::findFace(20), nullptr);
    EXPECT_FALSE(fontcache::releaseFont(20, 14));
    EXPECT_FALSE(fontcache::releaseFont(99, 14));
    EXPECT_EQ(CGUITTFace::countClassObjects, 1);

    // The skin font is held by the skin, so it is never released under it.
    gui::IGUIFont* skinFont = fontcache::installSkinFont(device, 24);
    EXPECT_EQ(env->getSkin()->getFont(), skinFont);
    EXPECT_FALSE(fontcache::releaseFont(24, 14));
}
