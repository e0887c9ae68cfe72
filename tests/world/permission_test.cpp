// Edit permissions of the main world, homes and dungeon copies.
#include "world/PermissionChecker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Asks permission checkers of the three kinds whether a position may be edited, after feeding them
// regions, boxes and permitted homes. Regions travel as a packed list of 32-bit words: the count,
// then seven words each for the id, the min corner and the max corner, so two regions take 15
// words or 60 bytes. The checker lives in a holder and must be switched in before regions or boxes
// are loaded. The permitted homes are kept outside the holder, shared by the whole process, so
// each test has to start and end with them cleared.
std::vector<std::int32_t> regionList(const std::vector<RegionBox>& regions)
{
    std::vector<std::int32_t> out(1 + 7 * regions.size());
    out[0] = std::int32_t(regions.size());
    std::memcpy(out.data() + 1, regions.data(), regions.size() * sizeof(RegionBox));
    return out;
}

int load(CheckerHolder& h, const std::vector<RegionBox>& regions)
{
    auto list = regionList(regions);
    // The length is given in bytes. The list dies on return, so its pointer is good only during
    // this call.
    return loadCheckerRegions(h, list.data(), int(list.size() * 4));
}

struct Permissions : ::testing::Test {
    CheckerHolder holder;
    // Cleared before as well as after, so homes left by other code in the process cannot decide a
    // test.
    Permissions() { clearPermittedHomes(holder); }
    ~Permissions() override { clearPermittedHomes(holder); }
};

} // namespace

TEST_F(Permissions, HomeRegionsDecideByThePermittedList)
{
    switchPermissionChecker(holder, checkerKindForMapType(1));
    ASSERT_EQ(1, holder->kind());
    ASSERT_EQ(1, load(holder, {{7, 10, 0, 10, 20, 159, 20}}));
    addPermittedHome(7);
    // Both borders belong to the region: x 10 is its min, z 20 its max.
    EXPECT_EQ(PermAllowed, checkPermission(holder, {10, 5, 20}));
    EXPECT_EQ(PermRefused, checkPermission(holder, {9, 5, 20}));
    // Takes effect at the next question, without loading the regions again.
    removePermittedHome(7);
    EXPECT_EQ(PermNotGranted, checkPermission(holder, {15, 5, 15}));

    // Overlapping regions: the smaller min corner (x first) decides.
    load(holder, {{8, 12, 0, 0, 30, 159, 30}, {9, 11, 0, 0, 30, 159, 60}});
    addPermittedHome(9);
    EXPECT_EQ(PermNotGranted, checkPermission(holder, {15, 5, 15})) << "home 7 at x 10 comes first";
    // z 60 lies past home 8, which ends at 30, and x 25 past home 7, which ends at 20.
    EXPECT_EQ(PermAllowed, checkPermission(holder, {25, 60, 60})) << "only home 9 holds it";

    // A region with the same min corner replaces the earlier one.
    load(holder, {{7, 10, 0, 10, 20, 159, 20}, {9, 10, 0, 10, 20, 159, 20}});
    // Home 9 now stands at corner (10, 0, 10) in place of home 7, and it is permitted.
    EXPECT_EQ(PermAllowed, checkPermission(holder, {15, 5, 15}));
}

TEST_F(Permissions, CopiesAndTheWorldRefuseInsideProtectedPlaces)
{
    switchPermissionChecker(holder, checkerKindForMapType(2));
    ASSERT_EQ(2, holder->kind());
    load(holder, {{1, 0, 0, 0, 5, 5, 5}});
    // The reverse of a home: inside a region is refused, and outside all of them is allowed.
    EXPECT_EQ(PermRefused, checkPermission(holder, {5, 5, 5}));
    EXPECT_EQ(PermAllowed, checkPermission(holder, {6, 5, 5}));

    switchPermissionChecker(holder, checkerKindForMapType(7));
    ASSERT_EQ(0, holder->kind()) << "unknown map types fall back to the world";
    EXPECT_EQ(1, load(holder, {{1, 0, 0, 0, 500, 159, 500}})) << "the world ignores regions";
    addCheckerBox(holder, {0, 0, 0}, {100, 159, 100});
    EXPECT_EQ(PermRefused, checkPermission(holder, {50, 60, 50}));
    // The region loaded above reaches to 500 and would hold this position, so the answer shows
    // that only the box counts.
    EXPECT_EQ(PermAllowed, checkPermission(holder, {101, 60, 50}));
    EXPECT_TRUE(checkerInBoxes(holder, {100, 159, 100}));
    EXPECT_FALSE(checkerInBoxes(holder, {100, 160, 100}));
}

TEST_F(Permissions, SwitchingKeepsACheckerOfTheSameKindButEmptiesIt)
{
    EXPECT_EQ(PermNoChecker, checkPermission(holder, {1, 1, 1}));
    EXPECT_EQ(0, loadCheckerRegions(holder, nullptr, 0));
    EXPECT_EQ(0, addCheckerBox(holder, {0, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(checkerInBoxes(holder, {0, 0, 0}));

    switchPermissionChecker(holder, checkerKindForMapType(1));
    PermissionChecker* home = holder.get();
    load(holder, {{7, 0, 0, 0, 10, 10, 10}});
    addCheckerBox(holder, {0, 0, 0}, {1, 1, 1});
    switchPermissionChecker(holder, checkerKindForMapType(3)); // a family home is a home too
    EXPECT_EQ(home, holder.get());
    // A home checker refuses outside all regions. Had home 7 stayed, the answer would be
    // PermNotGranted.
    EXPECT_EQ(PermRefused, checkPermission(holder, {5, 5, 5})) << "regions emptied";
    EXPECT_FALSE(checkerInBoxes(holder, {0, 0, 0})) << "boxes emptied";
    switchPermissionChecker(holder, 2);
    EXPECT_NE(nullptr, holder);
    EXPECT_EQ(2, holder->kind());
    // An unknown kind gives no checker, unlike an unknown map type, which falls back to kind 0.
    EXPECT_EQ(nullptr, createPermissionChecker(5));
}

TEST_F(Permissions, ARegionListWhoseCountDoesNotFitItsLengthIsDropped)
{
    switchPermissionChecker(holder, 2);
    auto list = regionList({{1, 0, 0, 0, 5, 5, 5}, {2, 10, 0, 10, 15, 5, 15}});
    const int len = int(list.size() * 4);
    const struct {
        const char* what;
        std::int32_t count;
        int len;
    } bad[] = {{"count past the bytes", 3, len},
               {"cut record", 2, len - 1},
               {"negative count", -1, len},
               {"huge count", 0x7fffffff, len},
               {"shorter than the count", 1, 3}};
    for (const auto& b : bad) {
        list[0] = b.count;
        EXPECT_EQ(0, loadCheckerRegions(holder, list.data(), b.len)) << b.what;
        // Position (1, 1, 1) lies in the first record, which is whole in most cases; allowed means
        // that not even that one was taken.
        EXPECT_EQ(PermAllowed, checkPermission(holder, {1, 1, 1})) << b.what;
    }
    list[0] = 1; // fewer than sent is fine
    EXPECT_EQ(1, loadCheckerRegions(holder, list.data(), len));
    EXPECT_EQ(PermRefused, checkPermission(holder, {1, 1, 1}));
    // Inside the second region, which the count of 1 leaves out.
    EXPECT_EQ(PermAllowed, checkPermission(holder, {12, 1, 12}));
}

TEST_F(Permissions, PermittedHomesStaySortedWithoutDuplicates)
{
    addPermittedHome(5);
    addPermittedHome(5);
    EXPECT_EQ((std::vector<std::int32_t>{5}), permittedHomes());
    addPermittedHome(9);
    addPermittedHome(3);
    EXPECT_EQ((std::vector<std::int32_t>{3, 5, 9}), permittedHomes());
    removePermittedHome(5);
    removePermittedHome(42);
    EXPECT_EQ((std::vector<std::int32_t>{3, 9}), permittedHomes());
    // Puts a checker in the holder, so that the clearing can be seen to drop it along with the
    // homes.
    switchPermissionChecker(holder, 0);
    clearPermittedHomes(holder);
    EXPECT_TRUE(permittedHomes().empty());
    EXPECT_EQ(nullptr, holder);
}
