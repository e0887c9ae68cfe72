// The store's goods records, category lists and paging, as tables.
#include "quests/store/StoreGoods.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace store;

// Packs one goods record as the parser expects it: five 32-bit integers in the machine's own byte
// order, then a single hot byte, 21 bytes with no padding.
std::string rec(int item, int batch, int price, int reserved, int category, int hot)
{
    std::string r(21, '\0');
    const std::int32_t v[5] = {item, batch, price, reserved, category};
    std::memcpy(&r[0], v, 20);
    // A hot value of 200 may turn negative as a char, but its bits survive; the test below expects
    // 200 back, so the parser has to read this byte as unsigned.
    r[20] = static_cast<char>(hot);
    return r;
}

TEST(StoreGoodsRecords, WholeRecordsAreReadFieldByFieldAndAPartialOneIsIgnored)
{
    // The second record carries the extremes: a negative id, the largest 32-bit price, a category
    // outside the lists and a hot value above 127.
    const std::string two = rec(4, 16, 30, 9, 3, 1) + rec(-7, 1, 2147483647, 0, 77, 200);
    const struct {
        const char* what;
        std::string bytes;
        int records;
    } cases[] = {
        {"empty", "", 0},
        {"shorter than one record", two.substr(0, 20), 0},
        {"one", two.substr(0, 21), 1},
        {"two and a partial third", two + std::string(13, '\x55'), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The length alone decides the count: 20 bytes is one short of a record, and 42 + 13 = 55
        // bytes still gives two.
        const auto got = parseGoods(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_EQ(std::size_t(c.records), got.size());
    }
    const auto got = parseGoods(two.data(), 42);
    EXPECT_EQ(4, got[0].itemId);
    EXPECT_EQ(16, got[0].batchSize);
    EXPECT_EQ(30, got[0].price);
    EXPECT_EQ(9, got[0].reserved);
    EXPECT_EQ(3, got[0].category);
    EXPECT_EQ(1, got[0].hot);
    // listIndex is not among the packed bytes; it is the record's position in the parsed batch,
    // from 0.
    EXPECT_EQ(0, got[0].listIndex);
    EXPECT_EQ(-7, got[1].itemId);
    EXPECT_EQ(2147483647, got[1].price);
    EXPECT_EQ(200, got[1].hot);
    EXPECT_EQ(1, got[1].listIndex);
    // A null buffer with a positive length and a negative length both have to give an empty list.
    EXPECT_TRUE(parseGoods(nullptr, 42).empty());
    EXPECT_TRUE(parseGoods(two.data(), -21).empty());
}

TEST(StoreGoodsLists, EachRecordJoinsAllHotAndItsCategoryAndUnknownItemsStayListed)
{
    SItem known;
    known.id = 4;
    GoodsLists lists;
    auto lookup = [&](int id) -> SItem* { return id == 4 ? &known : nullptr; };
    // Item 4 is hot in category 2, so it counts three times. Item 7 (category 0, hot) joins only
    // all and hot, and item 8 (category 9) only all.
    std::string bytes = rec(4, 1, 1, 0, 2, 1) + rec(5, 1, 1, 0, 1, 0) + rec(6, 1, 1, 0, 3, 0) +
                        rec(7, 1, 1, 0, 0, 1) + rec(8, 1, 1, 0, 9, 0);
    lists.append(parseGoods(bytes.data(), int(bytes.size())), lookup);
    // all, hot, tools, materials, blocks
    const int sizes[] = {5, 2, 1, 1, 1};
    for (int c = 0; c < kCategoryCount; ++c)
        EXPECT_EQ(sizes[c], lists.size(c)) << c;
    EXPECT_EQ(4, lists.at(kMaterials, 0)->record.itemId) << "a hot material is under all, hot and materials";
    EXPECT_EQ(4, lists.at(kHot, 0)->record.itemId);
    EXPECT_TRUE(lists.at(kAll, 0)->known);
    EXPECT_FALSE(lists.at(kAll, 1)->known);
    EXPECT_EQ(nullptr, lists.at(kAll, 5));
    EXPECT_EQ(nullptr, lists.at(kAll, -1));
    EXPECT_EQ(nullptr, lists.at(9, 0));

    // append adds to what is there, 5 + 5 = 10, so replacing a list takes a clear first.
    lists.append(parseGoods(bytes.data(), int(bytes.size())), lookup);
    EXPECT_EQ(10, lists.size(kAll)) << "a list received twice is listed twice";
    lists.clear();
    for (int c = 0; c < kCategoryCount; ++c)
        EXPECT_EQ(0, lists.size(c));
}

TEST(StoreGoodsPaging, PagesOfTenWithIndexesOutsideTheListGivingNothing)
{
    const struct {
        int n, pages;
        // A first index of -1 with count 0 means that no slot on the page holds goods.
        std::map<int, std::pair<int, int>> shown; // page -> (first index, count)
    } cases[] = {
        {0, 0, {{1, {-1, 0}}}},
        {5, 1, {{1, {0, 5}}}},
        {20, 2, {{1, {0, 10}}, {2, {10, 10}}}},
        {25, 3, {{3, {20, 5}}, {4, {-1, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.pages, pageCount(c.n));
        for (const auto& [page, want] : c.shown) {
            int count = 0, first = -1;
            // With 25 goods, page 3 fills slots 0 to 4 with indexes 20 to 24, and its other five
            // slots give -1.
            for (int slot = 0; slot < kGoodsPerPage; ++slot)
                if (int i = slotIndex(page, slot, c.n); i >= 0) {
                    first = first < 0 ? i : first;
                    ++count;
                }
            EXPECT_EQ(want.first, first) << "page " << page;
            EXPECT_EQ(want.second, count) << "page " << page;
        }
        // Slots run from 0 to 9 but pages start at 1, so page 0 gives -1 whatever the list size.
        EXPECT_EQ(-1, slotIndex(1, -1, c.n));
        EXPECT_EQ(-1, slotIndex(1, 10, c.n));
        EXPECT_EQ(-1, slotIndex(0, 0, c.n));
    }
    // next and previous: an empty list stays on page 1; the last page stays shown.
    const struct {
        // Page 3 of 25 goods is the last, so next stays at 3; page 0 goes to 1 in both directions.
        int page, n, next, prev;
    } moves[] = {{1, 0, 1, 1}, {1, 25, 2, 1}, {3, 25, 3, 2}, {2, 20, 2, 1}, {0, 5, 1, 1}};
    for (const auto& m : moves) {
        EXPECT_EQ(m.next, nextPage(m.page, m.n)) << m.page << " of " << m.n;
        EXPECT_EQ(m.prev, prevPage(m.page)) << m.page;
    }
}

} // namespace
