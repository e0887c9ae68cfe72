// The events panel, the activities window, the online rewards and the daily
// sign-in on a real engine facade over the null driver: texts that are their
// keys (without "set."), item names the test gives, and a network client that
// keeps what the panels send.
#pragma once

#include "../ui/WidgetFixture.h"

#include "core/data/DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/util/high_resolution_timer.h"
#include "engine/gui/I_GUIImage.h"
#include "support/ModuleDoubles.h"
#include "support/NetDoubles.h"
#include "widgets/UIButton.h"

#include <boost/property_tree/ptree.hpp>

#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eventstest {

using testsupport::ScopedPublish;

// Stands in for the network client: the overrides record what a panel asked for and report
// success, so a test can check requests without a server. Counters and lists grow for the whole
// test and are not reset between steps.
class EventsNet : public testsupport::RecordingNet {
public:
    struct Named {
        std::wstring name;
        std::vector<unsigned char> data;
    };
    std::vector<Named> namedSent;
    std::vector<int> copies, onlineClaims;
    int activityAsks = 0, onlineAsks = 0;

    // The payload is copied because the pointer is only known to be good during the call. A null
    // pointer or a length of zero still records the name, with empty data, and the base class then
    // decides the result.
    bool sendNamedMsg(const wchar_t* name, const void* data, int len) override
    {
        Named n{name, {}};
        if (data && len > 0)
            n.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + len);
        namedSent.push_back(n);
        return RecordingNet::sendNamedMsg(name, data, len);
    }
    // The counter is raised before the comparison, so the first ask gives 1 > 0 and already
    // reports success.
    bool selectOpenActivity() override { return ++activityAsks > 0; }
    bool addToActivityCopy(int aid) override
    {
        copies.push_back(aid);
        return true;
    }
    bool selectOnlineReward() override { return ++onlineAsks > 0; }
    void regLinkEvent(std::function<void(LinkEvent)> fn) override { linkListeners.push_back(std::move(fn)); }
    // Listeners run in the order they registered. One that registers another while running would
    // grow the vector under this loop and could invalidate its iterators.
    void fireLink(LinkEvent event)
    {
        for (auto& fn : linkListeners)
            fn(event);
    }
    std::vector<std::function<void(LinkEvent)>> linkListeners;
    bool getOnlineReward(int id) override
    {
        onlineClaims.push_back(id);
        return true;
    }
    // The i32 days of the "get_day_checkIn_reward" messages sent.
    std::vector<int> signInDays() const
    {
        std::vector<int> days;
        // Messages of another name or another length are skipped, not reported. The four bytes are
        // copied out in host order, so on a little-endian machine 3, 0, 0, 0 comes back as day 3.
        for (const Named& n : namedSent)
            if (n.name == L"get_day_checkIn_reward" && n.data.size() == 4) {
                int d = 0;
                std::memcpy(&d, n.data.data(), 4);
                days.push_back(d);
            }
        return days;
    }
};

// Item names by id for the reward texts.
class NamedItems : public DataCenter {
public:
    std::map<int, std::wstring> names;
    ItemText getItemText(int id) override
    {
        auto it = names.find(id);
        // An unknown id gives null texts and id -1. A known one points into the map's own string,
        // so the text is good only until that entry is changed or erased.
        return it == names.end() ? ItemText{nullptr, nullptr, -1} : ItemText{it->second.c_str(), L"", id};
    }
};

// The time of day at a local date and time, while it lives.
class LocalClock {
public:
    LocalClock(int y, int mo, int d, int h, int mi) { set(y, mo, d, h, mi); }
    // The wall clock source is global, so this removes whichever source is set at that moment; two
    // of these objects should not overlap.
    ~LocalClock() { util::setWallClock(nullptr); }
    void set(int y, int mo, int d, int h, int mi)
    {
        std::tm t{};
        // std::tm counts years from 1900 and months from zero: 1 May 2016 becomes 116, 4 and 1.
        // The -1 below lets mktime work out daylight saving for that date.
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_isdst = -1;
        const std::int64_t sec = static_cast<std::int64_t>(std::mktime(&t));
        // The seconds are captured by value, so the clock stands still at that moment until set is
        // called again.
        util::setWallClock([sec](util::WallTime& now) {
            now.sec = sec;
            now.usec = 0;
            return true;
        });
    }
};

class EventsTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_)));
    }
    void TearDown() override
    {
        // The services are withdrawn before the base fixture is taken down. The config cache is
        // then deleted and its pointer cleared so that nothing later follows a dangling one.
        scopes_.clear();
        delete block_.configCache;
        block_.configCache = nullptr;
        WidgetTest::TearDown();
    }
    // A press and a lift at the middle of an element (screen pixels).
    template <class Panel>
    static bool tapAt(Panel& p, const Rect2D& r)
    {
        const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
        // Only the lift's answer is returned; a press that was not taken goes unnoticed here.
        p.eventTouch(true, x, y);
        return p.eventTouch(false, x, y);
    }
    template <class Panel>
    static bool tap(Panel& p, UIButton* b)
    {
        return b && b->getImage() && tapAt(p, b->getImage()->getAbsoluteRect());
    }
    static xEvent::xKeyInput key(int code, bool down)
    {
        xEvent::xKeyInput k;
        k.Key = code;
        k.PressedDown = down;
        return k;
    }
    void runMinutes(int n)
    {
        // Time moves a minute per step with a timer update after each, so 3 gives three updates
        // and not one leap of 180000 ms.
        for (int i = 0; i < n; ++i) {
            clock_.advanceMs(60000);
            timers_.update();
        }
    }

    testsupport::KeyTexts lang_;
    EventsNet net_;
    NamedItems data_;
    // Declared after the doubles it publishes, so even without TearDown it is destroyed before
    // them.
    std::vector<std::unique_ptr<ScopedPublish>> scopes_;
    std::vector<bool> camera, hud, blinks;
    std::vector<std::wstring> tips;
};

} // namespace eventstest
