// The creature manager "SpiritMgr": every creature the server shows, their
// models, moves, attacks, deaths and light. The world creates one private
// instance, fills its two hooks, calls init once and hands it the server's
// creature messages. A creature killed by the local player is recognised by
// the local player's id in the shared store (DataCenter). Main thread only.
#pragma once

#include "base/Pos.h"
#include "engine/posge.h"
#include "net/NetRecords.h"

#include <functional>
#include <string>

class I_SpiritMgr {
public:
    // Filled by the world before init.
    std::function<int(const wchar_t*)> itemIdHook; // an item's id by its name
    std::function<posge()> cameraPosHook;          // where the camera stands

    // Loads the creature models.
    virtual void init() = 0;
    // A creature (type 1 to 6) appears at pos (engine units).
    virtual void addSpirit(int id, int type, pos_t<int> pos) = 0;
    virtual void moveSpirits(SpriteMove* moves, int count) = 0;
    // The creature goes, a little later.
    virtual void onSpiritLeave(int id) = 0;
    virtual void onSpiritDied(SpiritDied died) = 0;
    // The creature plays its attack toward the point (engine units).
    virtual void spiritAttack(int id, float x, float y, float z) = 0;
    virtual void setAllLight(int level) = 0;
    // The creature's name; "动物" for an id the manager does not hold.
    virtual std::wstring getSpiritName(int id) = 0;
    // Destroys every creature and empties the tables.
    virtual void clearSpirits() = 0;
    virtual ~I_SpiritMgr() = default;
};
