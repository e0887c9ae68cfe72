/*
 * Joins the table of wearable items with the bag to fill the equipment page's side list and pass
 * tapped items on. fill looks each bag item up in matchTable and copies the matches into shown_,
 * and showInList hands those copies to the list view. A tap comes back through onItemClick to
 * equip, which looks the row up again and calls onEquip with its body part and picture. shown_
 * lives apart from the view, so the list can be filled before build or after release, and build
 * then displays it.
 */
#include "inventory/CrossEquip.h"

#include "core/config/ConfigLoader.h"
#include "core/text/TextConv.h"
#include "engine/gui/I_GUIImage.h"

#include <boost/property_tree/ptree.hpp>

#include <fstream>

using boost::property_tree::wptree;

namespace {

bool fileReadable(const std::wstring& path)
{
    std::ifstream f(wideToUtf8(path), std::ios::binary);
    return f.good();
}

} // namespace

// The array order is the code order. EquipPage builds its map from part name to cell with this
// function, so a changed order moves items to other cells and changes what showPart filters.
std::wstring bodyPartName(int code)
{
    static const wchar_t* const names[] = {L"toukui", L"yifu", L"kuzi", L"xiezi"};
    return code >= 0 && code < 4 ? names[code] : L"";
}

std::map<int, std::unique_ptr<EquipRow>> readMatchTable(const wptree& doc, const std::wstring& resourceRoot,
                                                        const TableReport& report)
{
    std::map<int, std::unique_ptr<EquipRow>> out;
    auto table = doc.get_child_optional(L"Tools");
    if (!table) {
        if (report)
            report(L"Tools/match.xml: no \"Tools\" element; nothing can be worn");
        return out;
    }
    const std::wstring prefix = resourceRoot + L"media/obj/tools/装备/";
    int rowNumber = 0;
    for (const auto& child : *table) {
        // Child names that start with "<" are the property tree's own nodes, such as attributes
        // and comments. They are skipped before the count, so the reported row number counts table
        // rows only.
        if (!child.first.empty() && child.first[0] == L'<')
            continue;
        ++rowNumber;
        const wptree& row = child.second;
        const int id = tableInt(row.get<std::wstring>(L"ID", L""), -1);
        const std::wstring where = L"Tools/match.xml: row " + std::to_wstring(rowNumber) + L" (item " +
                                   std::to_wstring(id) + L")";
        auto info = row.get_child_optional(L"EquipInfo");
        if (!info) {
            if (report)
                report(where + L" has no \"EquipInfo\"; row left out");
            continue;
        }
        auto r = std::make_unique<EquipRow>();
        // The break below leaves only the inner loop; this flag carries the result out so that the
        // whole row is dropped.
        bool missing = false;
        for (const auto& piece : *info) {
            if (!piece.first.empty() && piece.first[0] == L'<')
                continue;
            auto part = std::make_unique<EquipPart>();
            part->meshPath = prefix + piece.second.get<std::wstring>(L"MeshPath", L"");
            part->texturePath = prefix + piece.second.get<std::wstring>(L"TextPath", L"");
            part->bodyPart = piece.second.get<std::wstring>(L"bodypart", L"");
            if (!fileReadable(part->texturePath)) {
                // One missing picture must not take the rows after it along.
                if (report)
                    report(where + L": texture \"" + part->texturePath + L"\" cannot be read; row left out");
                missing = true;
                break;
            }
            // Each piece replaces the one before it, so the last piece of "EquipInfo" stays. An
            // "EquipInfo" without pieces leaves part null, and the row is still kept.
            r->part = std::move(part);
        }
        if (missing)
            continue;
        r->indexPart = row.get<std::wstring>(L"IndexPart", L"");
        r->viewPath = row.get<std::wstring>(L"ViewPath", L"");
        out[id] = std::move(r);
    }
    return out;
}

crossEquip::crossEquip() = default;

// The list's images go with the screen (release); the engine may be gone by now.
crossEquip::~crossEquip() = default;

void crossEquip::init()
{
    loadMatch();
    create();
}

void crossEquip::loadMatch()
{
    // An empty table is read again on demand; its faults are told once.
    matchTable = readMatchTable(loadConfigFile((resourceRoot + L"config/Tools/match.xml").c_str()), resourceRoot,
                                loaded_ ? TableReport() : report);
    // Set only after the read, because the choice of report above depends on the old value.
    loaded_ = true;
}

// Sizes the list for four columns and four rows of cells with their gaps. With a scale of 1, cellW
// 80 and CItemXSpacing 10, gx is 8 and the width is 4 * (8 + 80) + 10 = 362. Without
// getLayoutValue each layout value counts as 0, and build does not call this again once laidOut_
// is set, so the hook must be there first.
void crossEquip::create()
{
    auto lv = [this](const wchar_t* k) { return getLayoutValue ? getLayoutValue(k) : 0; };
    const int cellW = lv(L"BagItemWSize") + lv(L"BagItemWSubItemSize");
    const int cellH = lv(L"BagItemHSize") + lv(L"BagItemHSubItemSize");
    const float gx = float(lv(L"CItemXSpacing")) - 2.0f * scaleX;
    const float gy = float(lv(L"CItemYSpacing")) + 2.0f * scaleY;
    const int x0 = lv(L"CPreviewBGX"), y0 = lv(L"CPreviewBGY");
    listRect_ = {x0, y0, x0 + int(4.0f * (gx + float(cellW)) + 10.0f * scaleX),
                 y0 + int(4.0f * (gy + float(cellH)))};
    cellSize_ = {cellW, cellH};
    margin_ = {lv(L"BagItemWSubItemSize"), lv(L"BagItemHSubItemSize")};
    gapX_ = int(gx);
    gapY_ = int(gy);
    laidOut_ = true;
}

void crossEquip::build()
{
    if (!laidOut_)
        create();
    if (!list_) {
        // The list's images hang under the equipment page, which exists only
        // while the screen is built: the list is made on the first build.
        list_ = std::make_unique<ItemListView>();
        list_->createListView(panelCode, ListCells, listRect_, cellSize_, margin_, gapX_, gapY_, uiRoot,
                              getPanelImage);
        list_->onSelect = [this](BagItem* item) { onItemClick(item); };
        equipList = list_.get();
    } else {
        // release emptied the list but kept the object, so only its images are made anew;
        // showInList below puts the items back.
        list_->rebuild();
    }
    showInList();
}

// The list object and shown_ survive this call, so equipList stays valid and a later build shows
// the same items again.
void crossEquip::release()
{
    if (list_) {
        list_->clearItems();
        list_->release();
    }
}

bool crossEquip::isOpen() { return pageVisible && pageVisible(); }

bool crossEquip::eventTouch(bool pressed, float x, float y)
{
    if (!list_)
        return false;
    // Scrolling is offered the touch first; what it uses never reaches the cells, so a scroll does
    // not also pick an item.
    if (list_->eventScroll(pressed, int(x), int(y)))
        return true;
    return list_->eventTouch(pressed, x, y);
}

void crossEquip::eventDrag(float x, float y)
{
    if (list_)
        list_->eventScroll(true, int(x), int(y));
}

std::wstring crossEquip::getViewPath(int itemId) const
{
    auto it = matchTable.find(itemId);
    return it == matchTable.end() ? std::wstring() : it->second->viewPath;
}

// An item without a row in the table is ignored silently, and onEquip is not called.
void crossEquip::equip(BagItem* item)
{
    if (!item)
        return;
    if (matchTable.empty())
        loadMatch();
    auto it = matchTable.find(item->itemId);
    if (it == matchTable.end())
        return;
    if (onEquip)
        onEquip(item, it->second->indexPart, it->second->viewPath);
}

void crossEquip::onItemClick(BagItem* item)
{
    if (item)
        equip(item);
}

void crossEquip::fill(const std::function<bool(const EquipRow&)>& keep)
{
    if (matchTable.empty())
        loadMatch();
    shown_.clear();
    for (int slot = 0; slot < 36; ++slot) {
        const BagItem* item = getBagItem ? getBagItem(slot) : nullptr;
        if (!item)
            continue;
        auto it = matchTable.find(item->itemId);
        if (it == matchTable.end() || !keep(*it->second))
            continue;
        BagItem copy = *item;
        // The copy gets an empty image set, so it does not carry the images of the bag's own item.
        copy.images = BagItemImages();
        shown_.push_back(copy);
    }
    showInList();
}

void crossEquip::showInList()
{
    if (!list_)
        return;
    // The pointers lead into shown_ and go stale when that vector grows or is cleared. They are
    // therefore collected only after fill has finished, and any new code that changes shown_ must
    // call this again.
    std::vector<BagItem*> items;
    for (BagItem& b : shown_)
        items.push_back(&b);
    list_->setItems(items.data(), int(items.size()), true);
}

void crossEquip::showAll()
{
    fill([](const EquipRow&) { return true; });
}

// Compares the names exactly. A code outside 0 to 3 gives an empty name and so picks only the rows
// without an "IndexPart".
void crossEquip::showPart(int code)
{
    const std::wstring name = bodyPartName(code);
    fill([&](const EquipRow& r) { return r.indexPart == name; });
}
