// The options dialog and the registration screen on the null-driver engine,
// with recording stand-ins for what they reach: the network client (commands,
// named messages with their data, handlers, the start point), the world, the
// sound, the map layer, the bag, key commands and a text field the test types
// into. The user options live in a fresh writable folder per test.
#pragma once

#include "UiFixture.h"

#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/data/DataCenter.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "engine/input/I_TxtFrame.h"
#include "engine/sound/I_Sound.h"
#include "contracts/I_World.h"
#include "contracts/I_Knapsack.h"
#include "support/ModuleDoubles.h"
#include "support/TestSupport.h"
#include "ui/options/NameRules.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "world/I_MapLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <sstream>

namespace settingstest {

// The network client as the two screens use it.
class Net : public uitest::RecNet, public testsupport::NullScene {
public:
    // A copy of one message, so its bytes can be checked after the caller's buffer has gone.
    struct Named {
        std::wstring name;
        std::vector<unsigned char> data;
    };
    std::vector<Named> sent;
    // Keyed by name and id together: two screens can listen to one name under different ids, while
    // registering the same pair again replaces the handler.
    std::map<std::pair<std::wstring, int>, std::function<void(void*, int)>> handlers;
    int startPosSent = 0;

    bool sendNamedMsg(const wchar_t* name, const void* data, int len) override
    {
        const auto* b = static_cast<const unsigned char*>(data);
        // Null data is recorded as an empty vector, whatever the length says.
        sent.push_back({name, b ? std::vector<unsigned char>(b, b + len) : std::vector<unsigned char>()});
        return true;
    }
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int id) override
    {
        handlers[{name, id}] = std::move(fn);
    }
    // The server sends a named message: every handler of that name runs.
    int deliver(const std::wstring& name, std::vector<unsigned char> data)
    {
        int n = 0;
        for (auto& [key, fn] : handlers)
            if (key.first == name) {
                // Handlers run in order of id, as the map sorts them, and share one writable
                // buffer, so a change made by one is seen by the next.
                fn(data.empty() ? nullptr : data.data(), static_cast<int>(data.size()));
                ++n;
            }
        // Zero means that no handler was registered under the name, which a test can use to check
        // registration itself.
        return n;
    }
    int countSent(const std::wstring& name) const
    {
        return static_cast<int>(
            std::count_if(sent.begin(), sent.end(), [&](const Named& m) { return m.name == name; }));
    }
    // The client is its own scene, so a start point set through the scene is counted in
    // startPosSent here.
    I_SCENE* getScene() override { return this; }
    bool setStartPos() override
    {
        ++startPosSent;
        return true;
    }
};

class World : public I_World {
public:
    // Three different numbers, one of them negative, so swapped axes or a lost sign show in a
    // check.
    pos_t<int> point{12, 70, -5};
    int marked = 0;
    void start(char*, int) override {}
    pos_t<int> getStartPos() override { return point; }
    void setStartPos(const pos_t<int>* p) override
    {
        // Counts the call even when the pointer is null; in that case the point keeps its value.
        ++marked;
        if (p)
            point = *p;
    }
};

class Sound : public testsupport::NullSound {
public:
    // The value -1 means no volume call has come yet, which a test can tell from a call that sets
    // 0.
    int music = -1, effects = -1;
    void setSoundVolume(int v) override { effects = v; }
    void setMusicVolume(int v) override { music = v; }
};

class Bag : public testsupport::NullBag {
public:
    std::map<int, int> counts;
    // Looks before indexing, so asking for an unlisted item returns 0 without adding an entry to
    // counts.
    int getItemCount(int id) override { return counts.count(id) ? counts[id] : 0; }
};

// The name field: the test types a line and presses Return.
class Field : public I_TxtFrame {
public:
    std::wstring preText;
    bool visible = false;
    int keyboardUp = 0, keyboardDown = 0, created = 0;
    RECT_IOS rect{};

    void enter(const std::wstring& text)
    {
        // Hidden before the callback runs, so a handler that shows the field again, say after a
        // refused name, leaves visible true. The typed text goes to the callback only; preText
        // does not change.
        visible = false;
        if (onTxtDone)
            onTxtDone(text.c_str());
    }
    void init(RECT_IOS r) override { rect = r; }
    void creatTextFrame() override { ++created; }
    void setClearOnBeginEditing(bool) override {}
    void setClearOnEndEditing(bool) override {}
    void setFontSize(int) override {}
    void setFontName(const char*) override {}
    void setFontColor(float, float, float, float) override {}
    void setBackGroundColor(float, float, float, float) override {}
    void setVisible(bool v) override { visible = v; }
    // Reads back the last pre-text set, not what enter() passed on.
    std::wstring getText() override { return preText; }
    void setEditAble(bool) override {}
    void setPreText(const wchar_t* t) override { preText = t ? t : L""; }
    void setScrollEnable(bool) override {}
    void activeKeyboard() override { ++keyboardUp; }
    void recycleKeyboard() override { ++keyboardDown; }
};

// Each test gets its own options folder and its own set of published doubles. SetUp redirects the
// plug context's writable folder, and TearDown puts the old one back.
class SettingsTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Copies at most 511 characters into a zeroed array of 512, so the saved path always ends
        // in a zero.
        std::wcsncpy(savedDir_, Plug::context()->writableDir, 511);
        // The slash is added here because file names are joined to docs_ by plain concatenation.
        docs_ = testsupport::makeTempDir() + "/";
        std::wcsncpy(Plug::context()->writableDir, utf8ToWide(docs_).c_str(), 511);
        // The writable folder must already be redirected, since opening the options takes no path.
        // The five values all differ, so a value read under the wrong key shows up.
        writeUserOptions("<set><背景声音>50</背景声音><游戏声音>40</游戏声音><visibility>5</visibility>"
                         "<视角速度>8</视角速度><operatorMethod>1</operatorMethod></set>");
        // The casts pass on the interface pointer itself. Net has several bases, so that address
        // need not be the object's own.
        scopes_.push_back(
            std::make_unique<testsupport::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net)));
        scopes_.push_back(std::make_unique<testsupport::ScopedPublish>(svc::World, static_cast<I_World*>(&world)));
        scopes_.push_back(std::make_unique<testsupport::ScopedPublish>(svc::Sound, static_cast<I_Sound*>(&sound)));
        scopes_.push_back(
            std::make_unique<testsupport::ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&bag)));
        scopes_.push_back(
            std::make_unique<testsupport::ScopedPublish>(svc::KeyState, static_cast<I_KeyState*>(&keys)));
        scopes_.push_back(
            std::make_unique<testsupport::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data)));
    }
    void TearDown() override
    {
        // The doubles are withdrawn first, then the options are closed while their own folder is
        // still current, and only then is the old path restored.
        scopes_.clear();
        useroptions::close();
        std::wcsncpy(Plug::context()->writableDir, savedDir_, 511);
        WidgetTest::TearDown();
    }

    void writeUserOptions(const std::string& xml)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before open() reads it. Callers pass only the set element; the XML
        // declaration is added here.
        std::ofstream(docs_ + "user_option.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << xml;
        useroptions::open(); // start-up reads the file once, before any module
    }
    std::string userOptionsFile() const
    {
        // A missing file gives an empty string.
        std::ifstream in(docs_ + "user_option.xml");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file as a fresh start reads it.
    int storedOption(const wchar_t* key)
    {
        // A private instance reads the file from disk, apart from the options held in memory, so a
        // change shows here only once it has been saved.
        auto fresh = Plug::createPrivate(mod::SaveOption);
        fresh->load(utf8ToWide(docs_ + "user_option.xml").c_str());
        return fresh->getInt(key);
    }
    void setRegisteredName(const std::wstring& name)
    {
        // All other fields start at zero. The name is stored in the GBK field's form, and
        // registeredName() decodes it from there.
        LocPlayerInfo info{};
        info.playerId = 77;
        namerules::fillGbkField(name, info.name, sizeof info.name);
        data.setLocPlayerInfo(&info);
    }
    std::wstring registeredName()
    {
        const LocPlayerInfo info = data.getLocPlayerInfo();
        return namerules::fromGbkField(info.name, sizeof info.name);
    }
    // A tap (press and lift) at the centre of a widget's element.
    template <class W>
    void tap(I_HudPanel& panel, W* widget)
    {
        // On a null widget this leaves tap() only; the calling test records the failure and goes
        // on.
        ASSERT_NE(nullptr, widget);
        const Rect2D r = widget->getImage()->getAbsoluteRect();
        // Dividing by 2.0f keeps the half: edges at 100 and 141 give 120.5. Press and lift use the
        // same point, so the touch does not move.
        const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
        panel.eventTouch(true, x, y);
        panel.eventTouch(false, x, y);
    }

    Net net;
    World world;
    Sound sound;
    Bag bag;
    uitest::RecKeys keys;
    DataCenter data;
    std::shared_ptr<Field> field = std::make_shared<Field>();
    std::vector<std::wstring> tips;
    std::string docs_;

private:
    // Zeroed as a whole, which supplies the terminator that wcsncpy leaves out for a path of 511
    // characters or more.
    wchar_t savedDir_[512] = {0};
    // Declared last, so these scopes would be destroyed before the doubles they publish even if
    // TearDown did not run.
    std::vector<std::unique_ptr<testsupport::ScopedPublish>> scopes_;
};

} // namespace settingstest
