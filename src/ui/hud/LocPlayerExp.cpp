/*
 * Reads the level table from a property tree into a map from level to row and answers look-ups
 * from it. start names the file, the path version of load parses and reports, and the tree version
 * fills the map. The getters go through row and give 0 for a level that is not there, so before a
 * load every maximum reads 0.
 */
#include "ui/hud/LocPlayerExp.h"

#include "base/Platform.h"
#include "core/config/ConfigLoader.h"
#include "core/config/DataFiles.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <boost/property_tree/ptree.hpp>

#include <cerrno>
#include <cstdint>
#include <cwchar>

using boost::property_tree::wptree;

namespace {

// A whole decimal number (optional sign); anything else reads as 0, as a
// missing attribute does.
std::int32_t readInt(const wptree& row, const wchar_t* key)
{
    const auto text = row.get_optional<std::wstring>(key);
    if (!text || text->empty())
        return 0;
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but never clears it, so an old error would turn a good number
    // into 0.
    errno = 0;
    const long long v = std::wcstoll(text->c_str(), &end, 10);
    // The whole text must be used up and fit 32 bits: "12a" and "3000000000" both read as 0.
    if (errno != 0 || *end != L'\0' || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(v);
}

} // namespace

void LocPlayerExp::start() { load(utf8ToWide(platform::resourceRoot()) + L"config/player.jml"); }

bool LocPlayerExp::load(const std::wstring& path)
{
    if (!load(loadConfigFile(path.c_str()))) {
        datafiles::report(L"level table without rows: " + path);
        return false;
    }
    return true;
}

// Adds to the rows already in levels_ without clearing them. True means that the player element
// was found, even with no rows in it.
bool LocPlayerExp::load(const wptree& tree)
{
    const auto player = tree.get_child_optional(L"player");
    if (!player)
        return false;
    for (const auto& child : *player) {
        // Attributes and comments are children in the tree as well; without the skip they would
        // become an empty row for level 0.
        if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
            continue;
        const wptree& r = child.second;
        LevelRow row;
        row.maxHp = readInt(r, L"<xmlattr>.base_maxHP");
        row.maxHunger = readInt(r, L"<xmlattr>.base_maxHunger");
        row.maxThirst = readInt(r, L"<xmlattr>.base_maxThirst");
        row.exp = readInt(r, L"<xmlattr>.exp");
        levels_[readInt(r, L"<xmlattr>.lv")] = row; // a later row of the same level wins
    }
    return true;
}

const LocPlayerExp::LevelRow* LocPlayerExp::row(std::int32_t level) const
{
    const auto it = levels_.find(level);
    return it == levels_.end() ? nullptr : &it->second;
}

std::int32_t LocPlayerExp::getMaxHp(std::int32_t level) const
{
    const LevelRow* r = row(level);
    if (!r)
        return 0;
    if (auto* data = Plug::find(svc::DataCenter))
        data->setValueB(r->maxHp);
    return r->maxHp;
}

std::int32_t LocPlayerExp::getMaxHunger(std::int32_t level) const
{
    const LevelRow* r = row(level);
    return r ? r->maxHunger : 0;
}

std::int32_t LocPlayerExp::getMaxThirst(std::int32_t level) const
{
    const LevelRow* r = row(level);
    return r ? r->maxThirst : 0;
}

std::int32_t LocPlayerExp::getLevelExp(std::int32_t level) const
{
    const LevelRow* r = row(level);
    return r ? r->exp : 0;
}
