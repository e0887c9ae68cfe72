/*
 * Writes two-member JSON objects and reads named members back, both through Boost's property tree.
 * The public writers share one helper and differ only in member names and layout. Reading has two
 * stages: a flat scan bounds the nesting, and only then does the recursive parser see the text.
 */
#include "net/JsonText.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace netjson {
namespace {

std::wstring writeTwoMembers(const wchar_t* k1, const std::wstring& v1, const wchar_t* k2, const std::wstring& v2,
                             bool pretty)
{
    boost::property_tree::wptree tree;
    // push_back keeps the members in this order (put would too, but says less).
    tree.push_back({k1, boost::property_tree::wptree(v1)});
    tree.push_back({k2, boost::property_tree::wptree(v2)});
    std::wostringstream out;
    boost::property_tree::write_json(out, tree, pretty);
    std::wstring text = out.str();
    // The compact writer also ends its output with a line break, which is taken off here; pretty
    // output keeps it.
    if (!pretty && !text.empty() && text.back() == L'\n')
        text.pop_back();
    return text;
}

} // namespace

std::wstring commandText(const std::wstring& cmdType, const std::wstring& context)
{
    return writeTwoMembers(L"cmdType", cmdType, L"context", context, true);
}

std::wstring keyValText(const std::wstring& key, const std::wstring& val, bool pretty)
{
    return writeTwoMembers(L"key", key, L"val", val, pretty);
}

namespace {

// With maxDepth 1, {"a":"["} passes because the bracket is inside a string, while {"a":[1]} fails
// at the second opening.
template <typename Char>
bool nestingWithinText(std::basic_string_view<Char> text, int maxDepth)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (const Char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == Char('\\'))
                escaped = true;
            else if (c == Char('"'))
                inString = false;
        } else if (c == Char('"')) {
            inString = true;
        } else if (c == Char('{') || c == Char('[')) {
            if (++depth > maxDepth)
                return false;
        } else if ((c == Char('}') || c == Char(']')) && depth > 0) {
            // A stray closing bracket at depth 0 is ignored; a negative depth would let later
            // openings nest deeper than maxDepth unnoticed.
            --depth;
        }
    }
    return true;
}

} // namespace

bool nestingWithin(std::wstring_view text, int maxDepth) { return nestingWithinText(text, maxDepth); }

bool nestingWithin(std::string_view text, int maxDepth) { return nestingWithinText(text, maxDepth); }

bool readMembers(const std::wstring& text, std::initializer_list<std::pair<const wchar_t*, std::wstring*>> members)
{
    // The property-tree parser recurses once per level: a deep text would
    // exhaust the stack.
    if (!nestingWithin(text))
        return false;
    boost::property_tree::wptree tree;
    try {
        std::wistringstream in(text);
        boost::property_tree::read_json(in, tree);
    } catch (const std::exception&) {
        return false;
    }
    // The targets are written one by one, so on false the earlier ones may already hold new text.
    for (const auto& m : members) {
        // The NUL separator makes the whole name one key; with the default separator a dot in it
        // would split it into a path.
        auto child = tree.get_child_optional(boost::property_tree::wptree::path_type(m.first, L'\0'));
        if (!child || !child->empty())
            return false; // missing, or an object where a text belongs
        *m.second = child->data();
    }
    return true;
}

} // namespace netjson
