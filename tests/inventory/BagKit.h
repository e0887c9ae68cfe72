// Item definitions and an inventory that reads them: the part every
// inventory fixture has, whatever test base it stands on.
#pragma once

#include "inventory/PhoneKnapsack.h"

#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

namespace bagtest {

struct BagKit {
    // A definition with its name and, when given, its picture's path.
    void defineItem(int id, int type, const wchar_t* name, const std::wstring& icon = std::wstring())
    {
        SItem s;
        s.id = id;
        s.type = type;
        std::wcsncpy(s.name, name, SItem::NameChars - 1);
        if (!icon.empty())
            std::wcsncpy(s.iconPath2, icon.c_str(), SItem::PathChars - 1);
        defs[id] = s;
    }
    // A new inventory reading these definitions (an id without one reads
    // `fallback`'s); started unless asked not to.
    PhoneKnapsack& makeBag(int fallback, bool start = true)
    {
        bag = std::make_unique<PhoneKnapsack>();
        bag->getItemDef = [this, fallback](int id) -> SItem* {
            auto it = defs.find(id);
            return it != defs.end() ? &it->second : &defs[fallback];
        };
        if (start)
            bag->start();
        return *bag;
    }

    // An item record as the server sends it.
    static Prop itemRecord(int kind, int slot, int container, int item, int count, int extra = 0)
    {
        Prop p;
        p.kind = std::int16_t(kind);
        p.slot = std::int16_t(slot);
        p.containerId = container;
        p.itemId = item;
        p.count = count;
        p.extra = extra;
        return p;
    }

    std::map<int, SItem> defs;
    std::unique_ptr<PhoneKnapsack> bag;
};

} // namespace bagtest
