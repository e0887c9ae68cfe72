// The desktop inventory module "Knapsack" on a real engine facade (null
// driver, 1280 x 720) with the timers on a manual clock: a resource root of
// the test's own tables beside the built pictures, item definitions, a
// hotbar that records what it is told, the developer setting on, and the
// player's mouse and keys posted through the engine as the window sends them.
#pragma once

#include "core/config/I_Config.h"
#include "core/config/JmlCodec.h"
#include "engine/input/KeyState.h"
#include "inventory/BagKit.h"
#include "inventory/DesktopShared.h"
#include "inventory/InventoryWindows.h"
#include "inventory/Knapsack.h"
#include "inventory/KnapsackBase.h"
#include "inventory/KnapsackFixture.h"
#include "inventory/playerEquip.h"
#include "ui/WidgetFixture.h"

#include "engine/xEvent.h"

#include <irrlicht.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace desktoptest {

class DevConfig : public I_Config {
public:
    ConfInfo conf;
    void load() override {}
    int getLanguage() override { return 0; }
    ConfString getString(int id) override { return {id, L"", L"", L""}; }
    ConfString getString2(int id) override { return {id, L"", L"", L""}; }
    ConfInfo* getConf() override { return &conf; }
    const wchar_t* getLocation() override { return L"cn"; }
    void setFlag(int) override {}
};

// Recipes of nine cells: logs to planks and planks to sticks in the bag,
// iron ore in the furnace (10 s); logs burn 15 s, coal 80 s.
inline const char* kRecipes = "<Synthesis>"
                              "<r><id>5</id><count>4</count><sid>14,0,0,0,0,0,0,0,0</sid><type>2</type></r>"
                              "<r><id>6001</id><count>4</count><sid>5,0,0,5,0,0,0,0,0</sid><type>2</type></r>"
                              "<r><id>7001</id><count>1</count><sid>9,0,0,0,0,0,0,0,0</sid><type>3</type>"
                              "<time>10</time></r></Synthesis>";
inline const char* kFuels = "<Fuel><r><id>14</id><time>15</time></r><r><id>6201</id><time>80</time></r></Fuel>";

class Desktop : public widgettest::WidgetTest, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        inventory::resetDesktopShared();
        inventory::resetInventoryFocus();
        root_ = testsupport::makeTempDir() + "/";
        // The built pictures, linked read-only in; everything else is the test's own.
        for (const char* d : {"icon", "ui"})
            std::system(("mkdir -p '" + root_ + "media' && ln -s '" + testResources() + "/media/" + d + "' '" + root_ +
                         "media/" + d + "'")
                            .c_str());
        platform::setResourceRoot(root_);
        block_.log = [this](const wchar_t* t) { log.push_back(t); };
        table("合成表.jml", kRecipes);
        table("fuel.jml", kFuels);
        table("合成类型匹配.jml", "<Synthesis/>");
        table("hunger.jml", "<Hunger><r><id>6101</id><vaule>20</vaule></r><r><id>6101</id><vaule>5</vaule></r></Hunger>");
        table("方块和物品扩充属性.jml", "<prop><i id='14' 介绍='原木，可以做成木板'/></prop>");
        for (auto [id, type, name] : {std::tuple{5, 1, L"木板"}, {9, 1, L"铁矿"}, {14, 1, L"原木"}, {6001, 0, L"木棍"},
                                      {6201, 0, L"煤"}, {7001, 0, L"铁锭"}, {5001, 5, L"锄"}, {6501, 5, L"头盔"},
                                      {6502, 5, L"胸甲"}, {6505, 5, L"铁头盔"}})
            defineItem(id, type, name, L"media/icon/ui_true_life/" + std::to_wstring(id) + L".png");
        config.conf.develop = true;
        engine_->createCamera(); // items dropped into the world land in front of it
    }
    void TearDown() override
    {
        knapsack.reset();
        inventory::resetDesktopShared();
        inventory::resetInventoryFocus();
        WidgetTest::TearDown();
        std::system(("rm -rf '" + root_ + "'").c_str());
    }

    void table(const std::string& name, const std::string& xml)
    {
        std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml;
        jml::transform(bytes);
        write("config/" + name, bytes);
    }
    void write(const std::string& rel, const std::string& bytes)
    {
        const std::string path = root_ + rel;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The module as the module manager makes it, its hooks filled and started.
    Knapsack& make()
    {
        I_Knapsack* made = Plug::create(mod::Knapsack);
        EXPECT_NE(nullptr, made);
        knapsack.reset(static_cast<Knapsack*>(made));
        knapsack->getItemDef = [this](int id) -> SItem* {
            auto it = defs.find(id);
            return it == defs.end() ? nullptr : &it->second;
        };
        knapsack->onItemDrop = [this](DropItem d) { drops.push_back(d); };
        knapsack->onCurItem = [this](int id) { held.push_back(id); };
        knapsack->start();
        return *knapsack;
    }

    // The player's input, as the window sends it to the engine.
    void mouse(irr::EMOUSE_INPUT_EVENT e, float x, float y)
    {
        irr::SEvent ev;
        ev.EventType = irr::EET_MOUSE_INPUT_EVENT;
        ev.MouseInput.X = int(x);
        ev.MouseInput.Y = int(y);
        ev.MouseInput.Wheel = 0;
        ev.MouseInput.Shift = ev.MouseInput.Control = false;
        ev.MouseInput.ButtonStates = xEvent::kPostedMouse; // as the game posts its mouse
        ev.MouseInput.Event = e;
        engine_->device()->postEventFromUser(ev);
    }
    void leftClick(float x, float y)
    {
        mouse(irr::EMIE_MOUSE_MOVED, x, y);
        mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, x, y);
        mouse(irr::EMIE_LMOUSE_LEFT_UP, x, y);
    }
    void rightClick(float x, float y)
    {
        mouse(irr::EMIE_MOUSE_MOVED, x, y);
        mouse(irr::EMIE_RMOUSE_LEFT_UP, x, y);
    }
    // A click on a slot of the panel (bag or the panel's own).
    void click(KnapsackBase& panel, int slot, bool right = false)
    {
        float x = 0, y = 0;
        ASSERT_TRUE(panel.cellCentre(slot, x, y)) << "slot " << slot;
        right ? rightClick(x, y) : leftClick(x, y);
    }
    void key(irr::EKEY_CODE k)
    {
        for (bool down : {true, false}) {
            irr::SEvent ev;
            ev.EventType = irr::EET_KEY_INPUT_EVENT;
            ev.KeyInput.Key = k;
            ev.KeyInput.PressedDown = down;
            ev.KeyInput.Char = 0;
            ev.KeyInput.Shift = ev.KeyInput.Control = false;
            engine_->device()->postEventFromUser(ev);
        }
    }
    // Whole seconds of the timers' one-second ticks.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock_.advanceMs(1000);
            timers_.update();
        }
    }
    static int count(const BagItem* b) { return b ? b->count : 0; }
    static int idOf(const BagItem* b) { return b ? b->itemId : 0; }
    int bagCount(int slot) const
    {
        auto it = inventory::bagItems.find(slot);
        return it == inventory::bagItems.end() ? 0 : it->second->count;
    }

    std::string root_;
    std::vector<std::wstring> log;
    std::vector<DropItem> drops;
    std::vector<int> held;
    knapsacktest::HotbarUI ui;
    DevConfig config;
    KeyState keys;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    testsupport::ScopedPublish publishConfig{svc::Config, static_cast<I_Config*>(&config)};
    testsupport::ScopedPublish publishKeys{svc::KeyState, static_cast<I_KeyState*>(&keys)};
    testsupport::ScopedPublish noNet{svc::NetClient, nullptr};
    std::unique_ptr<Knapsack> knapsack;
};

} // namespace desktoptest
