/*
 * Holds the waiting positions in four maps under one mutex, which every method keeps while it
 * touches them, so calls from different threads never interleave.
 */
#include "engine/render/ChunkStateSets.h"

void ChunkStateSets::add(pos_t<short> p, int priority)
{
    std::lock_guard<std::mutex> g(lock_);
    for (auto& m : classes_)
        if (m.count(p))
            return;
    if (priority >= 1 && priority <= 4)
        classes_[priority - 1][p] = priority;
}

std::vector<pos_t<short>> ChunkStateSets::take(std::size_t max)
{
    std::vector<pos_t<short>> out;
    std::lock_guard<std::mutex> g(lock_);
    for (auto& m : classes_) {
        if (m.empty())
            continue;
        while (!m.empty() && out.size() < max) {
            out.push_back(m.begin()->first);
            m.erase(m.begin());
        }
        // Stops even if out has room: with 2 waiting in class 1 and 5 in class 2, take(4) returns
        // just 2.
        break;
    }
    return out;
}

void ChunkStateSets::clear()
{
    std::lock_guard<std::mutex> g(lock_);
    for (auto& m : classes_)
        m.clear();
}

// The answer can be outdated once the lock is released.
bool ChunkStateSets::empty()
{
    std::lock_guard<std::mutex> g(lock_);
    for (auto& m : classes_)
        if (!m.empty())
            return false;
    return true;
}

std::size_t ChunkStateSets::size(int priority)
{
    std::lock_guard<std::mutex> g(lock_);
    return priority >= 1 && priority <= 4 ? classes_[priority - 1].size() : 0;
}
