// A real gEngine on Irrlicht's null driver, with an engine block published in
// the context and a private resource root.
#pragma once

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/gEngine.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <memory>
#include <string>

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource root and the engine block live outside the fixture, so the values found
        // here are kept for TearDown to put back.
        oldRoot_ = platform::resourceRoot();
        root_ = testsupport::makeTempDir() + "/";
        platform::setResourceRoot(root_);
        oldBlock_ = Plug::context()->engineBlock;
        Plug::context()->engineBlock = &block_;
        gEngine::useDriver(irr::video::EDT_NULL);
        engine_ = std::make_unique<gEngine>();
        engine_->setRunLoopPump([this] { ++pumps_; });
    }

    void TearDown() override
    {
        // The engine is destroyed first, while the block and resource root it ran with are still
        // in place.
        engine_.reset();
        Plug::context()->engineBlock = oldBlock_;
        platform::setResourceRoot(oldRoot_);
        // The earlier driver choice is not saved, so OpenGL is set again whatever was chosen
        // before SetUp.
        gEngine::useDriver(irr::video::EDT_OPENGL);
        platform::resetQuit();
    }

    // SetUp only constructs the engine. A test calls this before driver() or scene(), which both
    // go through the engine's device.
    bool open(int w = 0, int h = 0) { return engine_->init(w, h, L"test", false); }
    irr::video::IVideoDriver* driver() { return engine_->device()->getVideoDriver(); }
    irr::scene::ISceneManager* scene() { return engine_->device()->getSceneManager(); }

    std::string root_;
    std::string oldRoot_;
    EngineBlock block_;
    EngineBlock* oldBlock_ = nullptr;
    std::unique_ptr<gEngine> engine_;
    int pumps_ = 0;
};
