/*
 * Turns parsed configuration trees into the tables the inventory works with: item attributes,
 * hunger values, item drops and the screen layout scaled to the window. Each reader gets its root
 * element from tableOf, skips markup children and reads fields through small helpers, so a missing
 * or malformed field becomes an empty string, 0 or a fallback instead of an error. Item attributes
 * go into one table shared by the whole program, which findItemExt searches; the hunger and drop
 * readers return a new map, and the layout reader writes into the table it is given.
 */
#include "inventory/ItemTables.h"

#include "core/config/ConfigLoader.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

using boost::property_tree::wptree;

namespace {

// The property tree keeps attributes and comments as children with names such as <xmlattr> and
// <xmlcomment>. An element name cannot start with '<', so this test separates them from real rows.
bool isMarkup(const std::wstring& key) { return !key.empty() && key[0] == L'<'; }

std::wstring text(const wptree& row, const wchar_t* path)
{
    // A dot in the path goes one level down: "<xmlattr>.id" reads an attribute of the row, plain
    // "id" a child element.
    auto v = row.get_optional<std::wstring>(path);
    return v ? *v : std::wstring();
}

int number(const wptree& row, const wchar_t* path) { return tableInt(text(row, path), 0); }

bool flag(const std::wstring& t, bool fallback)
{
    std::wstring s;
    for (wchar_t c : t)
        if (!std::iswspace(c))
            s += c;
    // The comparison is exact and in lower case once whitespace is gone; other text, an empty one
    // included, gives the fallback.
    if (s == L"0" || s == L"false")
        return false;
    if (s == L"1" || s == L"true")
        return true;
    return fallback;
}

// The table element of a document; reported when it is missing.
const wptree* tableOf(const wptree& doc, const wchar_t* root, const wchar_t* file, const TableReport& report)
{
    auto t = doc.get_child_optional(root);
    if (!t && report)
        report(std::wstring(file) + L": no \"" + root + L"\" element; the table stays empty");
    // The pointer leads into the caller's document, so it is valid just as long as that document
    // lives.
    return t ? &*t : nullptr;
}

std::map<int, SItemExt> g_itemExt;

} // namespace

// Accepts a whole decimal number with blanks around it and nothing else: " 42 " gives 42, while
// "12px", "4.5" and an empty text give the fallback.
int tableInt(const std::wstring& t, int fallback)
{
    std::size_t a = 0, b = t.size();
    while (a < b && std::iswspace(t[a]))
        ++a;
    while (b > a && std::iswspace(t[b - 1]))
        --b;
    if (a == b)
        return fallback;
    const std::wstring s = t.substr(a, b - a);
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long v = std::wcstol(s.c_str(), &end, 10);
    // The end pointer must reach the end of the text, which rejects trailing characters. The
    // INT_MIN and INT_MAX tests matter where long is wider than int, as a value could fit long and
    // still be cut by the cast.
    if (errno || end != s.c_str() + s.size() || v < INT_MIN || v > INT_MAX || std::iswspace(s[0]))
        return fallback;
    return int(v);
}

std::map<int, SItemExt>& itemExtTable() { return g_itemExt; }

void readItemExtTable(const wptree& doc, const TableReport& report)
{
    const wptree* table = tableOf(doc, L"prop", L"item attribute table", report);
    if (!table)
        return;
    for (const auto& child : *table) {
        if (isMarkup(child.first))
            continue;
        const wptree& row = child.second;
        const int id = number(row, L"<xmlattr>.id");
        // Negative ids are dropped; a missing id reads as 0 and passes this test.
        if (id < 0)
            continue;
        SItemExt e;
        e.id = id;
        // The attribute names are keys of the data file and must match it character by character,
        // or the field silently reads as 0.
        e.heat = number(row, L"<xmlattr>.热值");
        e.maxStack = number(row, L"<xmlattr>.最大堆叠");
        e.durability = number(row, L"<xmlattr>.耐久度");
        e.attack = number(row, L"<xmlattr>.攻击");
        e.defence = number(row, L"<xmlattr>.防御");
        e.restoreHp = number(row, L"<xmlattr>.恢复生命");
        e.restoreHunger = number(row, L"<xmlattr>.恢复饥饿");
        e.type = number(row, L"<xmlattr>.类型");
        // An item counts as droppable unless its row says 0 or false.
        e.droppable = flag(text(row, L"<xmlattr>.可丢弃"), true);
        e.useType = number(row, L"<xmlattr>.使用类型");
        e.name = text(row, L"<xmlattr>.name");
        e.intro = text(row, L"<xmlattr>.介绍");
        // A later row with the same id replaces the earlier one, so reading a second document
        // overrides single items and keeps the others.
        g_itemExt[id] = e;
    }
}

void loadItemExtTable(const std::wstring& root, int language, const TableReport& report)
{
    // Any language other than 0 takes the _en table.
    const std::wstring path =
        root + L"config/" + (language != 0 ? L"方块和物品扩充属性_en.jml" : L"方块和物品扩充属性.jml");
    // The loaded tree is a temporary that lives until this call returns, which is enough because
    // the rows are copied into the table.
    readItemExtTable(loadConfigFile(path.c_str()), report);
}

const SItemExt* findItemExt(int itemId)
{
    auto it = g_itemExt.find(itemId);
    // The pointer stays valid while further rows are added, as a map does not move its entries;
    // reading the same id again changes the row behind it.
    return it == g_itemExt.end() ? nullptr : &it->second;
}

std::map<int, int> readHungerTable(const wptree& doc, const TableReport& report)
{
    // emplace keeps the first row of an id and ignores repeats, unlike the item attribute table,
    // where the last one wins.
    std::map<int, int> out;
    if (const wptree* table = tableOf(doc, L"Hunger", L"hunger.jml", report))
        for (const auto& child : *table)
            if (!isMarkup(child.first))
                out.emplace(number(child.second, L"id"), number(child.second, L"vaule"));
    return out;
}

std::map<int, std::unique_ptr<ItemDropRow>> readItemDrops(const wptree& doc, const TableReport& report)
{
    std::map<int, std::unique_ptr<ItemDropRow>> out;
    const wptree* table = tableOf(doc, L"ItemDrops", L"ItemDrops.jml", report);
    if (!table)
        return out;
    for (const auto& child : *table) {
        if (isMarkup(child.first))
            continue;
        const wptree& r = child.second;
        auto row = std::make_unique<ItemDropRow>();
        row->id = number(r, L"id");
        row->dropIdOne = number(r, L"DropsIdOne");
        row->dropTypeOne = number(r, L"DropsTypeOne");
        row->dropCountOne = number(r, L"DropsCountOne");
        row->dropIdTwo = number(r, L"DropsIdTwo");
        row->dropTypeTwo = number(r, L"DropsTypeTwo");
        row->dropCountTwo = number(r, L"DropsCountTwo");
        // The id is taken out before the row is handed over, since row no longer owns anything
        // after a successful insert. The row of a repeated id is freed and the first stays.
        const int id = row->id;
        out.emplace(id, std::move(row));
    }
    return out;
}

int UILayoutTable::get(const std::wstring& key) const
{
    auto it = values.find(key);
    // An unknown key answers 0, the same as a key whose value is 0.
    return it == values.end() ? 0 : it->second;
}

namespace {

// Tells which factor a layout value is multiplied by: X the horizontal one, Y the vertical one, N
// none, so the number is used as read.
enum Scale { X, Y, N };

struct LayoutKey {
    const wchar_t* key;
    Scale scale;
};

// In the order the keys are read; BagItemHSize takes the horizontal factor.
const LayoutKey kLayoutKeys[] = {
    {L"BagItemW", X},
    {L"BagItemH", Y},
    {L"BagItemWSize", X},
    {L"BagItemHSize", X},
    {L"BagMaxCount", N},
    {L"BagItemToScreenLeft", X},
    {L"BagItemToScreenTop", Y},
    {L"BagItemXSpacing", X},
    {L"BagItemYSpacing", Y},
    {L"BagItemMaxYSpacing", Y},
    {L"BagRowNum", N},
    {L"BagColNum", N},
    {L"CGenerateXpos", X},
    {L"CGenerateYpos", Y},
    {L"CItemSize", X},
    {L"CItemXSpacing", X},
    {L"CItemYSpacing", Y},
    {L"CItemToScreenLeft", X},
    {L"CItemToScreenTop", Y},
    {L"CItemRow", N},
    {L"CItemCol", N},
    {L"WaikuangX", X},
    {L"WaikuangY", Y},
    {L"WaiToNextX", X},
    {L"WaiToNextY", Y},
    {L"WaiKuangW", X},
    {L"WaiKuangH", Y},
    {L"RenWuBGX", X},
    {L"RenWuBGY", Y},
    {L"RenWuBGX1", X},
    {L"RenWuBGY1", Y},
    {L"ShuXingLanX", X},
    {L"ShuXingLanY", Y},
    {L"ShuXingLanX1", X},
    {L"ShuXingLanY1", Y},
    {L"RenWuX", X},
    {L"RenWuY", Y},
    {L"RenWuX1", X},
    {L"RenWuY1", Y},
    {L"FenGeXian", X},
    {L"NeiWaiJiange", X},
    {L"NeiWaiJiange2", Y},
    {L"CPreviewItemXSpacing", X},
    {L"CPreviewItemYSpacing", Y},
    {L"CPreviewItemToScreenLeft", X},
    {L"CPreviewItemToScreenTop", Y},
    {L"CPreviewItemSize", X},
    {L"CPreviewItemRow", N},
    {L"CPreviewItemCol", N},
    {L"CPreviewBGX", X},
    {L"CPreviewBGY", Y},
    {L"CPreviewBGW", X},
    {L"CPreviewBGH", Y},
    {L"ATKX", X},
    {L"ATKY", Y},
    {L"ATKX1", X},
    {L"ATKY1", Y},
    {L"HBDX", X},
    {L"HBDY", Y},
    {L"HBDX1", X},
    {L"HBDY1", Y},
    {L"FONT", X},
    {L"LEVELX", X},
    {L"LEVELY", Y},
    {L"LEVELX1", X},
    {L"LEVELY1", Y},
    {L"EXPX", X},
    {L"EXPY", Y},
    {L"EXPX1", X},
    {L"EXPY1", Y},
    {L"HPX", X},
    {L"HPY", Y},
    {L"HPX1", X},
    {L"HPY1", Y},
    {L"HEALTHX", X},
    {L"HEALTHY", Y},
    {L"HEALTHX1", X},
    {L"HEALTHY1", Y},
    {L"FOODX", X},
    {L"FOODY", Y},
    {L"FOODX1", X},
    {L"FOODY1", Y},
    {L"WATERX", X},
    {L"WATERY", Y},
    {L"WATERX1", X},
    {L"WATERY1", Y},
};

// The cast cuts towards zero: 15 at a factor of 0.75 is 11.25 and becomes 11.
int scaled(int v, float f) { return int(float(v) * f); }

// A design size: the group's value, else the default with a line in the report.
int designSize(const wptree& group, const wchar_t* key, int fallback, const TableReport& report)
{
    // The result is used as a divisor for the scale, so 0, which a missing key also gives, must
    // not get through.
    const int v = number(group, key);
    if (v > 0)
        return v;
    if (report)
        report(std::wstring(L"UILayout.jml: \"") + key + L"\" missing or not above 0; using " +
               std::to_wstring(fallback));
    return fallback;
}

} // namespace

void readUILayout(const wptree& doc, int screenWidth, int screenHeight, UILayoutTable& out,
                  const TableReport& report)
{
    const wptree* table = tableOf(doc, L"UILayout", L"UILayout.jml", report);
    if (!table)
        return;
    // With several groups, later ones overwrite the scale and the values of earlier ones, while
    // their buttons are added to the same list.
    for (const auto& child : *table) {
        if (isMarkup(child.first))
            continue;
        const wptree& g = child.second;
        const int w = designSize(g, L"BagWidth", 1280, report);
        const int h = designSize(g, L"BagHeight", 720, report);
        // One factor for both axes, the one that fits the design into the
        // window: cells, icons and round buttons keep their shape, and the
        // screen is centred with the world showing along the longer side.
        const float fit = std::min(float(screenWidth) / float(w), float(screenHeight) / float(h));
        // A 1600 by 720 window with a 1280 by 720 design gives the smaller of 1.25 and 1.0, so
        // BagWidth stays 1280 and 320 pixels remain beside it.
        out.scaleX = fit;
        out.scaleY = fit;
        out.values[L"BagWidth"] = scaled(w, out.scaleX);
        out.values[L"BagHeight"] = scaled(h, out.scaleY);
        for (const LayoutKey& k : kLayoutKeys) {
            // A missing key is stored as 0 without a report.
            const int v = number(g, k.key);
            out.values[k.key] = k.scale == X ? scaled(v, out.scaleX) : k.scale == Y ? scaled(v, out.scaleY) : v;
            // BagItemHSize is the last of the four sizes needed here, so its place in kLayoutKeys
            // matters: read earlier, the others would still be missing and operator[] would supply
            // 0. The sizes are already scaled: at 1.5, widths of 80 and 64 become 120 and 96,
            // leaving 24.
            if (std::wcscmp(k.key, L"BagItemHSize") == 0) {
                out.values[L"BagItemWSubItemSize"] = out.values[L"BagItemW"] - out.values[L"BagItemWSize"];
                out.values[L"BagItemHSubItemSize"] = out.values[L"BagItemH"] - out.values[L"BagItemHSize"];
            }
        }
        auto buttons = g.get_child_optional(L"button");
        if (!buttons)
            continue; // a group may have no buttons
        for (const auto& b : *buttons) {
            if (isMarkup(b.first))
                continue;
            // Position and size are scaled like the other layout values, whereas Type and
            // islighten are taken as read.
            ButtonLayout l;
            l.x = scaled(number(b.second, L"Xpos"), out.scaleX);
            l.y = scaled(number(b.second, L"Ypos"), out.scaleY);
            l.width = scaled(number(b.second, L"Width"), out.scaleX);
            l.height = scaled(number(b.second, L"Height"), out.scaleY);
            l.type = number(b.second, L"Type");
            l.icon = text(b.second, L"Icon");
            l.icon2 = text(b.second, L"Icon2");
            l.islighten = number(b.second, L"islighten");
            // Buttons go behind those already in the table, in document order; reading does not
            // clear the list first.
            out.buttons.push_back(l);
        }
    }
}
