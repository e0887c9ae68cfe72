// The inventory screen's crafting and equipment pages on a real engine facade
// (null driver, 1280 x 720): the built pictures and layout table, and a
// resource root of the test's own tables (item attributes, recipes, the
// wearable-item table and its textures). The test publishes the network
// client and calls make() once its tables are written.
#pragma once

#include "inventory/BagFixture.h"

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

class Pages : public bagtest::BagScreen {
protected:
    void SetUp() override
    {
        BagScreen::SetUp();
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
        BagScreen::TearDown();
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

    // A record as the server sends it. The frame covers the whole 1280 x 720 screen.
    void put(int slot, int item, int count, int kind = 0) { record(slot, item, count, kind, 0); }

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

    std::vector<std::wstring> log;
};

} // namespace pagestest
