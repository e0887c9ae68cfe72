/*
 * Turns JSON text from the server into typed values, all or nothing: one bad member makes the
 * whole result empty. Safe zones are read into a property tree and walked by key, while a
 * knock-back has its three members pulled out as text and converted one by one. The functions
 * share no state.
 */
#include "player/ServerContexts.h"

#include "net/JsonText.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <sstream>

using boost::property_tree::wptree;

namespace {

std::optional<wptree> readObject(const std::wstring& text)
{
    // The parser recurses once per level: refuse deep texts before it sees them.
    if (!netjson::nestingWithin(text))
        return std::nullopt;
    wptree tree;
    try {
        std::wistringstream in(text);
        // read_json throws on malformed text; the catch turns that into an empty result.
        boost::property_tree::read_json(in, tree);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return tree;
}

const wptree* childOf(const wptree& tree, const std::wstring& key)
{
    // A NUL as separator makes the key one name; with the default separator a dot in it would be
    // read as a path. The pointer returned lies inside the tree and is valid only as long as the
    // tree is.
    auto c = tree.get_child_optional(wptree::path_type(key, L'\0'));
    return c ? &*c : nullptr;
}

std::optional<int> intMember(const wptree& tree, const wchar_t* key)
{
    const wptree* c = childOf(tree, key);
    // A node with children is an object or a filled array, not a number.
    if (!c || !c->empty())
        return std::nullopt;
    return parseWholeInt(c->data());
}

std::optional<pos_t<int>> corner(const wptree& item, const wchar_t* key)
{
    const wptree* c = childOf(item, key);
    if (!c)
        return std::nullopt;
    auto x = intMember(*c, L"x"), y = intMember(*c, L"y"), z = intMember(*c, L"z");
    if (!x || !y || !z)
        return std::nullopt;
    return pos_t<int>{*x, *y, *z};
}

std::optional<float> floatMember(const std::wstring& text)
{
    // wcstof skips leading blanks, and for an empty text it stops at the terminator with 0, which
    // would pass the end check below.
    if (text.empty() || std::iswspace(text[0]))
        return std::nullopt;
    // wcstof sets errno on a range error but does not clear it, so an old value would refuse a
    // good number.
    errno = 0;
    wchar_t* end = nullptr;
    const float v = std::wcstof(text.c_str(), &end);
    // Refuses trailing text such as "1.5x", and "inf" or "nan", which wcstof accepts.
    if (errno != 0 || !end || *end != L'\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<int> parseWholeInt(const std::wstring& text)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (negative)
        i = 1;
    // Catches both an empty text and a lone minus sign.
    if (i >= text.size())
        return std::nullopt;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        v = v * 10 + (text[i] - L'0');
        // Allows one more than INT_MAX because "-2147483648" passes through 2147483648 before its
        // sign is applied. Larger values stop here, long before v could overflow; a positive
        // 2147483648 is refused after the loop.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return std::nullopt;
    return int(v);
}

std::optional<std::vector<Box>> parseSafeZones(const std::wstring& text)
{
    auto tree = readObject(text);
    if (!tree)
        return std::nullopt;
    int n = 0;
    // No "size" gives an empty list, which differs from the empty optional for a bad text.
    if (childOf(*tree, L"size")) {
        auto size = intMember(*tree, L"size");
        if (!size || *size < 0)
            return std::nullopt;
        n = *size;
    }
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        const wptree* item = childOf(*tree, L"item" + std::to_wstring(i));
        if (!item)
            return std::nullopt; // so a huge "size" ends at the first missing item
        auto start = corner(*item, L"start");
        auto end = corner(*item, L"end");
        if (!start || !end)
            return std::nullopt;
        boxes.push_back({*start, *end});
    }
    return boxes;
}

std::optional<std::array<float, 3>> parseKnockBack(const std::wstring& text)
{
    std::wstring x, y, z;
    if (!netjson::readMembers(text, {{L"x", &x}, {L"y", &y}, {L"z", &z}}))
        return std::nullopt;
    auto fx = floatMember(x), fy = floatMember(y), fz = floatMember(z);
    if (!fx || !fy || !fz)
        return std::nullopt;
    return std::array<float, 3>{*fx, *fy, *fz};
}
