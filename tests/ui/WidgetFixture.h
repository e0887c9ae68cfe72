// The panel widgets on a real engine facade over the null driver: the engine
// and a timer factory published for one test, the UI media folder of the
// built resource tree, and a parent image placed away from the screen origin
// so that every hit test has to take the parent's corner into account.
#pragma once

#include "core/plug/Plug.h"
#include "core/timer/TimerFactory.h"
#include "engine/EngineFixture.h"
#include "engine/NullDevice.h"
#include "engine/gui/I_GUIImage.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"

#include <cwchar>
#include <string>

namespace widgettest {

using testsupport::ScopedPublish;

class WidgetTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        platform::setResourceRoot(testResources() + "/");
        ASSERT_TRUE(open(screenWidth_, screenHeight_));
        const std::string root = testResources();
        const std::wstring media = std::wstring(root.begin(), root.end()) + L"/media/ui/chinese/";
        std::wcsncpy(block_.uiMediaPath, media.c_str(), 511);
        engineScope_ = std::make_unique<ScopedPublish>(svc::gEngine, static_cast<I_gEngine*>(engine_.get()));
        timerScope_ = std::make_unique<ScopedPublish>(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers_));
        parent_ = engine_->createGUIImage(nullptr);
        parent_->setRect(Rect2D{100, 50, 900, 650});
    }
    void TearDown() override
    {
        if (parent_)
            parent_->remove();
        timerScope_.reset();
        engineScope_.reset();
        EngineFixture::TearDown();
    }

    int screenWidth_ = 1280, screenHeight_ = 720; // a derived fixture's constructor may choose others
    testsupport::ManualClock clock_;              // before the factory: its timers read it
    TimerFactory timers_;
    std::unique_ptr<ScopedPublish> engineScope_;
    std::unique_ptr<ScopedPublish> timerScope_;
    I_GUIImage* parent_ = nullptr;
};

inline bool shown(I_GUIImage* image) { return image && image->isVisible(); }

} // namespace widgettest
