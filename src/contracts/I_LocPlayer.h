// The local player "LocPlayer" as the game logic sees it: the item
// definitions and the held item, the cube edit hooks, the edit permission of
// the current map and the safe zone. The camera controller is its body and
// eye. The world creates it, publishes it as "LocPlayer" and calls start at
// once; after the first map load it calls onMapFirstLoadDone. Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/SItem.h"
#include "net/NetRecords.h"

class I_LocPlayer {
public:
    virtual void start() = 0;
    virtual void stop() = 0;
    // Posts the game start (user event 10), starts the camera and the script timer.
    virtual void onMapFirstLoadDone() = 0;
    // The cube next to the picked face, in world units; an out already set
    // (all three non-zero) is kept. False when nothing usable is picked.
    virtual bool getInsertPos(pos_t<int>& out) = 0;
    // The inventory's drop hook.
    virtual void onItemDrop(DropItem item) = 0;
    // Makes the definition of itemId the held item (-1: nothing held) and
    // shows it in the hand.
    virtual void setCurItem(int itemId) = 0;
    // A copy of the definition of itemId; false, out untouched, when there is none.
    virtual bool getItem(int itemId, SItem& out) = 0;
    virtual int getItemIdByName(const wchar_t* name) = 0;
    virtual SItem& getCurItem() = 0;
    // Plays a hand action ("Wave", "Eat", "Error") on the held-item model.
    virtual void playHandAction(const wchar_t* action) = 0;
    // Whether the player's cube lies in none of the safe zones; false before
    // the game has started.
    virtual bool isOutOfSafeZone() = 0;
    virtual ~I_LocPlayer() = default;
};
