// The store's goods as the server lists them: the 21-byte records of
// "获取商城列表" and "商城物品刷新", the five category lists they fill, and the
// paging of a list ten goods to a page.
#pragma once

#include "base/SItem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace store {

constexpr int kRecordBytes = 21;
constexpr int kGoodsPerPage = 10;

// One goods record on the wire (little-endian, packed back to back).
struct GoodsRecord {
    std::int32_t itemId = 0;
    std::int32_t batchSize = 0; // items in one batch
    std::int32_t price = 0;     // coins for one batch
    std::int32_t reserved = 0;
    std::int32_t category = 0; // 1 tools, 2 materials, 3 blocks, else only in "all"
    std::uint8_t hot = 0;      // nonzero: also under "hot"
    std::int32_t listIndex = 0; // position in the message that brought it
};

// The whole records of a payload (a trailing partial record is ignored);
// nothing for a null payload or a length below one record.
std::vector<GoodsRecord> parseGoods(const void* data, int len);

// A goods item as the store keeps it: its record and, when the item table
// knows the id, a copy of the item's definition.
struct StoreGoods {
    GoodsRecord record;
    bool known = false;
    SItem item;
};

enum Category { kAll = 0, kHot, kTools, kMaterials, kBlocks, kCategoryCount };

// The five lists: every record under kAll, hot ones under kHot, categories
// 1-3 under their own list.
class GoodsLists {
public:
    using Lookup = std::function<SItem*(int itemId)>;
    // Appends the records (a repeated list is listed twice).
    void append(const std::vector<GoodsRecord>& records, const Lookup& lookup);
    void clear();
    const std::vector<std::shared_ptr<StoreGoods>>& list(int category) const;
    int size(int category) const { return static_cast<int>(list(category).size()); }
    // The goods at that index of the list, null outside it.
    const StoreGoods* at(int category, int index) const;

private:
    std::array<std::vector<std::shared_ptr<StoreGoods>>, kCategoryCount> lists_;
};

// Paging of a list of n goods, pages numbered from 1.
int pageCount(int n);
// The goods index of slot 0..9 on the page; -1 when the page has no goods
// there (past the end, a slot outside 0..9, a page outside 1..pageCount).
int slotIndex(int page, int slot, int n);
// The page after "next": one more while there is one, else the same; never below 1.
int nextPage(int page, int n);
// The page after "previous": one less, never below 1.
int prevPage(int page);

} // namespace store
