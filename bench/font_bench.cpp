// The GUI font: a line of 40 cached Chinese characters (which must not reach
// FreeType) and the cost of rendering a glyph for the first time.
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "base/Platform.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

using namespace irr;

namespace {

const wchar_t* const kForty = L"中文测试字体渲染缓存的汉字一行四十个字符用来检查绘制时不会再次调用字体库而是直接";

IrrlichtDevice* openNullDevice()
{
    platform::setResourceRoot(platform::getResourceDir() + "/");
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_NULL;
    p.LoggingLevel = ELL_NONE;
    return createDeviceEx(p);
}

void BM_DrawCachedLine40(benchmark::State& state)
{
    IrrlichtDevice* device = openNullDevice();
    CGUIFreetypeFont* font = fontcache::getFont(device, 16);
    const core::rect<s32> where(0, 0, 1000, 40);
    font->draw(kForty, where, video::SColor(255, 255, 255, 255)); // renders the 40 glyphs once
    const FontStats before = font->stats();
    for (auto _ : state)
        font->draw(kForty, where, video::SColor(255, 255, 255, 255));
    const FontStats after = font->stats();
    state.counters["freetype_calls"] = static_cast<double>(after.freetypeCalls - before.freetypeCalls);
    state.counters["glyph_hits_per_line"] =
        static_cast<double>(after.glyphHits - before.glyphHits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * 40);
    fontcache::clear();
    device->drop();
}
BENCHMARK(BM_DrawCachedLine40);

void BM_ColdGlyph(benchmark::State& state)
{
    IrrlichtDevice* device = openNullDevice();
    const int size = static_cast<int>(state.range(0));
    CGUITTFace* face = new CGUITTFace(device, size);
    // Batches of 256 new characters on a fresh font, so that the driver's
    // texture list (sorted on every addition) stays the size a game screen has.
    wchar_t c = 0x4E00;
    int inBatch = 0;
    for (auto _ : state) {
        if (inBatch == 256) {
            state.PauseTiming();
            face->drop();
            face = new CGUITTFace(device, size);
            inBatch = 0;
            if (c > 0x9F00)
                c = 0x4E00;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(face->getFont()->getGlyphByChar(c++));
        ++inBatch;
    }
    state.counters["driver_textures"] = static_cast<double>(device->getVideoDriver()->getTextureCount());
    state.SetItemsProcessed(state.iterations());
    face->drop();
    device->drop();
}
BENCHMARK(BM_ColdGlyph)->Arg(14)->Arg(32);

} // namespace
