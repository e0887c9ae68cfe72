// A null-driver Irrlicht device with the game font's resource root set, for
// tests of the engine wrappers; the font cache is emptied before the device goes.
#pragma once

#include "engine/font/FontCache.h"
#include "base/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

// The built resource tree: the tests' environment, else where the program looks.
inline std::string testResources()
{
    std::string dir = testsupport::resourceDir();
    return dir.empty() ? platform::getResourceDir() : dir;
}

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setResourceRoot(testResources() + "/");
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_NULL;
        p.WindowSize = irr::core::dimension2d<irr::u32>(1280, 720);
        p.LoggingLevel = irr::ELL_NONE;
        device = irr::createDeviceEx(p);
        ASSERT_NE(device, nullptr);
        driver = device->getVideoDriver();
        env = device->getGUIEnvironment();
        smgr = device->getSceneManager();
    }
    void TearDown() override
    {
        fontcache::clear();
        if (device)
            device->drop();
    }

    irr::IrrlichtDevice* device = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::gui::IGUIEnvironment* env = nullptr;
    irr::scene::ISceneManager* smgr = nullptr;
};
