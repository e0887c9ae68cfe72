// The player's edit filter as the map layer asks it.
#include "player/EditFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EditFilter, AnswersAndExplanationsByCheckerResultAndMapType)
{
    struct Case {
        // The checker's result decides first: 1 lets the edit pass, 0 refuses it silently, 3
        // refuses and opens the dialog, and 2 refuses with a notice picked by map type and owner,
        // or with none on map type 2.
        int check, mapType, owner;
        bool pass;
        int dialogs;
        const wchar_t* notice;
    } cases[] = {
        {1, 1, 7, true, 0, nullptr},
        {0, 1, 7, false, 0, nullptr},
        {3, 1, 7, false, 1, nullptr},
        {2, 1, 7, false, 0, L"set.没有该区域的修改权限请在家园界面内进行家园扩张"},
        {2, 1, 8, false, 0, L"set.家园主人的土地权限尚未扩张此处"},
        {2, 3, 8, false, 0, L"set.该区域还没有扩充请在家族页面扩充"},
        {2, 2, 8, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        int dialogs = 0;
        std::vector<std::wstring> notices;
        EditFilterServices s;
        s.checkPermission = [&](pos_t<int>) { return c.check; };
        // Adds up the kinds, so the expected 1 fits a single call with kind 1; a second such call
        // would give 2 and fail.
        s.permissionDialog = [&](int kind) { dialogs += kind; };
        s.mapEntry = [&](int& type, int& owner) {
            type = c.mapType;
            owner = c.owner;
            return true;
        };
        // Makes owner 7 the local player and owner 8 someone else, which separates the two notices
        // for map type 1.
        s.localPlayerId = [] { return 7; };
        s.notice = [&](const wchar_t* key, int ms) {
            notices.push_back(key);
            EXPECT_EQ(3000, ms);
        };
        auto filter = makeEditFilter(s);
        SCOPED_TRACE(c.check * 10 + c.mapType);
        EXPECT_EQ(c.pass, filter({1, 2, 3}));
        EXPECT_EQ(c.dialogs, dialogs);
        if (c.notice)
            EXPECT_EQ(std::vector<std::wstring>{c.notice}, notices);
        else
            EXPECT_TRUE(notices.empty());
    }
    EXPECT_FALSE(makeEditFilter({})({0, 0, 0})) << "nothing wired: closed";
}
