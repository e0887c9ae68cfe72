// What the scripts declare about the world, and the edits they queue: the
// node and sub-node registries, the mods' folders and the block-operation
// queue. Written only while the start scripts run (the host seals it after
// "init.lua"); from then on the light and render threads read it without a lock.
#pragma once

#include "engine/I_LuaApi.h"
#include "net/NetRecords.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_Timer;

struct NodeProps {
    bool isLight = false;
    std::int32_t lightLevel = 0; // kept only for a node that gives light
    bool isTrans = false;
};

// One script edit waiting for the block-operation tick.
struct BlockOp {
    enum Kind : std::int32_t { Insert = 0, Delete = 1, Remove = 2 };
    ins_cube cube;
    std::uint8_t placeFlag = 0;
    std::int32_t kind = Insert;
};

// A sub-node shape with the arrays its faces point into.
struct SubNodeShape {
    SubNodeRecord record;
    std::vector<float> vertices[6];
    std::vector<std::uint16_t> indices[6];
};

struct ScriptState {
    std::map<int, NodeProps> nodes;
    // node id -> sub id -> shape; the shapes never move once stored.
    std::map<int, std::map<int, std::unique_ptr<SubNodeShape>>> subNodes;
    std::map<std::string, std::string> modDirs;
    std::deque<BlockOp> blockOps;
    std::shared_ptr<I_Timer> blockOpTimer;
    // Set when the start scripts have run: registrations are refused from then on.
    bool sealed = false;
};
