// The inventory with its screen on a real engine facade (null driver,
// 1280 x 720) and the built resource tree: the shipped layout table and
// pictures, a few item definitions, a hotbar that records what it is told,
// and a back-pack link that records every move the screen asks for.
#pragma once

#include "inventory/KnapsackFixture.h"
#include "ui/UiFixture.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/InventoryWindows.h"

#include <IGUIElement.h>

#include <sstream>
#include <string>
#include <vector>

namespace screentest {

// Every move request, one line each: "stack 0:9:-1 > 4:65535:-1" or "loose 0:9:1 > 0:10:-1 x1".
class MoveNet : public uitest::RecNet {
public:
    std::vector<std::string> moves;

    bool moveItemStack(ItemPos from, ItemPos to, const std::int32_t*) override
    {
        moves.push_back("stack " + pos(from) + " > " + pos(to));
        return true;
    }
    bool moveItemLoose(ItemPos from, ItemPos to, int count, const std::int32_t*) override
    {
        moves.push_back("loose " + pos(from) + " > " + pos(to) + " x" + std::to_string(count));
        return true;
    }
    static std::string pos(ItemPos p)
    {
        return std::to_string(p.kind) + ":" + std::to_string(p.slot) + ":" + std::to_string(p.containerId);
    }
};

// The hotbar's recorder that also keeps the tips.
class TipUI : public knapsacktest::HotbarUI {
public:
    std::vector<std::pair<std::wstring, int>> tips;
    std::vector<const std::uint32_t*> colours;
    void showTip(const wchar_t* text, int ms, const std::uint32_t* argb) override
    {
        tips.push_back({text ? text : L"", ms});
        colours.push_back(argb);
    }
};

class Screen : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PhoneKnapsack::resetShared();
        define(3, 1, L"泥土");
        define(4, 1, L"圆石");
        define(5002, 5, L"木锄");
        define(1, 1, L"石头");
        bag = std::make_unique<PhoneKnapsack>();
        bag->getItemDef = [this](int id) -> SItem* {
            auto it = defs.find(id);
            return it != defs.end() ? &it->second : &defs[1];
        };
        bag->start();
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
    }

    void define(int id, int type, const wchar_t* name)
    {
        SItem s;
        s.id = id;
        s.type = type;
        std::wcsncpy(s.name, name, SItem::NameChars - 1);
        const std::string root = testResources();
        const std::wstring icon =
            std::wstring(root.begin(), root.end()) + L"/media/icon/ui_true_life/" + std::to_wstring(id) + L".png";
        std::wcsncpy(s.iconPath2, icon.c_str(), SItem::PathChars - 1);
        defs[id] = s;
    }
    // A stack in a slot, as the server's record puts it there.
    void put(int slot, int item, int count, int extra = 0)
    {
        Prop p;
        p.slot = std::int16_t(slot);
        p.itemId = item;
        p.count = count;
        p.extra = extra;
        bag->onKnapsackProp(&p);
    }
    // The middle of a cell on the screen.
    Pos2d centre(int cell)
    {
        const Rect2D in = bag->bagCell(cell)->getInnerRect();
        const Rect2D frame = bag->bagRect();
        return {frame.x1 + (in.x1 + in.x2) / 2, frame.y1 + (in.y1 + in.y2) / 2};
    }
    void touch(float x, float y)
    {
        bag->dispatchTouch(true, x, y);
        bag->dispatchTouch(false, x, y);
    }
    void tap(int cell)
    {
        const Pos2d p = centre(cell);
        touch(float(p.x), float(p.y));
    }
    void tapSlot(int slot) { tap(PhoneKnapsack::cellOfSlot(slot)); }
    void tapButton(int type)
    {
        for (const auto& b : bag->buttons())
            if (b->index == type) {
                Rect2D r;
                b->getRect(r);
                const Rect2D frame = bag->bagRect();
                touch(float(frame.x1 + (r.x1 + r.x2) / 2), float(frame.y1 + (r.y1 + r.y2) / 2));
                return;
            }
        ADD_FAILURE() << "no button of type " << type;
    }
    bool pageShown(int code)
    {
        I_GUIImage* p = bag->screenBuilt() ? bag->getPanelImage(code) : nullptr;
        return p && p->isVisible();
    }
    irr::gui::IGUIElement* guiRoot() { return engine_->device()->getGUIEnvironment()->getRootGUIElement(); }
    static int countElements(irr::gui::IGUIElement* e)
    {
        int n = 1;
        for (irr::gui::IGUIElement* c : e->getChildren())
            n += countElements(c);
        return n;
    }

    std::map<int, SItem> defs;
    TipUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    MoveNet net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    std::unique_ptr<PhoneKnapsack> bag;
};

} // namespace screentest
