// A headless engine for the wrapper tests: Irrlicht's null driver, an engine
// block that points at it, a world selector, and a floor of 100-unit cubes
// the tests build cube by cube. Time is whatever the test passes to step().
#pragma once

#include "core/EngineBlock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <set>
#include <string>
#include <tuple>

namespace enginetest {

class NullEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        device = irr::createDeviceEx(params);
        ASSERT_NE(device, nullptr);
        smgr = device->getSceneManager();
        world = smgr->createMetaTriangleSelector();
        block.device = device;
        block.worldSelector = world;
        block.threadedRender = true;
        // The device clock stands still unless a test moves it.
        device->getTimer()->setTime(0);
        device->getTimer()->stop();
    }
    void TearDown() override
    {
        if (world)
            world->drop();
        if (device) {
            // Irrlicht's virtual timer is one for the whole process, and a
            // stop holds until as many starts: set it going again for the
            // tests that come after.
            while (device->getTimer()->isStopped())
                device->getTimer()->start();
            device->drop();
        }
    }

    // A solid cube at cube coordinates, with its triangles in the world.
    void addCube(int x, int y, int z)
    {
        solid.insert({x, y, z});
        auto* node =
            smgr->addCubeSceneNode(100.f, nullptr, -1, {x * 100.f + 50.f, y * 100.f + 50.f, z * 100.f + 50.f});
        node->updateAbsolutePosition();
        auto* selector = smgr->createTriangleSelector(node->getMesh(), node);
        world->addTriangleSelector(selector);
        selector->drop();
    }
    // A floor of cubes at height y over x0..x1, z0..z1.
    void addFloor(int y, int x0, int x1, int z0, int z1)
    {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                addCube(x, y, z);
    }
    bool passable(int x, int y, int z) const { return solid.count({x, y, z}) == 0; }

    // One animation pass of the whole scene at time ms.
    void step(irr::u32 ms) { smgr->getRootSceneNode()->OnAnimate(ms); }

    std::string media(const char* rel) const { return testsupport::resourceDir() + "/media/" + rel; }

    irr::IrrlichtDevice* device = nullptr;
    irr::scene::ISceneManager* smgr = nullptr;
    irr::scene::IMetaTriangleSelector* world = nullptr;
    EngineBlock block;
    std::set<std::tuple<int, int, int>> solid;
};

} // namespace enginetest
