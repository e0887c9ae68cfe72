// The family screen's own tables under "config/" (the donations, the
// activities and the store's level gates), read row by row; and the card
// arithmetic of the donation and activity pages. In English a table's "_en"
// variant is read when there is one, else the same table.
#pragma once

#include "engine/gui/Rect2D.h"

#include <string>
#include <vector>

namespace family {

// One kind of donation ("familyDouate.jml").
struct DonateRow {
    int aid = 0;
    std::wstring name;
    int reward = 0;  // merit gained ("Reward")
    int consume = 0; // coins paid
    std::wstring imagePath;
    bool blocked = false; // from the server's answer
};

// One family activity ("familyActivity.jml").
struct ActivityRow {
    int aid = 0;
    int minGrade = 0; // family level from which it opens
    std::wstring name;
    std::wstring describe; // cut into lines, each ending in "\n"
    std::wstring imagePath;
};

// The level gate of one store slot ("familyStore.jml").
struct StoreRow {
    int aid = 0;
    std::wstring minLvText;
    int minLv = 0;
};

// The full path of a family table for the language in use (1: English).
std::wstring tablePath(const std::wstring& file, int language);

// Rows in table order; rows whose aid is negative are left out, missing
// fields take 0 or empty, a table without "root" gives none.
std::vector<DonateRow> readDonateTable(const std::wstring& path);
std::vector<ActivityRow> readActivityTable(const std::wstring& path, int language);
std::vector<StoreRow> readStoreTable(const std::wstring& path);

// `text` in pieces of `width` characters, each followed by "\n", for k = 0,
// width, 2 width, ... while k is not past the end (so a text of exactly
// `width` characters ends in an empty line).
std::wstring cutLines(const std::wstring& text, std::size_t width);

// A donation card's rectangle: the design rectangle times `scale`, moved right
// by card x int(342 x scale).
Rect2D donateCardRect(int card, const Rect2D& design, float scale);

// The pixel rectangles of activity card j, t the smaller scale factor.
struct ActivityCard {
    Rect2D card, picture, level, button;
    int width = 0; // W, made even
};
ActivityCard activityCard(int j, float t);

} // namespace family
