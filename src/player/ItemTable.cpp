/*
 * Builds the item table from the rows of the terrain element and answers lookups by id. Loading
 * turns a usable row into a fixed-size record and stores it only after both paths fit and the main
 * icon opens. Renaming overwrites names in stored records, so it has to come after loading to have
 * any effect. Lookups hand out copies or pointers into the map, whose entries stay in place when
 * other ids are added.
 */
#include "player/ItemTable.h"

#include <boost/property_tree/ptree.hpp>

#include <cwchar>

using boost::property_tree::wptree;

// One character is kept for the terminating zero: with chars 4, "abcdef" leaves "abc" and gives
// false, while "abc" fits and gives true. The rest of the field is zeroed, so a shorter name
// written by rename leaves no tail of the old one.
bool copyToField(wchar_t* field, int chars, const std::wstring& text)
{
    if (chars <= 0)
        return text.empty();
    const std::size_t room = std::size_t(chars - 1);
    const std::size_t n = text.size() < room ? text.size() : room;
    std::wmemcpy(field, text.data(), n);
    std::wmemset(field + n, L'\0', std::size_t(chars) - n);
    return text.size() <= room;
}

ItemTable::LoadReport ItemTable::load(const wptree& table, const std::wstring& root,
                                      const std::function<bool(const std::wstring&)>& exists)
{
    LoadReport report;
    const auto terrain = table.get_child_optional(L"terrain");
    if (!terrain) {
        report.skipped.push_back(L"no terrain element");
        return report;
    }
    const std::wstring iconDir = root + L"media/icon/" + L"true_life" + L"/";
    const std::wstring fallbackIcon = root + L"media/icon/" + L"0.png";
    const std::wstring secondIconDir = root + L"media/icon/ui_true_life/";

    for (const auto& child : *terrain) {
        if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
            continue;
        const wptree& row = child.second;
        const int id = row.get<int>(L"<xmlattr>.id", 0); // absent or not a number: 0
        if (id == 0)
            continue;
        const std::wstring icon = row.get<std::wstring>(L"<xmlattr>.icon", L"");
        const std::wstring name = row.get<std::wstring>(L"<xmlattr>.name", L"");
        const std::wstring iconPath = icon.empty() ? fallbackIcon : iconDir + icon;
        const std::wstring secondPath = secondIconDir + icon;

        SItem item;
        item.id = id;
        item.hardness = row.get<int>(L"<xmlattr>.硬度", 0);
        item.type = row.get<int>(L"<xmlattr>.Type", 0);
        copyToField(item.name, SItem::NameChars, name);
        // A cut path would name another file: leave the entry out instead.
        if (!copyToField(item.iconPath, SItem::PathChars, iconPath) ||
            !copyToField(item.iconPath2, SItem::PathChars, secondPath)) {
            report.skipped.push_back(L"id " + std::to_wstring(id) + L": path too long: " + iconPath);
            continue;
        }
        // Only the main icon is tested; the second path is stored without a check.
        if (!exists(iconPath)) {
            report.skipped.push_back(L"缺少资源 " + iconPath);
            continue;
        }
        items_[id] = item;
        ++report.loaded;
    }
    return report;
}

void ItemTable::rename(const std::function<const wchar_t*(int)>& nameOf)
{
    for (auto& entry : items_)
        if (const wchar_t* name = nameOf(entry.first); name && *name)
            copyToField(entry.second.name, SItem::NameChars, name);
}

bool ItemTable::get(int id, SItem& out) const
{
    const SItem* item = find(id);
    if (!item)
        return false;
    out = *item;
    return true;
}

const SItem* ItemTable::find(int id) const
{
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : &it->second;
}

// The fallback is the stored entry of id 1, so the id in the answer can differ from the one asked
// for.
SItem* ItemTable::source(int id)
{
    auto it = items_.find(id);
    if (it == items_.end())
        it = items_.find(1);
    if (it != items_.end())
        return &it->second;
    zero_ = SItem(); // a caller may have written into the last one handed out
    return &zero_;
}
