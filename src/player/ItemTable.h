// The item definitions of the local player: every cube kind and item of
// "terrain.jml" (kind, id, hardness, name, two icon paths), kept by id. The
// table is filled once at start and never emptied, so pointers into it stay
// valid for the table's life. Main thread only.
#pragma once

#include "base/SItem.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

class ItemTable {
public:
    struct LoadReport {
        int loaded = 0;                    // entries stored (a repeated id counts again)
        std::vector<std::wstring> skipped; // one line per entry left out, with its reason
    };

    // Reads the children of "terrain" in document order. An entry without a
    // usable id is skipped; one whose icon file does not open is skipped with
    // "缺少资源" and the path, and loading goes on; one whose paths do not fit
    // their fields is skipped too. Names are cut to their field. A later entry
    // with the same id replaces an earlier one. `root` is the resource root
    // with its trailing "/"; `exists` tells whether a file opens for reading.
    LoadReport load(const boost::property_tree::wptree& table, const std::wstring& root,
                    const std::function<bool(const std::wstring&)>& exists);

    // Renames every entry for which `nameOf` (by id) gives a non-empty name:
    // the player's language names the items, the kind table only as a fallback.
    void rename(const std::function<const wchar_t*(int)>& nameOf);

    // Copy of the definition of id; false, out untouched, when there is none.
    bool get(int id, SItem& out) const;
    const SItem* find(int id) const;
    // What the inventory asks: the definition of id, else that of id 1, else
    // an all-zero definition shared by every such answer. The table itself
    // never changes here.
    SItem* source(int id);
    std::size_t size() const { return items_.size(); }

private:
    std::map<int, SItem> items_;
    SItem zero_;
};

// Copies text into a fixed field of `chars` wide characters (the terminating
// zero included); false, with the field holding the text cut to fit, when it
// is longer.
bool copyToField(wchar_t* field, int chars, const std::wstring& text);
