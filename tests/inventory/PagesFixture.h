// The inventory screen's crafting and equipment pages on a real engine facade
// (null driver, 1280 x 720): the built pictures and layout table, and a
// resource root of the test's own tables (item attributes, recipes, the
// wearable-item table and its textures). The test publishes the network
// client and calls make() once its tables are written.
#pragma once

#include "ui/WidgetFixture.h"

#include "base/Platform.h"
#include "core/config/JmlCodec.h"
#include "inventory/InventoryPages.h"
#include "inventory/KnapsackFixture.h"
#include "inventory/PhoneKnapsack.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace pagestest {

class Pages : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PhoneKnapsack::resetShared();
        platform::setResourceRoot(root_);
        // The shipped layout, as the build packed it.
        std::ifstream in(testResources() + "/config/UILayout.jml", std::ios::binary);
        const std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(layout.empty());
        write("config/UILayout.jml", layout);
        block_.log = [this](const wchar_t* t) { log.push_back(t); };
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
        std::system(("rm -rf '" + root_ + "'").c_str());
    }

    void write(const std::string& rel, const std::string& bytes)
    {
        const std::string path = root_ + rel;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A packed table under config/.
    void table(const std::string& name, const std::string& xml)
    {
        std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml;
        jml::transform(bytes);
        write("config/" + name, bytes);
    }
    // A plain XML file under config/ (the wearable-item table is not packed).
    void plain(const std::string& name, const std::string& xml)
    {
        write("config/" + name, "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml);
    }
    // A texture of the wearable-item table (only its existence matters).
    void texture(const std::string& rel) { write("media/obj/tools/装备/" + rel, "png"); }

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
    PhoneKnapsack& make()
    {
        bag = std::make_unique<PhoneKnapsack>();
        bag->getItemDef = [this](int id) -> SItem* { return defs.count(id) ? &defs[id] : &defs[1]; };
        bag->start();
        return *bag;
    }
    // A record as the server sends it.
    void put(int slot, int item, int count, int kind = 0)
    {
        Prop p;
        p.kind = std::int16_t(kind);
        p.slot = std::int16_t(slot);
        p.itemId = item;
        p.count = count;
        bag->onKnapsackProp(&p);
    }

    // Touches in screen pixels; the frame covers the whole 1280 x 720 screen.
    void touch(float x, float y)
    {
        bag->dispatchTouch(true, x, y);
        bag->dispatchTouch(false, x, y);
    }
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
    // A cell of an item list: its inner rectangle lies in the list's background.
    void tapListCell(ItemListView& list, int index)
    {
        const Rect2D bg = list.getBackground(0)->getRect();
        const Rect2D in = list.cell(index)->getInnerRect();
        tapRect({bg.x1 + in.x1, bg.y1 + in.y1, bg.x1 + in.x2, bg.y1 + in.y2});
    }
    bool logged(const std::wstring& part) const
    {
        for (const auto& l : log)
            if (l.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    std::map<int, SItem> defs;
    std::vector<std::wstring> log;
    std::unique_ptr<PhoneKnapsack> bag;
};

} // namespace pagestest
