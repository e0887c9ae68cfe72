// The cube types (a cube record's type, the kind tables' ids) that code
// compares against, named after what the game does with them, in order of
// value. Every other type is plain: how it looks and behaves comes from
// "terrain.jml" and the scripts. Item ids are in base/ItemIds.h.
#pragma once

namespace cubetype {

constexpr int Empty = 0;
constexpr int Grass = 2; // a hoe tills it into farmland, a sapling grows on it
constexpr int Dirt = 3;  // likewise
constexpr int Water = 8;
constexpr int Leaves = 18;           // an arrow flies through
constexpr int Glass = 20;            // lets light through whatever the tables say
constexpr int TallGrass = 31;        // an arrow flies through
constexpr int Glowstone = 59;        // gives light of level 1 whatever the tables say
constexpr int Lamp = 60;             // likewise
constexpr int Torch = 61;            // two crossing planes drawn whole; light of level 2
constexpr int BreaksUnderFoot = 103; // dug (heard) as soon as the player stands on it
constexpr int Contact = 105;         // operated while the player is in it, at most every 500 ms
constexpr int Farmland = 877;        // tilled, no water near; seeds grow on it
constexpr int WetFarmland = 878;     // tilled next to water; seeds grow on it
constexpr int FirstModel = 1000;     // 1000 to 1050: shaped models (isModel)
constexpr int DoorLower = 1000;      // a closed door's two halves
constexpr int DoorUpper = 1001;
constexpr int OpenDoorLower = 1002; // an open door's two halves
constexpr int OpenDoorUpper = 1003;
constexpr int Ladder = 1006;
constexpr int FencePost = 1007;    // weighs 7 in a chunk build's cost
constexpr int Sign = 1008;         // a notice board: the player writes its text
constexpr int Anvil = 1016;        // weighs 4 in a chunk build's cost
constexpr int BrewingStand = 1017; // likewise
constexpr int LastModel = 1050;
constexpr int CopyEntrance = 3101;       // placing it creates a dungeon copy; also a trigger resting 30 s
constexpr int Trigger10s = 3102;         // triggers: operated when stepped on, then resting 10 s
constexpr int Trigger30s = 3103;         // or 30 s
constexpr int FirstArrowPassable = 3702; // 3702 to 3998: an arrow flies through
constexpr int LastArrowPassable = 3998;
constexpr int CookingPot = 4000; // containers: placed, each gets a panel of its own
constexpr int Furnace = 4002;
constexpr int Chest = 4003;
constexpr int PlantedSeed = 8001; // 8001 and 8002: an arrow flies through
constexpr int PlantedSeed2 = 8002;

// Types 1000 to 1050: drawn with every face of their model, never hiding a neighbour's face.
constexpr bool isModel(int type) { return type >= FirstModel && type <= LastModel; }

} // namespace cubetype
