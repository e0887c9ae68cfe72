/*
 * Turns a goods payload into records, sorts them into category lists and does the arithmetic for
 * paging through a list. Records from parseGoods go to append, which pairs each with its item
 * definition; the paging functions need only a list's size, and a valid slotIndex result suits
 * at().
 */
#include "quests/store/StoreGoods.h"

#include <cstring>

namespace store {

namespace {

// Widened to unsigned before shifting, since a byte of 128 or more shifted by 24 would overflow
// int.
std::int32_t i32At(const unsigned char* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 |
                                     static_cast<std::uint32_t>(p[3]) << 24);
}

// Gives list() something to refer to for a category out of range.
const std::vector<std::shared_ptr<StoreGoods>> kNone;

} // namespace

std::vector<GoodsRecord> parseGoods(const void* data, int len)
{
    std::vector<GoodsRecord> out;
    if (!data || len < kRecordBytes)
        return out;
    const auto* p = static_cast<const unsigned char*>(data);
    const int n = len / kRecordBytes;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i, p += kRecordBytes) {
        GoodsRecord r;
        r.itemId = i32At(p);
        r.batchSize = i32At(p + 4);
        r.price = i32At(p + 8);
        r.reserved = i32At(p + 12);
        r.category = i32At(p + 16);
        r.hot = p[20];
        r.listIndex = i;
        out.push_back(r);
    }
    return out;
}

void GoodsLists::append(const std::vector<GoodsRecord>& records, const Lookup& lookup)
{
    for (const GoodsRecord& r : records) {
        auto goods = std::make_shared<StoreGoods>();
        goods->record = r;
        if (SItem* def = lookup ? lookup(r.itemId) : nullptr) {
            goods->known = true;
            goods->item = *def;
        }
        // The lists share one object per record, so at() pointers last until clear() unless a
        // list's shared_ptr was copied.
        lists_[kAll].push_back(goods);
        if (r.hot)
            lists_[kHot].push_back(goods);
        // Relies on kTools, kMaterials and kBlocks following kHot in order: category 2 lands in
        // kMaterials.
        if (r.category >= 1 && r.category <= 3)
            lists_[kHot + r.category].push_back(goods);
    }
}

void GoodsLists::clear()
{
    for (auto& l : lists_)
        l.clear();
}

const std::vector<std::shared_ptr<StoreGoods>>& GoodsLists::list(int category) const
{
    return category >= 0 && category < kCategoryCount ? lists_[category] : kNone;
}

const StoreGoods* GoodsLists::at(int category, int index) const
{
    const auto& l = list(category);
    return index >= 0 && index < static_cast<int>(l.size()) ? l[index].get() : nullptr;
}

// Rounds up: 21 goods give 30 / 10 = 3 pages.
int pageCount(int n) { return n <= 0 ? 0 : (n + kGoodsPerPage - 1) / kGoodsPerPage; }

int slotIndex(int page, int slot, int n)
{
    if (slot < 0 || slot >= kGoodsPerPage || page < 1 || page > pageCount(n))
        return -1;
    // With 21 goods, page 3 slot 0 gives 20; slot 1 gives 21, hence -1.
    const int index = (page - 1) * kGoodsPerPage + slot;
    return index < n ? index : -1;
}

int nextPage(int page, int n)
{
    if (page < 1)
        return 1;
    // A page past the end is returned unchanged, not pulled back.
    return page < pageCount(n) ? page + 1 : page;
}

int prevPage(int page) { return page > 1 ? page - 1 : 1; }

} // namespace store
