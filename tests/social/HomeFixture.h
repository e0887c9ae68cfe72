// The personal home as the UI makes it, on the null driver: the family
// tests' recording network client with the scene view of the home's
// requests (applications, agreements, map entries) and its visitor-log
// handler, a bag whose counts a test sets, and helpers that build map records
// and touch the home's widgets where a player would.
#pragma once

#include "FamilyFixture.h"

#include "contracts/I_Knapsack.h"
#include "social/PersonalHome.h"
#include "support/NetDoubles.h"
#include "widgets/MyTxtButton.h"

#include <map>

namespace hometest {

class HomeNet : public familytest::FamilyNet {
public:
    std::function<void(int, playerInfo*)> visitorLog;
    std::vector<int> applied;
    std::vector<std::pair<int, int>> allowed;
    std::vector<std::pair<std::wstring, std::wstring>> entered;

    I_SCENE* getScene() override { return this; }
    void regOnVisitorLog(std::function<void(int, playerInfo*)> fn) override { visitorLog = std::move(fn); }
    bool askHomePermission(int owner) override
    {
        applied.push_back(owner);
        return true;
    }
    bool allowedOptMap(int player, int value) override
    {
        allowed.push_back({player, value});
        return true;
    }
    bool enterMap(const wchar_t* key, const wchar_t* val) override
    {
        entered.push_back({key, val ? val : L"(null)"});
        return true;
    }
    void log(int kind, int id, const std::wstring& name)
    {
        playerInfo p;
        p.playerId = id;
        const std::string g = familytest::gbk(name, 75);
        std::memcpy(p.name, g.data(), g.size());
        visitorLog(kind, &p);
    }
};

class CountingBag : public testsupport::NullBag {
public:
    std::map<int, int> counts;
    int getItemCount(int item) override { return counts.count(item) ? counts[item] : 0; }
};

inline MapInitInfor mapRecord(int type, int owner, int size = 20, Rect2D region = {1000, 2000, 3000, 4000},
                              int ground = 30)
{
    MapInitInfor m{};
    m.mapType = type;
    // Offsets from the record's own start, written into a copy of it.
    unsigned char r[sizeof(MapInitInfor)];
    std::memcpy(r, &m, sizeof r);
    auto put32 = [&r](int at, std::int32_t v) { std::memcpy(r + at, &v, 4); };
    put32(4, owner);
    put32(8, region.x1);
    put32(16, region.y1);
    put32(20, region.x2);
    put32(28, region.y2);
    const std::int16_t s = static_cast<std::int16_t>(size), g = static_cast<std::int16_t>(ground);
    std::memcpy(r + 48, &s, 2);
    std::memcpy(r + 50, &g, 2);
    std::memcpy(&m, r, sizeof r);
    return m;
}

class HomeTest : public uitest::UiTest {
protected:
    static constexpr int kKeyJ = 74, kKeyN = 78, kKeyEsc = 27;
    static constexpr int kMe = 42;

    void SetUp() override
    {
        UiTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&hnet_));
        langScope_ =
            std::make_unique<uitest::ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        bagScope_ = std::make_unique<uitest::ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&bag_));
        if (!block_.device)
            block_.device = engine_->device(); // the walls go into its scene
    }
    void TearDown() override
    {
        ui_.reset();
        bagScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    // Started, in the game, as player kMe standing in a map of that type and owner.
    void startIn(int mapType, int owner, int size = 20)
    {
        ui_->start();
        enterMap();
        ui_->onPlayerAttr(L"id", std::to_wstring(kMe).c_str());
        enter(mapType, owner, size);
    }
    void enter(int mapType, int owner, int size = 20)
    {
        const MapInitInfor m = mapRecord(mapType, owner, size);
        ui_->onMapInit(&m);
    }
    PersonalHome& home() { return *static_cast<PersonalHome*>(ui_->personalHome()); }
    void key(int k)
    {
        xEvent::xKeyInput press = release(k);
        press.PressedDown = true;
        ui_->eventKey(press);
        ui_->eventKey(release(k));
    }
    void tapAt(int x, int y)
    {
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }
    void tap(PanelImg* widget)
    {
        ASSERT_NE(nullptr, widget);
        ASSERT_NE(nullptr, widget->getImage());
        const Rect2D r = widget->getImage()->getAbsoluteRect();
        tapAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }
    // A log line's text button: its rectangle lies in the log list.
    void tapLogButton(std::size_t i)
    {
        ASSERT_LT(i, home().logButtons().size());
        const Rect2D list = home().logList()->getAbsoluteRect();
        const Rect2D r = home().logButtons()[i]->getRect();
        tapAt(list.x1 + (r.x1 + r.x2) / 2, list.y1 + (r.y1 + r.y2) / 2);
    }
    std::wstring tipShown() { return uitest::textShown(ui_->tipText()) ? ui_->tipText()->getText() : L"(none)"; }
    std::wstring promptShown()
    {
        I_Text* t = home().promptText();
        return uitest::textShown(t) ? t->getText() : L"(none)";
    }
    static std::wstring picture(PanelImg* widget)
    {
        I_GUIImage* image = widget ? widget->getImage() : nullptr;
        if (!image)
            return L"";
        auto* el = static_cast<irr::gui::IGUIImage*>(image->guiElement());
        return el->getImage() ? utf8ToWide(el->getImage()->getName().getPath().c_str()) : L"";
    }
    int sentCount(const std::wstring& name) const
    {
        int n = 0;
        for (const auto& s : hnet_.sent)
            n += s.first == name ? 1 : 0;
        return n;
    }

    HomeNet hnet_;
    CountingBag bag_;
    testsupport::KeyTexts lang_;
    std::unique_ptr<uitest::ScopedPublish> langScope_, bagScope_;
};

} // namespace hometest
