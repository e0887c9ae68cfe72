// The item ids (the kind table's ids of what a player holds) that code
// compares against, named after what the game does with them, in order of
// value. Held cubes compared as cubes (containers, the copy entrance, the
// sign) are in base/CubeTypes.h.
#pragma once

namespace itemid {

constexpr int BareHand = 4001;   // held at the start; the hand model also for ids of 0 and below
constexpr int CubeInHand = 5000; // the generic held tool, and how a held cube is carried
constexpr int FirstTool = 5002;  // 5002 to 7000: tools; a kind of these ids digs without the gravel sound
constexpr int WoodenHoe = 5002;  // the hoes till grass and dirt into farmland
constexpr int StoneHoe = 5012;
constexpr int IronHoe = 5022;
constexpr int GoldHoe = 5032;
constexpr int DiamondHoe = 5036;
constexpr int HomeDigTool = 5039; // 5039 and 5040 dig at once on home maps
constexpr int HomeDigTool2 = 5040;
constexpr int LastTool = 7000;
constexpr int Bucket = 7019;      // filled from water
constexpr int Bottle = 7022;      // filled from water
constexpr int OperateTool = 7500; // operates the picked cube (ClientMsg::OperateCube)
constexpr int FirstSeed = 8001;   // 8001 to 8949: seeds, planted on farmland; 8001 is never eaten
constexpr int LastSeed = 8949;
constexpr int FirstSapling = 8951; // 8951 to 8999: saplings, planted on grass or dirt
constexpr int LastSapling = 8999;
constexpr int WaterBlock = 9000; // placed as water: the scripts hear of it as cube type Water

} // namespace itemid
