// The two process-wide tables that dress other players' avatars: the
// held-item table ("config/Tools/Tools.jml": an item's mesh, texture and
// placement in the right hand) and the equipment table
// ("config/Tools/match.xml": an item's pieces, each on its own joint).
// Loaded once by the player manager; the avatars only look entries up.
#pragma once

#include "base/ItemIds.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct EquipInfo {
    int id = 0;            // item id; 0 for pieces of the equipment table
    std::wstring meshPath; // full paths
    std::wstring texturePath;
    std::wstring bodypart; // the joint that carries it
    float equipPos[3] = {0, 0, 0};
    float equipScale[3] = {0, 0, 0}; // read, not used when attaching
    float equipRot[3] = {0, 0, 0};   // degrees, relative to the joint
};

namespace equip {

// Reserved ids: equipment entries to take off when body slot 0 to 3 is
// emptied, the default pieces put on instead, and the hand placement of any cube.
constexpr int TakeOffBase = 6501;
constexpr int DefaultBase = 6613;
constexpr int CubeInHand = itemid::CubeInHand;

// Reads both files under the resource root (a later load replaces entries of
// the same id). An entry whose texture cannot be opened is skipped (a set of
// the equipment table with such a piece is skipped whole); the answer names
// each skipped entry, one line each, for the log.
std::vector<std::wstring> load(const std::wstring& root,
                               const std::function<bool(const std::wstring&)>& fileOpens);
void clear();

const EquipInfo* heldItem(int id);
const std::vector<EquipInfo>* equipSet(int id);

// "x,y,z" as three floats; a missing or unreadable part reads 0.
void parseVector(const std::wstring& text, float out[3]);

} // namespace equip
