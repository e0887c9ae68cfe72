/*
 * Fills two function-static maps from the config files and hands out pointers into them. load()
 * passes each entry through readPiece(), which asks the caller's fileOpens about the texture; an
 * entry that fails becomes a line in the returned list instead of a table row. Lookups answer null
 * for an unknown id, and clear() ends the life of every pointer they gave out.
 */
#include "player/EquipTables.h"

#include "core/config/ConfigLoader.h"

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <cwchar>

namespace {

struct Tables {
    std::map<int, EquipInfo> held;
    std::map<int, std::vector<EquipInfo>> sets;
};

Tables& tables()
{
    static Tables t;
    return t;
}

// Parsing stops at the first character that is no digit, so "12a" reads 12; a missing ID or one
// with no leading number leaves end at the start and reads 0.
int readId(const boost::property_tree::wptree& node)
{
    const std::wstring text = node.get<std::wstring>(L"ID", L"");
    wchar_t* end = nullptr;
    const long v = std::wcstol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : int(v);
}

// One entry's paths and vectors; false when its texture cannot be opened.
bool readPiece(const boost::property_tree::wptree& node, const std::wstring& base,
               const std::function<bool(const std::wstring&)>& fileOpens, EquipInfo& out)
{
    // The paths are set before the texture test because load() names out.texturePath in its skip
    // line.
    out.meshPath = base + node.get<std::wstring>(L"MeshPath", L"");
    out.texturePath = base + node.get<std::wstring>(L"TextPath", L"");
    out.bodypart = node.get<std::wstring>(L"bodypart", L"");
    if (!fileOpens || !fileOpens(out.texturePath))
        return false;
    equip::parseVector(node.get<std::wstring>(L"equipPos", L""), out.equipPos);
    equip::parseVector(node.get<std::wstring>(L"equipScale", L""), out.equipScale);
    equip::parseVector(node.get<std::wstring>(L"equipRot", L""), out.equipRot);
    return true;
}

} // namespace

namespace equip {

// Each part is read on its own, so a bad one does not stop those after it: "1,x,3" gives 1, 0, 3
// and "2" gives 2, 0, 0.
void parseVector(const std::wstring& text, float out[3])
{
    std::size_t from = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = 0;
        if (from > text.size())
            continue;
        const std::size_t comma = text.find(L',', from);
        const std::wstring part =
            text.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
        // One past the end marks that no parts are left. A trailing comma leaves from equal to the
        // size instead, which substr() still accepts and answers with an empty part.
        from = comma == std::wstring::npos ? text.size() + 1 : comma + 1;
        wchar_t* end = nullptr;
        const float v = std::wcstof(part.c_str(), &end);
        // wcstof also accepts "inf" and "nan", which must not reach a position or rotation.
        if (end != part.c_str() && std::isfinite(v))
            out[k] = v;
    }
}

std::vector<std::wstring> load(const std::wstring& root, const std::function<bool(const std::wstring&)>& fileOpens)
{
    Tables& t = tables();
    std::vector<std::wstring> skipped;
    const auto tools = loadConfigFile((root + L"config/Tools/Tools.jml").c_str());
    if (auto list = tools.get_child_optional(L"Tools")) {
        for (const auto& child : *list) {
            // The property tree lists attributes and comments as children under these names; they
            // are not entries.
            if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
                continue;
            EquipInfo info;
            info.id = readId(child.second);
            if (!readPiece(child.second, root, fileOpens, info)) {
                skipped.push_back(L"Tools.jml: item " + std::to_wstring(info.id) + L" skipped, no texture " +
                                  info.texturePath);
                continue;
            }
            t.held[info.id] = info;
        }
    }
    // Piece paths in match.xml are relative to this folder, while those in Tools.jml are relative
    // to the root.
    const std::wstring pieces = root + L"media/obj/tools/装备/";
    const auto match = loadConfigFile((root + L"config/Tools/match.xml").c_str());
    if (auto list = match.get_child_optional(L"Tools")) {
        for (const auto& item : *list) {
            if (item.first == L"<xmlattr>" || item.first == L"<xmlcomment>")
                continue;
            const int id = readId(item.second);
            std::vector<EquipInfo> set;
            // Stays true for an item with no EquipInfo, which is stored as an empty set:
            // equipSet() then answers a pointer to an empty vector, not null.
            bool whole = true;
            if (auto info = item.second.get_child_optional(L"EquipInfo")) {
                for (const auto& piece : *info) {
                    if (piece.first == L"<xmlattr>" || piece.first == L"<xmlcomment>")
                        continue;
                    EquipInfo e;
                    if (!readPiece(piece.second, pieces, fileOpens, e)) {
                        skipped.push_back(L"match.xml: item " + std::to_wstring(id) + L" skipped, no texture " +
                                          e.texturePath);
                        whole = false;
                        break;
                    }
                    set.push_back(e);
                }
            }
            // A set missing a piece is left out whole: half a dress is worse than the default one.
            if (whole)
                t.sets[id] = set;
        }
    }
    return skipped;
}

void clear()
{
    tables().held.clear();
    tables().sets.clear();
}

const EquipInfo* heldItem(int id)
{
    auto it = tables().held.find(id);
    return it == tables().held.end() ? nullptr : &it->second;
}

// A later load() of the same id assigns into this vector, so pointers to its elements may not
// outlive that load.
const std::vector<EquipInfo>* equipSet(int id)
{
    auto it = tables().sets.find(id);
    return it == tables().sets.end() ? nullptr : &it->second;
}

} // namespace equip
