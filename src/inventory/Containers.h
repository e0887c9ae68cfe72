// The chest table "box.jml" and what the inventory keeps of each container
// it opens in the world (furnace, cooking pot, chest): its state record and
// its contents as the server reports them.
#pragma once

#include "inventory/ItemTables.h"
#include "net/NetRecords.h"

#include <map>
#include <string>

struct BoxType {
    int id = 0; // the chest's cube type
    std::wstring name;
    int capacity = 0;
    bool lockOn = true;
    std::wstring code;
};

// Rows by id, root "box"; a later row of an id replaces an earlier one.
std::map<int, BoxType> readBoxTypes(const boost::property_tree::wptree& doc, const TableReport& report);

struct ContainerView {
    bool open = false;
    int cubeType = 0;
    BoxInfo box;               // the last state record of the open container
    int containerId = 0;       // chests: the open chest
    int ownerId = 0;           // chests: the owner's player id
    std::map<int, Prop> slots; // by slot, as the server reported them

    void openFor(int type)
    {
        open = true;
        cubeType = type;
        box.containerId = 0;
        slots.clear();
    }
};
