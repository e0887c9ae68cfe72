/*
 * Turns the recipe table's property tree into owned Synthesis objects. readSynthesisList walks the
 * rows and passes each row's "sid" to splitSid, whose ids become the materials keyed by position.
 * A row with a bad list is reported and dropped, while a missing table gives an empty result.
 */
#include "inventory/Recipes.h"

#include <boost/property_tree/ptree.hpp>

using boost::property_tree::wptree;

bool splitSid(const std::wstring& sid, std::vector<int>& ids)
{
    ids.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = sid.find(L',', start);
        const std::wstring piece =
            sid.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        // A sentinel outside int's range tells a bad piece from a real number.
        const int v = tableInt(piece, -1);
        // A piece is read twice with different fallbacks: "-1" gives -1 both times and is kept,
        // while "x" gives -1 and then -2 and fails. On failure ids still holds the pieces before
        // it.
        if (v == -1 && tableInt(piece, -2) == -2)
            return false;
        ids.push_back(v);
        if (comma == std::wstring::npos)
            return true;
        start = comma + 1;
    }
}

std::vector<std::unique_ptr<Synthesis>> readSynthesisList(const wptree& doc, const TableReport& report)
{
    std::vector<std::unique_ptr<Synthesis>> out;
    auto table = doc.get_child_optional(L"Synthesis");
    if (!table) {
        if (report)
            report(L"合成表.jml: no \"Synthesis\" element; no recipes");
        return out;
    }
    int rowNumber = 0;
    for (const auto& child : *table) {
        // Skips the property tree's own entries, such as attributes and comments, so that
        // rowNumber counts real rows only.
        if (!child.first.empty() && child.first[0] == L'<')
            continue;
        ++rowNumber;
        const wptree& row = child.second;
        auto s = std::make_unique<Synthesis>();
        s->id = tableInt(row.get<std::wstring>(L"id", L""));
        s->count = tableInt(row.get<std::wstring>(L"count", L""));
        s->fire = tableInt(row.get<std::wstring>(L"fire", L""));
        s->time = tableInt(row.get<std::wstring>(L"time", L""));
        s->type = tableInt(row.get<std::wstring>(L"type", L""));
        s->sid = row.get<std::wstring>(L"sid", L"");
        std::vector<int> ids;
        if (!splitSid(s->sid, ids)) {
            if (report)
                report(L"合成表.jml: row " + std::to_wstring(rowNumber) + L" (result " + std::to_wstring(s->id) +
                       L") has a bad \"sid\" \"" + s->sid + L"\"; row left out");
            continue;
        }
        // A 0 is kept as an entry, so "5,0,7" gives indexes 0, 1 and 2 and the 7 stays in the
        // third position.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto m = std::make_unique<Material>();
            m->itemId = ids[i];
            m->index = int(i);
            s->materials[int(i)] = std::move(m);
        }
        out.push_back(std::move(s));
    }
    return out;
}
