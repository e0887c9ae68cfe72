// Answers the cube-kind queries of the script interface from a fixed table
// (the node attributes of the cube-kind file) until the script host answers
// them from the scripts' own node registrations.
#pragma once

#include "engine/I_LuaApi.h"

#include <mutex>
#include <unordered_map>

class NodeTableLuaApi : public I_LuaApi {
public:
    struct Node {
        bool trans = false;
        int lightLevel = 0; // 0 = gives no light
    };

    void setNode(std::int32_t type, Node node);

    bool isTrans(std::int32_t type) override;
    std::int32_t getLightLevel(std::int32_t type) override;
    bool getSubNodes(std::int32_t type, SubNodeRecord* out, std::int32_t capacity, std::int32_t* count) override;

private:
    std::mutex lock_;
    std::unordered_map<std::int32_t, Node> nodes_;
};
