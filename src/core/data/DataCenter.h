// The shared data store module "DataCenter" (interface in I_DataCenter.h).
#pragma once

#include "core/data/I_DataCenter.h"

#include <map>
#include <string>

// Keeps each record by value and the item texts in a map keyed by id. Rows are added only while
// that map is empty, so the text pointers getItemText hands out stay good as long as this object
// lives; its callers must not outlive it with them.
class DataCenter : public I_DataCenter {
public:
    DataCenter();

    int init() override;
    void setLocPlayerInfo(const void* record80) override;
    void setLocPlayerExtra(int extra) override;
    LocPlayerInfo getLocPlayerInfo() override;
    void setMapInitInfo(const void* record140) override;
    MapInitInfor getMapInitInfo() override;
    ItemText getItemText(int id) override;
    void setValueA(int v) override;
    int getValueA() override;
    void setValueB(int v) override;
    int getValueB() override;

private:
    struct ItemRow {
        std::wstring name;
        std::wstring introduction;
        int id = 0;
    };

    void loadItemTexts();

    LocPlayerInfo player_;
    MapInitInfor map_;
    std::map<int, ItemRow> items_;
    int valueA_ = 0;
    int valueB_ = 0;
};
