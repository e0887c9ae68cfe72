// How a weapon finds what it hit. A creature's model node is named
// "type:standard,obj:" followed by the decimal address of the creature's
// PickHandle; the weapons read the number back and use it only when it names
// a handle that is alive (registered here), so a stale or foreign number in a
// node name is never followed. Main thread only.
#pragma once

#include <cstdint>
#include <set>

// What a weapon does to a creature it hit.
class I_HitTarget {
public:
    virtual int hitTargetId() = 0;                       // the creature's server id
    virtual void playHitAction(const wchar_t* name) = 0; // e.g. "被打"
protected:
    ~I_HitTarget() = default; // owned by the creature manager
};

struct PickHandle {
    std::int32_t kind = 0;         // 2 a creature
    I_HitTarget* owner = nullptr;  // the creature
};

namespace pickhandle {

inline std::set<const PickHandle*>& live()
{
    static std::set<const PickHandle*> handles;
    return handles;
}
// The creature registers its handle while its model can be hit.
inline void add(const PickHandle* h) { live().insert(h); }
inline void remove(const PickHandle* h) { live().erase(h); }
// The handle at that address, when one is registered there.
inline PickHandle* find(long long address)
{
    for (const PickHandle* h : live())
        if (reinterpret_cast<std::uintptr_t>(h) == static_cast<std::uintptr_t>(address))
            return const_cast<PickHandle*>(h);
    return nullptr;
}

} // namespace pickhandle
