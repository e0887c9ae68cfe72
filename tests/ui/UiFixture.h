// The UI module on a real engine facade over the null driver, with the timer
// factory, a message bus, a recording network client and key commands
// published for one test.
#pragma once

#include "WidgetFixture.h"

#include "base/SItem.h"
#include "core/EngineBlock.h"
#include "core/config/UserOptions.h"
#include "core/plug/PlugContext.h"
#include "core/data/I_DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "engine/input/I_KeyState.h"
#include "support/NetDoubles.h"
#include "support/TestSupport.h"
#include "ui/UI.h"

#include "engine/gui/I_Text.h"

#include <IGUIElement.h>
#include <cwchar>
#include <fstream>
#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

using testsupport::ScopedPublish;
using widgettest::shown;

inline bool textShown(I_Text* t) { return t && t->guiElement()->isVisible(); }

// Records the property changes, named messages, commands and item uses the
// screen asks for; every other request is refused.
class RecNet : public testsupport::RecordingNet, public testsupport::NullBackPack {
public:
    std::vector<int> used;
    std::wstring account; // the account the game server's login named; "" for none

    std::wstring loginAccount() const override { return account; }
    I_BACK_PACK* getBackPack() override { return this; }
    bool useProp(int item) override
    {
        used.push_back(item);
        return true;
    }
};

// Key commands as the UI registers and sends them; typed commands are refused
// unless `developer` is set, as the real module does.
class RecKeys : public I_KeyState {
public:
    std::vector<std::pair<std::wstring, std::function<void(const wchar_t*)>>> commands;
    std::vector<std::wstring> sent;
    bool developer = false;

    void init() override {}
    bool isKeyDown(int) override { return false; }
    void regKeyCmd(const wchar_t* name, std::function<void(const wchar_t*)> handler) override
    {
        commands.push_back({name, std::move(handler)});
    }
    void sendKeyCmd(const wchar_t* text) override
    {
        sent.push_back(text);
        for (auto& c : commands)
            if (c.first == text)
                c.second(L"");
    }
    void regKeyCombo(std::function<void()>, bool, int, bool, int, bool, int, bool, int, bool, double) override {}
    void regDoubleKey(std::function<void()>, int) override {}
    bool sendTypedCmd(const wchar_t* typed) override
    {
        const std::wstring t = typed ? typed : L"";
        if (!developer || t.compare(0, 2, L"c/") != 0)
            return false;
        sendKeyCmd(t.substr(2).c_str());
        return true;
    }
};

// A panel that takes the touches inside its rectangle and says whether it is open.
class FakePanel : public I_HudPanel {
public:
    explicit FakePanel(Rect2D area = {0, 0, 1280, 720}, bool open = false) : area_(area), open_(open) {}
    std::vector<std::pair<bool, std::pair<int, int>>> touches;
    int closes = 0, opens = 0;
    bool shown = false;

    bool eventTouch(bool down, float x, float y) override
    {
        if (!(area_.x1 < x && x < area_.x2 && area_.y1 < y && y < area_.y2))
            return false;
        touches.push_back({down, {static_cast<int>(x), static_cast<int>(y)}});
        return true;
    }
    bool isOpen() override { return open_; }
    void open() override
    {
        ++opens;
        open_ = true;
    }
    void close() override
    {
        ++closes;
        open_ = false;
    }
    void setVisible(bool v) override { shown = v; }

private:
    Rect2D area_;
    bool open_;
};

class UiTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        bus_.init();
        busScope_ = std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus_));
        netScope_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net_));
        keysScope_ = std::make_unique<ScopedPublish>(svc::KeyState, static_cast<I_KeyState*>(&keys_));
        block_.mapReady = true;
        std::wcsncpy(oldWritable_, Plug::context()->writableDir, 511);
        useUserFolder(kSchemeChosen);
        ui_ = std::make_unique<UI>();
    }
    void TearDown() override
    {
        ui_.reset();
        std::wcsncpy(Plug::context()->writableDir, oldWritable_, 511);
        useroptions::open();
        keysScope_.reset();
        netScope_.reset();
        busScope_.reset();
        // The level table was read through the block's file cache, which the
        // client driver owns in the program.
        delete block_.configCache;
        block_.configCache = nullptr;
        WidgetTest::TearDown();
    }
    // A fresh user's folder holding these options (empty: no options file).
    // Each test starts with a returning player's: the control scheme chosen.
    void useUserFolder(const std::string& options)
    {
        const std::string dir = testsupport::makeTempDir() + "/";
        if (!options.empty())
            std::ofstream(dir + "user_option.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << options;
        std::wcsncpy(Plug::context()->writableDir, std::wstring(dir.begin(), dir.end()).c_str(), 511);
        useroptions::open();
    }
    static constexpr const char* kSchemeChosen = "<set><operatorMethod>1</operatorMethod></set>\n";

    // The player is in the map: input is taken from here on.
    void enterMap()
    {
        boost::any none;
        bus_.sendMsg(bus_.getMsgId(L"_msg_game_camera_start"), none);
    }
    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            clock_.advanceMs(100);
            timers_.update();
        }
    }
    static xEvent::xTouchInput touch(int x, int y, int event)
    {
        xEvent::xTouchInput t;
        t.X = x;
        t.Y = y;
        t.Event = event;
        return t;
    }
    static xEvent::xKeyInput release(int key)
    {
        xEvent::xKeyInput k;
        k.Key = key;
        k.PressedDown = false;
        return k;
    }

    LiteMsg bus_;
    RecNet net_;
    RecKeys keys_;
    std::unique_ptr<ScopedPublish> busScope_, netScope_, keysScope_;
    std::unique_ptr<UI> ui_;

private:
    wchar_t oldWritable_[512] = {0};
};

} // namespace uitest
