// The start screen's world for tests: a real engine on the null driver at
// 1280 x 720 with its engine block, the built resource tree, a fresh data
// folder, the real timer factory, localisation and a sign-in double for the SDK, and a
// wall clock driven by hand (so the splash and the answer wait pass without
// sleeping). The central server, when a test wants one, is the test peer.
#pragma once

#include "core/CoreFixtures.h"
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/lang/MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "net/NetTestUtil.h"
#include "app/start/ListUi.h"
#include "app/start/StartUI.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "platform/ServerAddress.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"
#include "support/SignInDouble.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class StartScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        useResourceRoot(built + "/");
        docs_ = testsupport::makeTempDir() + "/";
        userOptions("");

        PlugContext* ctx = Plug::context();
        savedBlock_ = ctx->engineBlock;
        ctx->engineBlock = &block_;
        std::wcsncpy(savedWritable_, ctx->writableDir, 511);
        std::wcsncpy(ctx->writableDir, utf8ToWide(docs_).c_str(), 511);

        gEngine::useDriver(irr::video::EDT_NULL);
        engine_ = std::make_unique<gEngine>();
        engine_->setRunLoopPump({});
        ASSERT_TRUE(engine_->init(width_, height_, L"test", false));
        MultiLanguage::resetTable();
        // Each put back as it was at the end.
        auto publish = [this](auto key, auto* instance) {
            published_.push_back(std::make_unique<testsupport::ScopedPublish>(key, instance));
        };
        publish(svc::gEngine, static_cast<I_gEngine*>(engine_.get()));
        publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers_));
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        publish(svc::GameSDK, static_cast<I_GameSDK*>(nullptr));
        publish(svc::NetClient, static_cast<I_NetClient*>(nullptr));
        publish(svc::CenSvrClient, static_cast<I_CenSvrClient*>(nullptr));
    }

    void TearDown() override
    {
        ui_.reset();
        while (!published_.empty())
            published_.pop_back();
        engine_.reset();
        PlugContext* ctx = Plug::context();
        ctx->engineBlock = savedBlock_;
        std::wcsncpy(ctx->writableDir, savedWritable_, 511);
        gEngine::useDriver(irr::video::EDT_OPENGL);
        MultiLanguage::resetTable();
        platform::setCenterServerOverride("");
        platform::resetQuit();
        rootScope_.reset();
    }

    void useResourceRoot(const std::string& root)
    {
        root_ = root;
        rootScope_.reset();
        rootScope_ = std::make_unique<coretest::ScopedResourceRoot>(root_);
        std::wcsncpy(block_.uiMediaPath, utf8ToWide(root_ + "media/ui/chinese/").c_str(), 511);
    }

    void userOptions(const std::string& inner, const std::string& topLevel = "")
    {
        coretest::writeFile(docs_ + "user_option.xml", "<set>" + inner + "</set>" + topLevel);
        useroptions::open(); // start-up reads the file once, before any module
    }
    std::wstring option(const wchar_t* key)
    {
        auto options = Plug::createPrivate(mod::SaveOption);
        options->load(utf8ToWide(docs_ + "user_option.xml").c_str());
        return options->getString(key);
    }

    // The localised text of a key, as the screen shows it.
    std::wstring text(const wchar_t* key) { return lang_.getText(key); }

    // A started start screen, still showing the splash; it signs in through
    // `sdk` when given, else through a sign-in double.
    StartUI& startScreen(I_GameSDK* sdk = nullptr)
    {
        // A new SDK per start screen, as the program has one per run.
        ui_.reset();
        sdk_ = std::make_unique<testsupport::SignInDouble>();
        Plug::publish(svc::GameSDK, sdk ? sdk : static_cast<I_GameSDK*>(sdk_.get()));
        ui_ = std::make_unique<StartUI>();
        ui_->setSleep([](int) {});
        ui_->setMemoryQuery([this] { return memoryMB_; });
        ui_->onEnterGame = [this](char* host, int port) {
            entered_.push_back(std::string(host) + ":" + std::to_string(port));
        };
        ui_->start();
        return *ui_;
    }
    void pump() { ui_->pumpOnce(); }
    // Enough ticks for every due delayed call: the timer factory skips one
    // pass in seven and runs one call per pass.
    void pumpTicks(int n = 10)
    {
        for (int i = 0; i < n; ++i)
            pump();
    }
    // The splash's time passes; the central connection starts.
    void pastSplash()
    {
        clock_.advanceMs(StartUI::kSplashMs + 1);
        pumpTicks();
    }
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = nettest::kWaitMs)
    {
        return nettest::pumpUntil(
            done, [this] { pump(); }, timeoutMs);
    }
    bool listShown() { return ui_->listWindow() && ui_->listWindow()->isVisible(); }

    // A touch as the engine delivers it (the mouse's left button is touch 0).
    void click(int x, int y)
    {
        mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, x, y);
        mouse(irr::EMIE_LMOUSE_LEFT_UP, x, y);
    }
    void mouse(irr::EMOUSE_INPUT_EVENT kind, int x, int y)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = kind;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        e.MouseInput.ButtonStates = kind == irr::EMIE_LMOUSE_LEFT_UP ? 0 : irr::EMBSM_LEFT;
        engine_->receiver().OnEvent(e);
    }
    static int centreX(const Rect2D& r) { return (r.x1 + r.x2) / 2; }
    static int centreY(const Rect2D& r) { return (r.y1 + r.y2) / 2; }

    int width_ = 1280, height_ = 720; // the window; a test may set another before SetUp
    testsupport::ManualClock clock_;  // before any stopwatch is made
    EngineBlock block_;
    std::string root_;
    std::string docs_;
    std::unique_ptr<coretest::ScopedResourceRoot> rootScope_;
    EngineBlock* savedBlock_ = nullptr;
    wchar_t savedWritable_[512] = {0};
    std::vector<std::unique_ptr<testsupport::ScopedPublish>> published_;
    std::unique_ptr<gEngine> engine_;
    TimerFactory timers_;
    MultiLanguage lang_;
    std::unique_ptr<testsupport::SignInDouble> sdk_;
    std::unique_ptr<StartUI> ui_;
    int memoryMB_ = 4096;
    std::vector<std::string> entered_;
};
