/*
 * Keeps the attributes in a map behind one mutex, so setNode and the queries may run on different
 * threads.
 */
#include "engine/NodeTableLuaApi.h"

void NodeTableLuaApi::setNode(std::int32_t type, Node node)
{
    std::lock_guard<std::mutex> g(lock_);
    nodes_[type] = node;
}

bool NodeTableLuaApi::isTrans(std::int32_t type)
{
    std::lock_guard<std::mutex> g(lock_);
    // find, unlike operator[], adds no entry for an unknown type.
    auto it = nodes_.find(type);
    return it != nodes_.end() && it->second.trans;
}

std::int32_t NodeTableLuaApi::getLightLevel(std::int32_t type)
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = nodes_.find(type);
    return it == nodes_.end() ? 0 : it->second.lightLevel;
}

bool NodeTableLuaApi::getSubNodes(std::int32_t, SubNodeRecord*, std::int32_t, std::int32_t*) { return false; }
