/*
 * Gives out numeric handles for pick targets and looks them up in one shared table, which holds
 * plain pointers and does not own the targets.
 */
#include "player/I_PickTargets.h"

#include <unordered_map>

namespace {

struct Table {
    std::unordered_map<long long, PickEntry> entries;
    long long next = 1;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

namespace pick {

long long add(int kind, I_PickTarget* target)
{
    Table& t = table();
    // Handles count up from 1 and are not reused, so a released one is not found again.
    const long long handle = t.next++;
    t.entries[handle] = PickEntry{kind, target};
    return handle;
}

void release(long long handle) { table().entries.erase(handle); }

bool find(long long handle, PickEntry& out)
{
    Table& t = table();
    auto it = t.entries.find(handle);
    if (it == t.entries.end())
        return false;
    out = it->second;
    return true;
}

} // namespace pick
