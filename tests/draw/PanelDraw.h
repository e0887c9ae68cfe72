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

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cwchar>
#include <fstream>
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
        std::wcsncpy(block_.uiMediaPath, utf8ToWide(builtResources() + "/media/ui/chinese/").c_str(), 511);
        savedBlock_ = ctx_->engineBlock;
        ctx_->engineBlock = &block_;
        MultiLanguage::resetTable();
        engine_.setRunLoopPump([] {});
        ASSERT_TRUE(engine_.init(width_, height_, title_, false)) << "no OpenGL window (is DISPLAY set?)";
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

    // The window's size; a test may set another before SetUp.
    int width_ = 1280, height_ = 720;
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
