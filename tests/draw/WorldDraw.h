// A streamed world in a real OpenGL window (under Xvfb): a 640 x 480 window on
// the built resource tree, the real network client connected to the protocol
// test peer, the cube operations and the map layer following the camera. The
// engine's posted tasks wait in a queue the test's frame runs; the timers are
// published. Everything is put back when the test ends.
#pragma once

#include "base/I_Chunk.h"
#include "base/Platform.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/render/Render.h"
#include "net/NetClient.h"
#include "net/PeerProcess.h"
#include "support/ScopedPublish.h"
#include "support/StreamedWorld.h"
#include "support/TestSupport.h"
#include "world/I_OptCube.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace drawtest {

// The clock, deadlines and main-thread queue of the streamed-world road.
using streamtest::Clock;
using streamtest::kLongMs;
using streamtest::kShortMs;
using streamtest::MainQueue;
using streamtest::msSince;

// The sky the streamed-world tests clear to and fog into.
inline const irr::video::SColor kSky(255, 120, 170, 230);

// The sum of the channel differences.
inline int distance(irr::video::SColor a, irr::video::SColor b)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) + std::abs(int(a.getGreen()) - int(b.getGreen())) +
           std::abs(int(a.getBlue()) - int(b.getBlue()));
}

class WorldDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx_ = Plug::context();
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        built_ = built + "/";
        oldRoot_ = platform::resourceRoot();
        platform::setResourceRoot(built_);
        std::wmemcpy(savedWritable_, ctx_->writableDir, 512);
        block_.postTask = [this](std::function<void()> t) { main_.post(std::move(t)); };
        block_.threadedRender = false;
        savedBlock_ = ctx_->engineBlock;
        ctx_->engineBlock = &block_;
        publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers_));
    }
    void TearDown() override
    {
        published_.clear();
        layer_.reset();
        ops_.reset();
        client_.reset();
        peer_.reset();
        ctx_->engineBlock = savedBlock_;
        std::wmemcpy(ctx_->writableDir, savedWritable_, 512);
        platform::setResourceRoot(oldRoot_);
    }

    template <class I>
    void publish(Plug::Service<I> key, typename Plug::detail::Same<I>::Type* instance)
    {
        published_.publish(key, instance);
    }
    // A fresh user's folder for this test, holding user_option.xml with this
    // text unless it is empty.
    void useFreshUserFolder(const std::string& options = "")
    {
        const std::string docs = testsupport::makeTempDir() + "/";
        if (!options.empty())
            std::ofstream(docs + "user_option.xml") << options;
        std::wcsncpy(ctx_->writableDir, utf8ToWide(docs).c_str(), 511);
    }
    // The renderer runs the queued main-thread tasks while it waits for them.
    void runTasksFromRender()
    {
        block_.runTasks = [this] {
            main_.runAll();
            return false;
        };
    }
    // Opens the window and the engine's camera, which sees 20000 units far.
    bool openWindow(const wchar_t* title)
    {
        engine_.setRunLoopPump([] {});
        if (!engine_.init(640, 480, title, false))
            return false;
        driver_ = engine_.device()->getVideoDriver();
        smgr_ = engine_.device()->getSceneManager();
        return true;
    }
    irr::scene::ICameraSceneNode* makeCamera()
    {
        engine_.createCamera();
        irr::scene::ICameraSceneNode* cam = engine_.cameraNode();
        cam->setFarValue(20000.f);
        return cam;
    }
    // Starts the test peer with these arguments and connects the network
    // client to it; the client and the cube operations are published.
    void connect(const std::vector<std::string>& peerArgs)
    {
        peer_ = std::make_unique<testpeer::PeerProcess>(peerArgs);
        ASSERT_TRUE(peer_->ok());
        client_ = std::make_unique<NetClient>();
        publish(svc::NetClient, static_cast<I_NetClient*>(client_.get()));
        client_->onConnect = [this](bool ok) { connected_ = ok; };
        client_->init();
        ASSERT_TRUE(client_->start("127.0.0.1", peer_->port()));
        for (auto t0 = Clock::now(); !connected_ && msSince(t0) < kShortMs;)
            client_->update();
        ASSERT_TRUE(connected_);
        ops_ = Plug::createPrivate(mod::OptCube);
        publish(svc::OptCube, ops_.get());
    }
    // The map layer, keeping the chunks within `visibility` of the camera;
    // `loaded_` is set when its first load is done. The test starts it.
    MapLayer& makeLayer(int visibility, irr::scene::ICameraSceneNode* cam, bool published)
    {
        layer_ = std::make_unique<MapLayer>();
        layer_->visibility = visibility;
        if (published)
            publish(svc::MapLayer, static_cast<I_MapLayer*>(layer_.get()));
        layer_->onFirstLoadDone = [this] { loaded_ = true; };
        layer_->cameraPosition = [cam](float& x, float& y, float& z) {
            const irr::core::vector3df p = cam->getAbsolutePosition();
            x = p.X;
            y = p.Y;
            z = p.Z;
            return true;
        };
        return *layer_;
    }
    // Asks the server for the map and runs frames until the first load is done.
    bool enterMap(const std::function<void()>& frame)
    {
        if (!client_->sendCmd(L"EnterMap", L""))
            return false;
        for (auto t0 = Clock::now(); !loaded_ && msSince(t0) < kLongMs;)
            frame();
        return loaded_;
    }
    // The height of the highest solid cube of the column; 0 when there is none.
    int topOf(int x, int z)
    {
        for (int y = 159; y > 0; --y)
            if (layer_->getCube(x, y, z)->present() && layer_->getCube(x, y, z)->type() != 0)
                return y;
        return 0;
    }
    // Writes the screenshot as test-output/<name>.
    void keep(irr::video::IImage* shot, const std::string& name)
    {
        driver_->writeImageToFile(shot, (testsupport::outputDir() + "/" + name).c_str());
    }

    PlugContext* ctx_ = nullptr;
    std::string built_; // the built resource tree, with a trailing slash
    EngineBlock block_;
    MainQueue main_;
    TimerFactory timers_;
    gEngine engine_;
    irr::video::IVideoDriver* driver_ = nullptr;
    irr::scene::ISceneManager* smgr_ = nullptr;
    std::unique_ptr<testpeer::PeerProcess> peer_;
    std::unique_ptr<NetClient> client_;
    std::shared_ptr<I_OptCube> ops_;
    std::unique_ptr<MapLayer> layer_;
    bool connected_ = false;
    bool loaded_ = false;

private:
    std::string oldRoot_;
    wchar_t savedWritable_[512] = {0};
    EngineBlock* savedBlock_ = nullptr;
    testsupport::ScopedPublications published_;
};

} // namespace drawtest
