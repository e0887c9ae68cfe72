// A window on the built resources with the game's camera at the origin: the
// engine facade in an engine block of its own, with the timers and the
// facade published, for one drawing test.
#pragma once

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>

namespace drawtest {

class EngineScene : public ::testing::Test {
protected:
    // Opens the 640 x 480 window; call from the test's SetUp under ASSERT_NO_FATAL_FAILURE.
    void openScene(const wchar_t* title)
    {
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        root = built + "/";
        oldRoot = platform::resourceRoot();
        platform::setResourceRoot(root);
        ctx = Plug::context();
        oldBlock = ctx->engineBlock;
        ctx->engineBlock = &block;
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(640, 480, title, false)) << "no OpenGL window (is DISPLAY set?)";
        block.engine = &engine;
        engine.createCamera();
        cam = engine.cameraNode();
        cam->setInputReceiverEnabled(false);
        cam->setPosition({0, 0, 0});
        cam->setNearValue(10.f); // the game's camera
    }
    // Three frames drawn, then the screen; with a name, kept in the output
    // folder under it. The caller drops the picture.
    irr::video::IImage* shot(const char* name)
    {
        for (int i = 0; i < 3; ++i)
            engine.drawFrame();
        irr::video::IImage* image = engine.createScreenShot();
        if (image && name)
            engine.device()->getVideoDriver()->writeImageToFile(image,
                                                                (testsupport::outputDir() + "/" + name).c_str());
        return image;
    }
    void TearDown() override
    {
        // The engine's clock is one for the whole process: a stopped clock
        // would hold every later window's animations still.
        if (engine.device())
            for (irr::ITimer* clock = engine.device()->getTimer(); clock && clock->isStopped();)
                clock->start();
        if (ctx)
            ctx->engineBlock = oldBlock;
        if (!root.empty())
            platform::setResourceRoot(oldRoot);
    }

    std::string root, oldRoot;
    PlugContext* ctx = nullptr;
    EngineBlock* oldBlock = nullptr;
    EngineBlock block;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    gEngine engine;
    testsupport::ScopedPublish publishEngine{svc::gEngine, static_cast<I_gEngine*>(&engine)};
    irr::scene::ICameraSceneNode* cam = nullptr;
};

} // namespace drawtest
