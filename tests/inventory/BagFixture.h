// The inventory with its screen on a real engine facade (null driver,
// 1280 x 720): the shared inventory reset around every test, item
// definitions with their icons in the built resource tree, the started bag,
// item records put in as the server sends them, and taps where the screen
// draws what is tapped.
#pragma once

#include "inventory/BagKit.h"
#include "inventory/PhoneKnapsack.h"
#include "ui/WidgetFixture.h"

#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

namespace bagtest {

class BagScreen : public widgettest::WidgetTest, protected BagKit {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PhoneKnapsack::resetShared();
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
    }

    void define(int id, int type, const wchar_t* name)
    {
        const std::string root = testResources();
        defineItem(id, type, name,
                   std::wstring(root.begin(), root.end()) + L"/media/icon/ui_true_life/" + std::to_wstring(id) + L".png");
    }
    // The started inventory; an id without a definition gets id 1's.
    PhoneKnapsack& make() { return makeBag(1); }
    // A record as the server sends it.
    void record(int slot, int item, int count, int kind, int extra)
    {
        const Prop p = itemRecord(kind, slot, 0, item, count, extra);
        bag->onKnapsackProp(&p);
    }

    // Touches in screen pixels.
    void touch(float x, float y)
    {
        bag->dispatchTouch(true, x, y);
        bag->dispatchTouch(false, x, y);
    }
    // The middle of a rectangle given inside the inventory's frame.
    void tapRect(const Rect2D& inner)
    {
        const Rect2D f = bag->bagRect();
        touch(float(f.x1 + (inner.x1 + inner.x2) / 2), float(f.y1 + (inner.y1 + inner.y2) / 2));
    }
    void tapButton(int type)
    {
        for (const auto& b : bag->buttons())
            if (b->index == type) {
                Rect2D r;
                b->getRect(r);
                tapRect(r);
                return;
            }
        ADD_FAILURE() << "no button of type " << type;
    }
};

} // namespace bagtest
