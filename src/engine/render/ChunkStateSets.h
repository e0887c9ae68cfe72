// Chunk builds the map side asks for, in four priority classes (1 most
// urgent). A position waits in at most one class; the render thread takes a
// few at a time from the most urgent class, smallest positions first.
#pragma once

#include "base/Pos.h"
#include "base/PosOrder.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

class ChunkStateSets {
public:
    // A position already waiting keeps its first class; classes outside 1-4 are ignored.
    void add(pos_t<short> p, int priority);
    // Up to `max` positions of the most urgent non-empty class, in key order.
    std::vector<pos_t<short>> take(std::size_t max);
    void clear();
    bool empty();
    std::size_t size(int priority);

private:
    std::mutex lock_;
    std::map<pos_t<short>, int, ChunkPosLess> classes_[4];
};
