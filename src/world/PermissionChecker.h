// Who may edit which cube: one checker per kind of map (main world, homes,
// dungeon copies). The player code holds one, swaps it on every map entry,
// fills it from server messages and asks it in its edit filter: only result 1
// lets an edit through. Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/PosOrder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One region as the server sends it: id, min corner, max corner (cube
// coordinates, corners inclusive), seven little-endian int32.
struct RegionBox {
    std::int32_t id = 0;
    std::int32_t minX = 0, minY = 0, minZ = 0;
    std::int32_t maxX = 0, maxY = 0, maxZ = 0;
};
static_assert(sizeof(RegionBox) == 28, "a region is 28 bytes on the wire");

struct Box {
    pos_t<int> min;
    pos_t<int> max;
};

// Results of check.
enum : int {
    PermNoChecker = 0, // no checker held: refused
    PermAllowed = 1,
    PermRefused = 2,   // outside every home region, or inside a protected region or box
    PermNotGranted = 3 // inside a home region whose id is not permitted
};

class PermissionChecker {
public:
    virtual ~PermissionChecker() = default;
    virtual int clearRegions() = 0;
    // The region list (int32 count, then count regions) of `lenBytes` bytes.
    // A list whose count does not fit its length is dropped whole (0).
    virtual int loadRegions(const std::int32_t* list, int lenBytes) = 0;
    int addBox(pos_t<int> min, pos_t<int> max);
    bool inBoxes(pos_t<int> p) const;
    virtual int check(pos_t<int> p) = 0;
    virtual int kind() const = 0;

    void clearBoxes() { boxes_.clear(); }

protected:
    std::vector<Box> boxes_;
};

class WorldChecker : public PermissionChecker {
public:
    int clearRegions() override { return 1; }
    int loadRegions(const std::int32_t*, int) override { return 1; }
    int check(pos_t<int> p) override { return inBoxes(p) ? PermRefused : PermAllowed; }
    int kind() const override { return 0; }
};

// Holds regions keyed by their min corner; a later region with the same corner replaces the earlier.
class RegionChecker : public PermissionChecker {
public:
    int clearRegions() override;
    int loadRegions(const std::int32_t* list, int lenBytes) override;

protected:
    std::map<pos_t<int>, RegionBox, PosLess<int>> regions_;
};

class HomeChecker : public RegionChecker {
public:
    int check(pos_t<int> p) override;
    int kind() const override { return 1; }
};

class CopyChecker : public RegionChecker {
public:
    int check(pos_t<int> p) override;
    int kind() const override { return 2; }
};

using CheckerHolder = std::unique_ptr<PermissionChecker>;

// Kind 0 world, 1 home, 2 copy; null for any other kind.
CheckerHolder createPermissionChecker(int kind);
// The checker kind for a map type: 1 personal home and 3 family home are
// homes, 2 is a dungeon copy, everything else the main world.
int checkerKindForMapType(int mapType);
// Same kind: the checker is kept, its boxes and regions emptied. Else a new one.
void switchPermissionChecker(CheckerHolder& holder, int kind);
int loadCheckerRegions(CheckerHolder& holder, const std::int32_t* list, int lenBytes);
int addCheckerBox(CheckerHolder& holder, pos_t<int> min, pos_t<int> max);
bool checkerInBoxes(CheckerHolder& holder, pos_t<int> p);
int checkPermission(CheckerHolder& holder, pos_t<int> p);

// The process-wide list of homes the player may build in, sorted, no duplicates.
int addPermittedHome(int id);
int removePermittedHome(int id);
// Empties the list and drops the held checker (when the player code starts).
int clearPermittedHomes(CheckerHolder& holder);
const std::vector<std::int32_t>& permittedHomes();
