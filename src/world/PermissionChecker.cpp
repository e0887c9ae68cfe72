/*
 * Decides whether a cube may be edited, by testing its position against boxes or regions. The free
 * functions work on a holder that may be empty and pass calls to the checker in it. A switch picks
 * the checker, regions and boxes are then loaded into it, and check gives the verdict. The
 * permitted home ids live outside the checkers, in one list for the process, so they survive a
 * switch.
 */
#include "world/PermissionChecker.h"

#include <algorithm>
#include <cstring>

namespace {

// Must stay sorted, because HomeChecker::check looks ids up by binary search.
std::vector<std::int32_t> g_permittedHomes;

bool contains(pos_t<int> min, pos_t<int> max, pos_t<int> p)
{
    // Both corners count as inside. If min exceeds max on some axis, nothing is inside.
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool inRegion(const RegionBox& r, pos_t<int> p)
{
    return contains({r.minX, r.minY, r.minZ}, {r.maxX, r.maxY, r.maxZ}, p);
}

} // namespace

int PermissionChecker::addBox(pos_t<int> min, pos_t<int> max)
{
    boxes_.push_back({min, max});
    return 1;
}

bool PermissionChecker::inBoxes(pos_t<int> p) const
{
    for (const Box& b : boxes_)
        if (contains(b.min, b.max, p))
            return true;
    return false;
}

int RegionChecker::clearRegions()
{
    regions_.clear();
    return 1;
}

int RegionChecker::loadRegions(const std::int32_t* list, int lenBytes)
{
    if (!list || lenBytes < 4)
        return 0;
    std::int32_t count;
    std::memcpy(&count, list, 4);
    // The count comes from the server: it must fit the bytes that came with it.
    const long long room = (static_cast<long long>(lenBytes) - 4) / static_cast<long long>(sizeof(RegionBox));
    // Comparing with the room avoids multiplying a count that could overflow. With 60 bytes, (60 -
    // 4) / 28 = 2 regions fit, so a count of 3 is refused before anything is stored.
    if (count < 0 || count > room)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(list) + 4;
    for (std::int32_t i = 0; i < count; ++i) {
        RegionBox r;
        std::memcpy(&r, bytes + std::size_t(i) * sizeof(RegionBox), sizeof r);
        // Regions add to those already held; a fresh list needs clearRegions first.
        regions_[pos_t<int>{r.minX, r.minY, r.minZ}] = r;
    }
    return 1;
}

int HomeChecker::check(pos_t<int> p)
{
    // The first region in key order that contains the cube decides; later overlapping ones are not
    // asked. With no regions loaded, everything is refused.
    for (const auto& kv : regions_) {
        if (!inRegion(kv.second, p))
            continue;
        return std::binary_search(g_permittedHomes.begin(), g_permittedHomes.end(), kv.second.id) ? PermAllowed
                                                                                                  : PermNotGranted;
    }
    return PermRefused;
}

int CopyChecker::check(pos_t<int> p)
{
    // The reverse of homes: regions protect, so an empty set allows every cube, and region ids
    // play no part.
    for (const auto& kv : regions_)
        if (inRegion(kv.second, p))
            return PermRefused;
    return PermAllowed;
}

CheckerHolder createPermissionChecker(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<WorldChecker>();
    case 1:
        return std::make_unique<HomeChecker>();
    case 2:
        return std::make_unique<CopyChecker>();
    default:
        return nullptr;
    }
}

int checkerKindForMapType(int mapType)
{
    switch (mapType) {
    case 1:
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

void switchPermissionChecker(CheckerHolder& holder, int kind)
{
    if (holder && holder->kind() == kind) {
        holder->clearBoxes();
        holder->clearRegions();
        return;
    }
    // An unknown kind leaves the holder empty, and checkPermission then answers PermNoChecker.
    holder = createPermissionChecker(kind);
}

int loadCheckerRegions(CheckerHolder& holder, const std::int32_t* list, int lenBytes)
{
    return holder ? holder->loadRegions(list, lenBytes) : 0;
}

int addCheckerBox(CheckerHolder& holder, pos_t<int> min, pos_t<int> max)
{
    return holder ? holder->addBox(min, max) : 0;
}

bool checkerInBoxes(CheckerHolder& holder, pos_t<int> p) { return holder && holder->inBoxes(p); }

int checkPermission(CheckerHolder& holder, pos_t<int> p) { return holder ? holder->check(p) : PermNoChecker; }

int addPermittedHome(int id)
{
    // Skipping known ids keeps them unique, which lets removePermittedHome stop after erasing one
    // entry.
    if (std::find(g_permittedHomes.begin(), g_permittedHomes.end(), id) == g_permittedHomes.end()) {
        g_permittedHomes.push_back(id);
        std::sort(g_permittedHomes.begin(), g_permittedHomes.end());
    }
    return 1;
}

int removePermittedHome(int id)
{
    auto it = std::find(g_permittedHomes.begin(), g_permittedHomes.end(), id);
    // Erasing keeps the rest in order, so no new sort is needed.
    if (it != g_permittedHomes.end())
        g_permittedHomes.erase(it);
    return 1;
}

int clearPermittedHomes(CheckerHolder& holder)
{
    g_permittedHomes.clear();
    // Checks answer PermNoChecker from here until switchPermissionChecker makes a new checker.
    holder.reset();
    return 1;
}

const std::vector<std::int32_t>& permittedHomes() { return g_permittedHomes; }
