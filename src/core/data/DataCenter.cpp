/*
 * Holds the records and values that modules exchange through one instance, and serves item texts
 * from an XML table. Records are copied in and out whole, so a caller's later edits do not reach
 * the store. The table is read by the first getItemText and then kept, so the language of that
 * moment stays in force.
 */
#include "core/data/DataCenter.h"

#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <boost/property_tree/ptree.hpp>

#include <cstring>

DataCenter::DataCenter()
{
    // The record structs give their fields no initial values, so without this a read before the
    // first set would return indeterminate bytes.
    std::memset(&player_, 0, sizeof player_);
    std::memset(&map_, 0, sizeof map_);
}

int DataCenter::init() { return 1; }

void DataCenter::setLocPlayerInfo(const void* record80)
{
    if (record80)
        std::memcpy(&player_, record80, sizeof player_);
}

void DataCenter::setLocPlayerExtra(int extra) { player_.extra = extra; }

LocPlayerInfo DataCenter::getLocPlayerInfo() { return player_; }

void DataCenter::setMapInitInfo(const void* record140)
{
    if (record140)
        std::memcpy(&map_, record140, sizeof map_);
}

MapInitInfor DataCenter::getMapInitInfo() { return map_; }

void DataCenter::loadItemTexts()
{
    PlugContext* ctx = Plug::context();
    const bool english = ctx && ctx->engineBlock && ctx->engineBlock->language != 0;
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"config/" +
                              (english ? L"方块和物品扩充属性_en.jml" : L"方块和物品扩充属性.jml");
    const boost::property_tree::wptree tree = loadConfigFile(path.c_str());
    auto prop = tree.get_child_optional(L"prop");
    if (!prop)
        return;
    for (const auto& child : *prop) {
        // A row without a usable id is skipped alone; the rest of the table stays.
        auto id = child.second.get_optional<int>(L"<xmlattr>.id");
        if (!id || *id < 0)
            continue;
        // With a repeated id the later row overwrites the earlier one; a missing name or
        // introduction becomes empty text, not null.
        ItemRow& row = items_[*id];
        row.id = *id;
        row.name = child.second.get<std::wstring>(L"<xmlattr>.name", std::wstring());
        row.introduction = child.second.get<std::wstring>(L"<xmlattr>.介绍", std::wstring());
    }
}

ItemText DataCenter::getItemText(int id)
{
    // Emptiness is the only "not loaded" mark, so a load that yields no rows is tried again on the
    // next call.
    if (items_.empty())
        loadItemTexts();
    auto it = items_.find(id);
    if (it == items_.end())
        return ItemText{nullptr, nullptr, -1};
    return ItemText{it->second.name.c_str(), it->second.introduction.c_str(), it->second.id};
}

void DataCenter::setValueA(int v) { valueA_ = v; }
int DataCenter::getValueA() { return valueA_; }
void DataCenter::setValueB(int v) { valueB_ = v; }
int DataCenter::getValueB() { return valueB_; }

PLUG_REGISTER_MODULE(DataCenter, I_DataCenter)
