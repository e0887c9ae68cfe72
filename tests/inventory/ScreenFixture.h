// The inventory with its screen on a real engine facade (null driver,
// 1280 x 720) and the built resource tree: the shipped layout table and
// pictures, a few item definitions, a hotbar that records what it is told,
// and a back-pack link that records every move the screen asks for.
#pragma once

#include "inventory/BagFixture.h"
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

class Screen : public bagtest::BagScreen {
protected:
    void SetUp() override
    {
        BagScreen::SetUp();
        define(3, 1, L"泥土");
        define(4, 1, L"圆石");
        define(5002, 5, L"木锄");
        define(1, 1, L"石头");
        make();
    }

    // A stack in a slot, as the server's record puts it there.
    void put(int slot, int item, int count, int extra = 0) { record(slot, item, count, 0, extra); }
    // The middle of a cell on the screen.
    Pos2d centre(int cell)
    {
        const Rect2D in = bag->bagCell(cell)->getInnerRect();
        const Rect2D frame = bag->bagRect();
        return {frame.x1 + (in.x1 + in.x2) / 2, frame.y1 + (in.y1 + in.y2) / 2};
    }
    void tap(int cell)
    {
        const Pos2d p = centre(cell);
        touch(float(p.x), float(p.y));
    }
    void tapSlot(int slot) { tap(PhoneKnapsack::cellOfSlot(slot)); }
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

    TipUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    MoveNet net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
};

} // namespace screentest
