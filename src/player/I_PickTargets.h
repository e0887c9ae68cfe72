// What the number in a creature's node name stands for. A creature's two
// models are named "type:standard,obj:" + a handle of this table; the weapons'
// hit test reads the number and looks it up here. Handles are never reused
// while the process runs, and a number the table does not hold (a creature
// already deleted, a forged or garbled name) is no hit. Main thread only.
#pragma once

class I_PickTarget {
public:
    // The server's id of the creature (what a hit message carries).
    virtual int pickId() = 0;
    // Plays a named action on it ("被打" when it is hit).
    virtual void playAction(const wchar_t* name) = 0;

protected:
    ~I_PickTarget() = default; // owned by its manager
};

struct PickEntry {
    int kind = 0; // 2: a creature
    I_PickTarget* target = nullptr;
};

namespace pick {

constexpr int KindCreature = 2;
// The creature prefix of node names; the handle follows it.
constexpr const wchar_t* CreaturePrefix = L"type:standard,obj:";

// A new handle (1 and up) for the target.
long long add(int kind, I_PickTarget* target);
// The handle no longer finds anything.
void release(long long handle);
bool find(long long handle, PickEntry& out);

} // namespace pick
