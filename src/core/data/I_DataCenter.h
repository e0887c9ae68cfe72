// The shared data store "DataCenter": values that several gameplay modules
// share without knowing each other (the local player's record, the map record,
// the player's HP in values A and B, and the cube and item texts). The world
// module creates and publishes it when the game starts.
#pragma once

#include <cstdint>

// The local player's identity, copied in and out whole (80 bytes).
struct LocPlayerInfo {
    std::int32_t playerId;
    char name[72];      // GBK, NUL-terminated
    std::int32_t extra; // the player's sex
};
static_assert(sizeof(LocPlayerInfo) == 80, "LocPlayerInfo is an 80-byte record");

// The record the network client delivers when the player enters a map; the
// store does not look inside. Its first int is the map type.
struct MapInitInfor {
    std::int32_t mapType;
    unsigned char rest[136];
};
static_assert(sizeof(MapInitInfor) == 140, "MapInitInfor is a 140-byte record");

// Texts of one cube or item; null texts and id -1 when the id is unknown.
struct ItemText {
    const wchar_t* name;
    const wchar_t* introduction;
    int id;
};

class I_DataCenter {
public:
    virtual int init() = 0;
    virtual void setLocPlayerInfo(const void* record80) = 0;
    virtual void setLocPlayerExtra(int extra) = 0;
    virtual LocPlayerInfo getLocPlayerInfo() = 0;
    virtual void setMapInitInfo(const void* record140) = 0;
    virtual MapInitInfor getMapInitInfo() = 0;
    // Loads the item text table on first use, in the language of that moment.
    virtual ItemText getItemText(int id) = 0;
    virtual void setValueA(int v) = 0;
    virtual int getValueA() = 0;
    virtual void setValueB(int v) = 0;
    virtual int getValueB() = 0;
    virtual ~I_DataCenter() = default;
};
