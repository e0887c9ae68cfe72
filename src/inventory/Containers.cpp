/*
 * Turns the rows under the root element into chest types keyed by id; a missing root is reported
 * and gives an empty map.
 */
#include "inventory/Containers.h"

#include <boost/property_tree/ptree.hpp>

using boost::property_tree::wptree;

std::map<int, BoxType> readBoxTypes(const wptree& doc, const TableReport& report)
{
    std::map<int, BoxType> out;
    auto table = doc.get_child_optional(L"box");
    if (!table) {
        if (report)
            report(L"box.jml: no \"box\" element; no chest types");
        return out;
    }
    for (const auto& child : *table) {
        // The parser keeps attributes and comments as children named "<xmlattr>" and
        // "<xmlcomment>"; they are not rows.
        if (!child.first.empty() && child.first[0] == L'<')
            continue;
        const wptree& row = child.second;
        BoxType t;
        t.id = tableInt(row.get<std::wstring>(L"<xmlattr>.id", L""));
        t.name = row.get<std::wstring>(L"<xmlattr>.name", L"");
        t.capacity = tableInt(row.get<std::wstring>(L"<xmlattr>.容量", L""));
        const std::wstring lock = row.get<std::wstring>(L"<xmlattr>.锁开启", L"");
        // Only "0" and "false" switch the lock off.
        t.lockOn = !(lock == L"0" || lock == L"false");
        t.code = row.get<std::wstring>(L"<xmlattr>.密码", L"");
        out[t.id] = t;
    }
    return out;
}
