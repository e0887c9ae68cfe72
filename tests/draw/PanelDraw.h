// Panels in a real OpenGL window (under Xvfb) on the pictures the build drew:
// a 1280 x 720 window on the built resource tree, an engine block with the
// Chinese UI pictures, the engine and the timers published for one test.
// Screenshots are kept in test-output/ and read back for their ink.
#pragma once

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/lang/MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/gui/Rect2D.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"
#include "support/WireFields.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace drawtest {

// The built resource tree (<build>/Bin), without a trailing slash.
inline std::string builtResources()
{
    std::string built = testsupport::resourceDir();
    return built.empty() ? std::string(testsupport::defaultResources()) : built;
}

// Pixels of the rectangle, clipped to the picture, for which `match` holds.
inline int count(irr::video::IImage* shot, const Rect2D& r, const std::function<bool(irr::video::SColor)>& match)
{
    int n = 0;
    const irr::core::dimension2du size = shot->getDimension();
    for (int y = std::max(0, r.y1); y < std::min<int>(int(size.Height), r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min<int>(int(size.Width), r.x2); ++x)
            n += match(shot->getPixel(irr::u32(x), irr::u32(y))) ? 1 : 0;
    return n;
}

inline int area(const Rect2D& r) { return (r.x2 - r.x1) * (r.y2 - r.y1); }

using testsupport::gbk;
using testsupport::le32;

// The smallest rectangle round the pixels of `r` for which `match` holds
// (x2, y2 one past the last); empty (all 0) when none does.
inline Rect2D inkBox(irr::video::IImage* shot, const Rect2D& r,
                     const std::function<bool(irr::video::SColor)>& match)
{
    Rect2D box{0, 0, 0, 0};
    bool any = false;
    const irr::core::dimension2du size = shot->getDimension();
    for (int y = std::max(0, r.y1); y < std::min<int>(int(size.Height), r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min<int>(int(size.Width), r.x2); ++x) {
            if (!match(shot->getPixel(irr::u32(x), irr::u32(y))))
                continue;
            if (!any)
                box = {x, y, x + 1, y + 1};
            box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x + 1), std::max(box.y2, y + 1)};
            any = true;
        }
    return box;
}

// Whether a drawn shape keeps a square outline: its width and height differ
// by at most `slack` pixels, and it is at least `least` pixels across.
inline ::testing::AssertionResult squareInk(const Rect2D& box, int least, int slack = 3)
{
    const int w = box.x2 - box.x1, h = box.y2 - box.y1;
    if (w >= least && h >= least && std::abs(w - h) <= slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink of " << w << " x " << h << " at (" << box.x1 << "," << box.y1
                                         << ")";
}

// Whether a character belongs to the Chinese script (or its punctuation);
// the ideographic space, blank in either language, does not count.
inline bool chineseChar(wchar_t c) { return (c > 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF); }

// The lines a word-wrapping static text of the engine draws `text` in: its
// own lines, each broken greedily at spaces to `width` (a word wider than
// the width stands alone, too wide).
inline std::vector<std::wstring> drawnLines(const std::wstring& text, bool wrap, int width, irr::gui::IGUIFont* font)
{
    std::vector<std::wstring> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        const std::wstring para = text.substr(start, end - start);
        if (!wrap) {
            out.push_back(para);
        } else {
            std::wstring line;
            std::size_t at = 0;
            while (at <= para.size()) {
                const std::size_t sp = std::min(para.find(L' ', at), para.size());
                const std::wstring word = para.substr(at, sp - at);
                const std::wstring joined = line.empty() ? word : line + L" " + word;
                if (!line.empty() && int(font->getDimension(joined.c_str()).Width) > width) {
                    out.push_back(line);
                    line = word;
                } else {
                    line = joined;
                }
                at = sp + 1;
            }
            out.push_back(line);
        }
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return out;
}

// Every shown text under `root` (the element and its children) lies wholly
// inside what its element and parents let it draw in: no line wider than
// its box, no lines below its bottom; in English (`english`), none of it in
// Chinese. Texts of `skip` (names the server sent, ...) are not looked at.
inline ::testing::AssertionResult textsFit(irr::gui::IGUIElement* root, bool english,
                                           const std::vector<std::wstring>& skip = {})
{
    using namespace irr;
    std::string faults;
    std::function<void(gui::IGUIElement*)> walk = [&](gui::IGUIElement* e) {
        if (!e->isVisible())
            return;
        if (e->getType() == gui::EGUIET_STATIC_TEXT) {
            auto* t = static_cast<gui::IGUIStaticText*>(e);
            const std::wstring text = t->getText() ? t->getText() : L"";
            const core::recti clip = t->getAbsoluteClippingRect();
            const bool skipped = std::find(skip.begin(), skip.end(), text) != skip.end();
            gui::IGUIFont* font = t->getActiveFont();
            if (!text.empty() && !skipped && font && clip.getWidth() > 0 && clip.getHeight() > 0) {
                const core::recti r = t->getAbsolutePosition();
                const std::vector<std::wstring> lines = drawnLines(text, t->isWordWrapEnabled(), r.getWidth(), font);
                const int lineH = int(font->getDimension(L"A").Height);
                int widest = 0;
                for (const std::wstring& l : lines)
                    widest = std::max(widest, int(font->getDimension(l.c_str()).Width));
                // What of its own box the element may draw in.
                const int left = std::max(r.UpperLeftCorner.X, clip.UpperLeftCorner.X);
                const int right = std::min(r.LowerRightCorner.X, clip.LowerRightCorner.X);
                const int top = std::max(r.UpperLeftCorner.Y, clip.UpperLeftCorner.Y);
                const int bottom = std::min(r.LowerRightCorner.Y, clip.LowerRightCorner.Y);
                if (right <= left || bottom <= top)
                    return; // scrolled out of sight
                const int h = int(lines.size()) * lineH;
                const std::string what = " \"" + wideToUtf8(text) + "\"";
                std::string fault;
                if (widest > right - left + 1)
                    fault += " too wide (" + std::to_string(widest) + " in " + std::to_string(right - left) + ")";
                if (h - lineH / 4 > bottom - top)
                    fault += " too high (" + std::to_string(lines.size()) + " lines of " + std::to_string(lineH) +
                             " in " + std::to_string(bottom - top) + ")";
                if (english && std::any_of(text.begin(), text.end(), chineseChar))
                    fault += " in Chinese";
                if (!fault.empty())
                    faults += what + fault + ";";
            }
        }
        for (gui::IGUIElement* child : e->getChildren())
            walk(child);
    };
    walk(root);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults;
}

// The relative luminance of a colour (0 black to 1 white) and the contrast
// of two colours (1 to 21) as readability guides reckon them.
inline double luminance(irr::video::SColor c)
{
    auto lin = [](unsigned v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.getRed()) + 0.7152 * lin(c.getGreen()) + 0.0722 * lin(c.getBlue());
}
inline double contrast(irr::video::SColor a, irr::video::SColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every shown text under `root` in a colour of its own stands out from what
// it is drawn on: its colour against the most common colour of the
// screenshot in its box has a contrast of at least `least` (3: large type).
inline ::testing::AssertionResult textsReadable(irr::video::IImage* shot, irr::gui::IGUIElement* root,
                                                double least = 3.0)
{
    using namespace irr;
    std::string faults;
    const core::dimension2du size = shot->getDimension();
    std::function<void(gui::IGUIElement*)> walk = [&](gui::IGUIElement* e) {
        if (!e->isVisible())
            return;
        if (e->getType() == gui::EGUIET_STATIC_TEXT) {
            auto* t = static_cast<gui::IGUIStaticText*>(e);
            const std::wstring text = t->getText() ? t->getText() : L"";
            core::recti r = t->getAbsolutePosition();
            r.clipAgainst(t->getAbsoluteClippingRect());
            r.clipAgainst(core::recti(0, 0, s32(size.Width), s32(size.Height)));
            if (!text.empty() && t->isOverrideColorEnabled() && r.isValid() && r.getArea() > 0) {
                std::map<u32, int> colours;
                for (s32 y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y)
                    for (s32 x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; ++x)
                        ++colours[shot->getPixel(u32(x), u32(y)).color | 0xFF000000u];
                auto under = colours.begin();
                for (auto it = colours.begin(); it != colours.end(); ++it)
                    if (it->second > under->second)
                        under = it;
                const double ratio = contrast(t->getOverrideColor(), video::SColor(under->first));
                if (ratio < least) {
                    char line[64];
                    std::snprintf(line, sizeof line, " %.2f", ratio);
                    faults += " \"" + wideToUtf8(text) + "\"" + line + ";";
                }
            }
        }
        for (gui::IGUIElement* child : e->getChildren())
            walk(child);
    };
    walk(root);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "faint texts (contrast):" << faults;
}

class PanelDraw : public ::testing::Test {
protected:
    // `options`: the text of user_option.xml in a fresh user's folder, or
    // empty to keep the folder the process has.
    explicit PanelDraw(const wchar_t* title, std::string options = "")
        : title_(title), options_(std::move(options))
    {}

    void SetUp() override
    {
        ctx_ = Plug::context();
        oldRoot_ = platform::resourceRoot();
        platform::setResourceRoot(builtResources() + "/");
        std::wcsncpy(savedWritable_, ctx_->writableDir, 511);
        if (!options_.empty()) {
            const std::string docs = testsupport::makeTempDir() + "/";
            std::ofstream(docs + "user_option.xml") << options_;
            std::wcsncpy(ctx_->writableDir, utf8ToWide(docs).c_str(), 511);
        }
        block_.language = language_;
        std::wcsncpy(block_.uiMediaPath,
                     utf8ToWide(builtResources() + (language_ == 1 ? "/media/ui/english/" : "/media/ui/chinese/"))
                         .c_str(),
                     511);
        savedBlock_ = ctx_->engineBlock;
        ctx_->engineBlock = &block_;
        MultiLanguage::resetTable();
        engine_.setRunLoopPump([] {});
        ASSERT_TRUE(engine_.init(width_, height_, title_, false)) << "no OpenGL window (is DISPLAY set?)";
        // Pictures without the smaller copies of themselves: the engine's 2D
        // drawing never reads them, so the panels come out pixel for pixel the
        // same, and Mesa's software renderer drew every copy of every picture
        // each case loaded (a fifth of a case's time).
        engine_.device()->getVideoDriver()->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
        publish(svc::gEngine, static_cast<I_gEngine*>(&engine_));
        publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers_));
    }
    void TearDown() override
    {
        unpublish();
        MultiLanguage::resetTable();
        ctx_->engineBlock = savedBlock_;
        std::wcsncpy(ctx_->writableDir, savedWritable_, 511);
        platform::setResourceRoot(oldRoot_);
    }

    // Publishes the instance (or none) under the key until the test ends.
    template <class I>
    void publish(Plug::Service<I> key, typename Plug::detail::Same<I>::Type* instance)
    {
        published_.publish(key, instance);
    }
    // Puts back what was published before, the last first.
    void unpublish() { published_.clear(); }
    // Draws `frames` frames and keeps the last as test-output/<name>; the
    // caller drops it. Null when no frame was drawn or read back.
    irr::video::IImage* shoot(const std::string& name, int frames = 1)
    {
        bool drawn = true;
        for (int i = 0; i < frames; ++i)
            drawn = engine_.drawFrame();
        if (!drawn)
            return nullptr;
        irr::video::IImage* shot = engine_.createScreenShot();
        if (shot) {
            const std::string path = testsupport::outputDir() + "/" + name;
            engine_.device()->getVideoDriver()->writeImageToFile(shot, path.c_str());
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    // The window's size and the language (0 Chinese, 1 English, with its
    // pictures); a test may set others before SetUp.
    int width_ = 1280, height_ = 720;
    int language_ = 0;
    PlugContext* ctx_ = nullptr;
    EngineBlock block_;
    TimerFactory timers_;
    gEngine engine_;

private:
    const wchar_t* title_;
    std::string options_;
    std::string oldRoot_;
    wchar_t savedWritable_[512] = {0};
    EngineBlock* savedBlock_ = nullptr;
    testsupport::ScopedPublications published_;
};

} // namespace drawtest
