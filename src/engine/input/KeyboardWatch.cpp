/*
 * Window events move keys in and out of held_, and check turns held keys that the probe finds up
 * into releases.
 */
#include "engine/input/KeyboardWatch.h"

#include <vector>

bool KeyboardWatch::onWindowKey(int key, bool pressed)
{
    if (pressed) {
        held_.insert(key);
        letGo_.erase(key);
        return false;
    }
    seenDown_.erase(key);
    if (held_.erase(key))
        return false;
    return letGo_.erase(key) != 0;
}

void KeyboardWatch::check()
{
    if (held_.empty() || !probe_)
        return;
    const bool ours = probe_->hasKeyboard();
    // Gathered first, since erasing from held_ inside its own loop would invalidate the iterator.
    std::vector<int> up;
    for (int key : held_) {
        const int state = ours ? probe_->keyState(key) : 0;
        if (state == 1)
            seenDown_.insert(key);
        else if (!ours || (state == 0 && seenDown_.count(key)))
            up.push_back(key);
    }
    for (int key : up) {
        // The sets are settled before release_ runs, so holds already answers false for the key.
        held_.erase(key);
        seenDown_.erase(key);
        letGo_.insert(key);
        if (release_)
            release_(key);
    }
}
