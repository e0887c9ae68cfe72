/*
 * Turns a press with a sword item into one immediate swing and hit test. The delay table that init
 * loads decides which items count as swords, and a hit blocks further swings until the item's
 * delay has run out.
 */
#include "player/MeleeWeapon.h"

#include "base/Platform.h"
#include "core/config/ConfigLoader.h"
#include "core/text/TextConv.h"

#include <boost/property_tree/ptree.hpp>

void MeleeWeapon::init()
{
    hit_ = false;
    ready_ = true;
    loadConfig(utf8ToWide(platform::resourceRoot()) + L"config/Tools/MeleeWeapon.jml");
}

void MeleeWeapon::loadConfig(const std::wstring& path)
{
    const boost::property_tree::wptree table = loadConfigFile(path.c_str());
    const auto root = table.get_child_optional(L"MeleeWeapon");
    if (!root)
        return;
    for (const auto& entry : *root) {
        if (entry.first == L"<xmlattr>" || entry.first == L"<xmlcomment>")
            continue;
        const int id = entry.second.get<int>(L"id", 0);
        delays_[id] = entry.second.get<int>(L"delay", 0);
    }
}

bool MeleeWeapon::attack(int value, posge start, posge end, posge)
{
    std::string name;
    // A swing that finds nothing must clear hit_, or useWeaponDown would read the result of the
    // previous swing.
    if (!swing(start, end, name)) {
        hit_ = false;
        return false;
    }
    hit_ = hitTest(name, Column::Sword, value);
    return hit_;
}

void MeleeWeapon::playSound()
{
    if (soundPending_)
        playSoundId(1);
}

bool MeleeWeapon::useWeaponDown(int itemId, posge target)
{
    auto it = delays_.find(itemId);
    if (it == delays_.end())
        return false;
    // While dragging or resting, the press returns true without a swing, so true does not prove a
    // hit; a miss returns false, just as an unknown item does.
    if (dragging() || !ready_)
        return true;
    currentDelay_ = it->second;
    attack(1, posge(), target, posge());
    sendShot();
    playSound();
    const bool hit = hasHit();
    if (hit) {
        later(currentDelay_, [this] { ready_ = true; });
        ready_ = false;
    }
    handAction(L"Wave");
    setState(4);
    return hit;
}
