/*
 * Turns the items in a nine-cell grid into a product, at once or over time while fuel burns. init
 * loads the recipes, fuels and type groups; after that update drives everything: it reads the
 * grid, moves the pattern to the top left corner, replaces ids by their type and looks the
 * resulting key up among the recipes. An immediate recipe fills the result slot directly, while a
 * timed one queues fuel and crafting events whose final callbacks call update again, so a furnace
 * keeps working until inputs, fuel or room run out. Slots are reached through the callbacks
 * itemAt, setSlot, clearSlot and consumeMaterials.
 */
#include "inventory/KnapsackGenerate.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "inventory/BagItem.h"
#include "inventory/ItemTables.h"

#include <boost/property_tree/ptree.hpp>

#include <vector>

using boost::property_tree::wptree;

namespace {

// The value of state_ while the grid holds a timed recipe; kImmediate is a return value of match
// and is not stored there.
constexpr int kTimedState = 5;
constexpr int kImmediate = 6;
// Two timer groups, so that update can cancel a crafting run while the fire burns on.
constexpr int kFuelGroup = 0;
constexpr int kCraftGroup = 1;

void report(const std::wstring& line)
{
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log)
        ctx->engineBlock->log(line.c_str());
}

// The pieces of a comma list (a run of commas is one separator); false when
// a piece is not a whole number.
bool splitNumbers(const std::wstring& text, std::vector<int>& out)
{
    out.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos)
            comma = text.size();
        const std::wstring piece = text.substr(start, comma - start);
        if (!piece.empty()) {
            const int v = tableInt(piece, -1);
            // A second fallback tells a written -1 from a failed read: "-1" gives -1 both times,
            // "x" gives -1 and then -2.
            if (v == -1 && tableInt(piece, -2) == -2)
                return false;
            out.push_back(v);
        }
        start = comma + 1;
    }
    return true;
}

// Skips children whose name starts with '<', which is how property_tree stores XML attributes and
// comments (<xmlattr>, <xmlcomment>).
template <class Fn>
void eachRow(const wptree& doc, const wchar_t* top, Fn fn)
{
    auto table = doc.get_child_optional(top);
    if (!table)
        return;
    for (const auto& child : *table)
        if (child.first.empty() || child.first[0] != L'<')
            fn(child.second);
}

int intOf(const wptree& row, const wchar_t* key) { return tableInt(row.get<std::wstring>(key, L"")); }

} // namespace

std::wstring KnapsackGenerate::keyOf(const int* ids, int n)
{
    // The separator keeps (1, 11, ...) and (11, 1, ...) apart.
    std::wstring key;
    for (int i = 0; i < n; ++i)
        key += std::to_wstring(ids[i]) + L",";
    return key;
}

void KnapsackGenerate::init()
{
    // The layout must be set before this call; without it no timer starts and no table is read.
    if (!layout_)
        return;
    timers_->start();
    const std::wstring root = utf8ToWide(platform::resourceRoot()) + L"config/";
    readRecipes(loadConfigFile((root + L"合成表.jml").c_str()));
    readFuels(loadConfigFile((root + L"fuel.jml").c_str()));
    readTypeMatches(loadConfigFile((root + L"合成类型匹配.jml").c_str()));
}

void KnapsackGenerate::readRecipes(const wptree& doc)
{
    eachRow(doc, L"Synthesis", [this](const wptree& row) {
        Synthesis s;
        s.count = intOf(row, L"count");
        s.id = intOf(row, L"id");
        s.fire = intOf(row, L"fire");
        s.time = intOf(row, L"time");
        s.type = intOf(row, L"type");
        s.sid = row.get<std::wstring>(L"sid", L"");
        std::vector<int> ids;
        if (!splitNumbers(s.sid, ids)) {
            report(L"合成表.jml: recipe " + std::to_wstring(s.id) + L" has a pattern that is not a list of numbers \"" +
                   s.sid + L"\"; left out");
            return;
        }
        if (ids.size() != 9)
            report(L"合成表.jml: recipe " + std::to_wstring(s.id) + L" pattern \"" + s.sid +
                   L"\" does not have nine entries; it never matches");
        // Empty positions are left out of cells but stay in the key as 0. A pattern has to be
        // written from the top left corner, because the grid is shifted there before the lookup.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] != 0)
                s.cells[int(i)] = RecipeCell{ids[i], 1, int(i)};
        const std::wstring key = keyOf(ids.data(), int(ids.size()));
        auto taken = recipes_.find(key);
        if (taken != recipes_.end()) {
            report(L"合成表.jml: pattern \"" + s.sid + L"\" of recipe " + std::to_wstring(s.id) +
                   L" is already recipe " + std::to_wstring(taken->second.id) + L"'s; the first row stays");
            return;
        }
        recipes_.emplace(key, std::move(s));
    });
}

void KnapsackGenerate::readFuels(const wptree& doc)
{
    eachRow(doc, L"Fuel", [this](const wptree& row) {
        Fuel f;
        f.time = intOf(row, L"time");
        f.id = intOf(row, L"id");
        if (!fuels_.emplace(f.id, f).second)
            report(L"fuel.jml: fuel " + std::to_wstring(f.id) + L" is listed twice; the first row stays");
    });
}

void KnapsackGenerate::readTypeMatches(const wptree& doc)
{
    eachRow(doc, L"Synthesis", [this](const wptree& row) {
        const int sid = intOf(row, L"Sid");
        std::vector<int> members;
        if (!splitNumbers(row.get<std::wstring>(L"MatchID", L""), members)) {
            report(L"合成类型匹配.jml: type " + std::to_wstring(sid) + L" has a \"MatchID\" that is not a list of "
                                                                   L"numbers; left out");
            return;
        }
        // An id listed under two types takes the later row, unlike recipes and fuels, where the
        // first row stays.
        for (int m : members)
            typeMatch_[m] = sid;
    });
}

// One step, not a chain. Since grid ids are replaced by their type, a recipe must name the type
// and not one of its members.
int KnapsackGenerate::mapped(int id) const
{
    auto it = typeMatch_.find(id);
    return it == typeMatch_.end() ? id : it->second;
}

int KnapsackGenerate::update()
{
    // Cleared first so that it shows whether this match reached startTimedProduction. If it is
    // still 0, the running craft is cancelled; fuel already lit is not affected.
    state_ = 0;
    const int r = match();
    if (state_ == 0) {
        if (timers_)
            timers_->removeGroup(kCraftGroup);
        craftStep_ = -1;
        crafting_ = false;
        if (onCraftProgress)
            onCraftProgress(-1);
    }
    if (r == kImmediate && matched_)
        return produce();
    return 0;
}

// Lets timed production start again after a full result cell. With continuous_ off, the next match
// also clears the result slot.
void KnapsackGenerate::resetOutput()
{
    outputFull_ = false;
    continuous_ = false;
    runningTotal_ = 0;
}

// Leaves outputFull_ as it is, unlike resetOutput.
void KnapsackGenerate::endContinuous()
{
    if (!continuous_)
        return;
    continuous_ = false;
    runningTotal_ = 0;
}

bool KnapsackGenerate::readGrid(int ids[9])
{
    long long sum = 0;
    for (int k = 0; k < 9; ++k) {
        BagItem* item = itemAt ? itemAt(layout_->inputFirst + k) : nullptr;
        ids[k] = item ? item->itemId : 0;
        sum += ids[k];
    }
    return sum != 0;
}

void KnapsackGenerate::normalizeGrid(int ids[9])
{
    bool any = false;
    for (int k = 0; k < 9; ++k)
        any = any || ids[k] != 0;
    // An all-zero grid would keep the loop below shifting forever.
    if (!any)
        return;
    // An item in the middle cell (index 4) moves up to 1 and then left to 0, so a small pattern
    // matches wherever it is laid.
    for (;;) {
        bool shifted = false;
        if (ids[0] == 0 && ids[1] == 0 && ids[2] == 0) {
            for (int k = 0; k < 6; ++k)
                ids[k] = ids[k + 3];
            ids[6] = ids[7] = ids[8] = 0;
            shifted = true;
        }
        if (ids[0] == 0 && ids[3] == 0 && ids[6] == 0) {
            // The flat shift carries the first cell of the next row into the right column; that is
            // harmless because the left column was just found empty.
            for (int k = 0; k < 8; ++k)
                ids[k] = ids[k + 1];
            ids[8] = 0;
            continue;
        }
        if (!shifted)
            return;
    }
}

// Expects the shifted but unmapped ids, as the type mapping is applied here.
bool KnapsackGenerate::verifyRecipe(const int ids[9]) const
{
    if (!matched_)
        return false;
    for (int k = 0; k < 9; ++k) {
        auto it = matched_->cells.find(k);
        const int want = it == matched_->cells.end() ? 0 : it->second.itemId;
        if (mapped(ids[k]) != want)
            return false;
    }
    // Nothing outside the nine positions.
    return matched_->cells.empty() || matched_->cells.rbegin()->first < 9;
}

int KnapsackGenerate::match()
{
    matched_ = nullptr;
    key_.clear();
    if (!layout_)
        return 0;
    // Outside continuous mode the result is recomputed on each match, so the old one goes even if
    // the grid is now empty. In continuous mode the cell holds finished products and must stay.
    if (!continuous_ && clearSlot)
        clearSlot(layout_->resultSlot);
    int ids[9];
    if (!readGrid(ids))
        return 0;
    normalizeGrid(ids);
    int keyIds[9];
    for (int k = 0; k < 9; ++k)
        keyIds[k] = mapped(ids[k]);
    key_ = keyOf(keyIds, 9);
    auto it = recipes_.find(key_);
    if (it == recipes_.end())
        return 0;
    matched_ = &it->second;
    if (!verifyRecipe(ids)) {
        matched_ = nullptr;
        return 0;
    }
    return checkPanelKind();
}

int KnapsackGenerate::checkPanelKind()
{
    switch (layout_->kind) {
    case 2:
        return matched_->type == 2 ? kImmediate : 0;
    case 1:
    case 3:
        // Returns 0 even when production starts, because the product comes later from onCraftDone.
        if (matched_->type == layout_->kind)
            startTimedProduction();
        return 0;
    default:
        return 0;
    }
}

int KnapsackGenerate::produce()
{
    if (!matched_)
        return 0;
    // The running total counts what lies in the result cell, the product
    // that started continuous mode included, so the cell never passes 99.
    if (continuous_) {
        const int total = runningTotal_ + matched_->count;
        // With 4 per batch the total climbs to 96; the next batch would make 100, so it is refused
        // and outputFull_ blocks further runs.
        if (total > kContinuousCap) {
            outputFull_ = true;
            return 0;
        }
        runningTotal_ = total;
    } else {
        runningTotal_ = matched_->count;
    }
    // The count is this batch, not the running total: setSlot takes a change, as the -1 for burnt
    // fuel shows.
    if (setSlot)
        setSlot(layout_->resultSlot, matched_->id, matched_->count);
    return 1;
}

void KnapsackGenerate::startTimedProduction()
{
    if (outputFull_)
        return;
    // The fire comes first, since startCrafting does nothing unless burning_ is set.
    if (!burning_)
        startBurning();
    if (!crafting_)
        startCrafting();
    state_ = kTimedState;
}

void KnapsackGenerate::startBurning()
{
    BagItem* item = itemAt ? itemAt(layout_->fuelSlot) : nullptr;
    if (!item || !timers_)
        return;
    auto f = fuels_.find(item->itemId);
    if (f == fuels_.end())
        return;
    const int burnSeconds = f->second.time;
    // The integer division drops the remainder: fuel of 25 seconds steps every 2 seconds up to 20
    // and burns out at 25.
    const float step = float(burnSeconds / 10); // whole seconds per fire step
    fuelStep_ = 0;
    if (onFuelProgress)
        onFuelProgress(0);
    for (int i = 1; i <= 10; ++i)
        timers_->addEvent([this](int id) { onFuelStep(id); }, int(step * i * 1000.0), i, kFuelGroup);
    timers_->addEvent([this](int id) { onFuelBurntOut(id); }, burnSeconds * 1000, 0, kFuelGroup);
    if (setSlot)
        setSlot(layout_->fuelSlot, 0, -1);
    burning_ = true;
}

void KnapsackGenerate::startCrafting()
{
    if (!burning_ || !matched_ || !timers_)
        return;
    // Fractions are kept here, so a 5 second recipe steps every 500 ms.
    const double step = matched_->time / 10.0;
    craftStep_ = 0;
    if (onCraftProgress)
        onCraftProgress(0);
    for (int i = 1; i <= 10; ++i)
        timers_->addEvent([this](int id) { onCraftStep(id); }, int(step * i * 1000.0), i, kCraftGroup);
    timers_->addEvent([this](int id) { onCraftDone(id); }, matched_->time * 1000, 0, kCraftGroup);
    crafting_ = true;
}

void KnapsackGenerate::onFuelStep(int i)
{
    fuelStep_ = i;
    if (onFuelProgress)
        onFuelProgress(i);
}

void KnapsackGenerate::onFuelBurntOut(int)
{
    // Must be cleared before update, which lights the next fuel item only if the grid still makes
    // something and the result has room.
    burning_ = false;
    fuelStep_ = -1;
    if (onFuelProgress)
        onFuelProgress(-1); // the fire goes out unless the next item lights
    update();
}

void KnapsackGenerate::onCraftStep(int i)
{
    // Once the fire is out the progress is hidden, but crafting_ stays set until onCraftDone.
    if (burning_ && state_ != 0) {
        craftStep_ = i;
        if (onCraftProgress)
            onCraftProgress(i);
    } else {
        craftStep_ = -1;
        if (onCraftProgress)
            onCraftProgress(-1);
    }
}

void KnapsackGenerate::onCraftDone(int)
{
    // Cleared first so that update below can start the next run.
    crafting_ = false;
    if (layout_->resultX == 0 && layout_->resultY == 0)
        return;
    craftStep_ = -1;
    // produce changes the result slot, so it has to be tested last. Inputs are used up only after
    // it succeeds; a full result cell leaves them in place.
    if (burning_ && state_ != 0 && produce() == 1) {
        // Has to be set before update, or match would clear the product just made.
        continuous_ = true;
        if (consumeMaterials)
            consumeMaterials(layout_->fuelSlot);
    }
    update();
}
