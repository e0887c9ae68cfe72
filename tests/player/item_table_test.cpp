// The item definitions read from the item side of "terrain.jml".
#include "player/ItemTable.h"
#include "player/MeleeWeapon.h"
#include "player/ThrownWeapon.h"

#include "core/config/ConfigLoader.h"
#include "core/text/TextConv.h"
#include "support/TestSupport.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using boost::property_tree::wptree;

namespace {

// A made-up root: whether an icon exists is answered by the function passed to load, so the cases
// that use it need no picture on disk. Expected paths are built from it, as the table joins it in
// front of each icon.
const std::wstring Root = L"/res/";

// Puts the terrain element around the rows, under which load looks for kinds; without it nothing
// is defined, as a later case shows.
wptree table(const std::wstring& rows)
{
    std::wistringstream in(L"<terrain>" + rows + L"</terrain>");
    wptree t;
    boost::property_tree::read_xml(in, t);
    return t;
}

// Every icon exists except the ones named.
auto allBut(std::set<std::wstring> missing)
{
    // The set is captured by value, because the parameter is gone when load calls the function.
    // Names are full paths, root included.
    return [missing](const std::wstring& path) { return missing.count(path) == 0; };
}

} // namespace

TEST(ItemTable, ReadsFieldsAndSkipsOnlyTheEntriesThatCannotBeUsed)
{
    ItemTable items;
    // Nine rows leave four items. The rows with no id, with 0 and with x7 drop out without a line
    // in the report, the missing icon of 6 gives the one line there, and the two rows of 7 end as
    // one item.
    const auto report = items.load(table(L"<kind id='1' name='石头' icon='1.png' Type='1' 硬度='30'/>"
                                         L"<kind name='no id' icon='2.png'/>"
                                         L"<kind id='0' icon='3.png'/>"
                                         L"<kind id='x7' icon='4.png'/>"
                                         L"<kind id='5' icon=''/>"
                                         L"<kind id='6' icon='gone.png' Type='1'/>"
                                         L"<kind id='7' name='a' icon='7.png'/>"
                                         L"<kind id='7' name='b' icon='7b.png' Type='6'/>"
                                         L"<kind id='8'/>"),
                                   Root, allBut({Root + L"media/icon/true_life/gone.png"}));
    SItem s;
    ASSERT_TRUE(items.get(1, s));
    EXPECT_EQ(1, s.type);
    EXPECT_EQ(30, s.hardness);
    EXPECT_EQ(std::wstring(L"石头"), s.name);
    EXPECT_EQ(Root + L"media/icon/true_life/1.png", s.iconPath);
    EXPECT_EQ(Root + L"media/icon/ui_true_life/1.png", s.iconPath2);

    ASSERT_TRUE(items.get(5, s)) << "an empty icon takes the fallback picture";
    EXPECT_EQ(Root + L"media/icon/0.png", s.iconPath);
    // The fallback applies to iconPath; iconPath2 stays the bare folder with no file name behind
    // it.
    EXPECT_EQ(Root + L"media/icon/ui_true_life/", s.iconPath2);
    ASSERT_TRUE(items.get(8, s)) << "no icon attribute at all: the fallback too";
    EXPECT_EQ(0, s.type);
    EXPECT_EQ(0, s.hardness);
    EXPECT_EQ(std::wstring(), s.name);

    ASSERT_TRUE(items.get(7, s));
    EXPECT_EQ(std::wstring(L"b"), s.name) << "the later entry of an id wins";
    EXPECT_EQ(6, s.type);

    EXPECT_FALSE(items.get(6, s)) << "its icon is missing";
    EXPECT_EQ(4u, items.size()) << "ids 1, 5, 7 and 8";
    ASSERT_EQ(1u, report.skipped.size());
    EXPECT_EQ(L"缺少资源 " + Root + L"media/icon/true_life/gone.png", report.skipped[0]);
}

TEST(ItemTable, AMissingIconLosesOnlyItsOwnEntry)
{
    std::wstring rows;
    for (int id = 1; id <= 20; ++id)
        rows += L"<kind id='" + std::to_wstring(id) + L"' icon='" + std::to_wstring(id) + L".png'/>";
    ItemTable items;
    const auto report = items.load(table(rows), Root, allBut({Root + L"media/icon/true_life/10.png"}));
    SItem s;
    // Entry 10 sits in the middle, so a load that stopped there would lose 11 to 20.
    for (int id = 1; id <= 20; ++id)
        EXPECT_EQ(id != 10, items.get(id, s)) << id;
    EXPECT_EQ(19, report.loaded);
    EXPECT_EQ(std::vector<std::wstring>{L"缺少资源 " + Root + L"media/icon/true_life/10.png"}, report.skipped);
}

TEST(ItemTable, LongNamesAreCutAndEntriesWhosePathsDoNotFitAreLeftOut)
{
    const std::wstring longName(100, L'名');
    // The folder with its root takes 29 characters, so fits has 226 and the whole path 255, the
    // longest that is kept. One more letter makes 256 and loses the entry, although the path under
    // true_life, whose folder is three shorter, comes to 253.
    const std::wstring fits(255 - (Root + L"media/icon/ui_true_life/").size(), L'a'); // the longer directory
    const std::wstring tooLong = fits + L"a";
    ItemTable items;
    const auto report = items.load(table(L"<kind id='1' name='" + longName +
                                         L"' icon='x.png'/>"
                                         L"<kind id='2' icon='" +
                                         fits +
                                         L"'/>"
                                         L"<kind id='3' icon='" +
                                         tooLong + L"'/>"),
                                   Root, allBut({}));
    SItem s;
    ASSERT_TRUE(items.get(1, s));
    // A name is cut to 63 characters and the item kept; a path is not cut, since a shortened one
    // would name another file.
    EXPECT_EQ(longName.substr(0, 63), s.name);
    ASSERT_TRUE(items.get(2, s));
    EXPECT_EQ(Root + L"media/icon/ui_true_life/" + fits, s.iconPath2);
    EXPECT_EQ(255u, std::wcslen(s.iconPath2));
    EXPECT_FALSE(items.get(3, s));
    EXPECT_EQ(1u, report.skipped.size());
}

TEST(ItemTable, WithoutATerrainElementNothingIsDefined)
{
    ItemTable items;
    std::wistringstream in(L"<other><kind id='1'/></other>");
    wptree t;
    boost::property_tree::read_xml(in, t);
    const auto report = items.load(t, Root, allBut({}));
    EXPECT_EQ(0u, items.size());
    EXPECT_EQ(1u, report.skipped.size());
    EXPECT_EQ(0u, items.load(wptree(), Root, allBut({})).loaded);
}

TEST(ItemTable, TheInventorysSourceNeverAddsToTheTable)
{
    ItemTable items;
    items.load(table(L"<kind id='5' name='five' icon='5.png'/>"), Root, allBut({}));
    SItem* five = items.source(5);
    ASSERT_NE(nullptr, five);
    EXPECT_EQ(5, five->id);

    // No definition of id 1: a shared all-zero answer, and the table stays as it was.
    SItem* a = items.source(77);
    SItem* b = items.source(1);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(0, a->id);
    // Written through the shared answer: the next unknown id must get it zeroed again, or one
    // caller's change would reach the others.
    a->type = 9; // a careless caller
    std::wcscpy(a->name, L"dirty");
    SItem* c = items.source(78);
    EXPECT_EQ(0, c->type);
    EXPECT_EQ(L'\0', c->name[0]);
    SItem out;
    EXPECT_FALSE(items.get(1, out));
    EXPECT_EQ(1u, items.size());

    // With a definition of id 1, unknown ids answer that one.
    items.load(table(L"<kind id='1' name='one' icon='1.png'/>"), Root, allBut({}));
    EXPECT_EQ(1, items.source(77)->id);
    // The same address, so the answer is the table's own entry and not a copy; writing to it would
    // change item 1.
    EXPECT_EQ(items.find(1), items.source(78));
}

TEST(ItemTable, FieldsAlwaysEndWithAZero)
{
    wchar_t field[4];
    // Filled once with a mark that is not zero. The empty text comes first and must still clear
    // the last place, which shows that more is written than the zero right after the text.
    std::wmemset(field, L'#', 4);
    // Four places hold three letters and the zero: abc fits, while abcd is cut to abc and answers
    // false.
    struct Case {
        std::wstring text;
        bool fits;
        std::wstring kept;
    } cases[] = {{L"", true, L""}, {L"abc", true, L"abc"}, {L"abcd", false, L"abc"}, {L"abcdefgh", false, L"abc"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.fits, copyToField(field, 4, c.text)) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.kept, field);
        EXPECT_EQ(L'\0', field[3]);
    }
}

TEST(ItemTable, OurTableLoadsWholeWithItsGeneratedPictures)
{
    std::string root = testsupport::resourceDir();
    if (root.empty())
        root = testsupport::defaultResources();
    const std::wstring wroot = utf8ToWide(root + "/");
    ItemTable items;
    const auto report =
        items.load(loadConfigFile((wroot + L"config/terrain.jml").c_str()), wroot, [](const std::wstring& p) {
            std::FILE* f = std::fopen(wideToUtf8(p).c_str(), "rb");
            if (f)
                std::fclose(f);
            return f != nullptr;
        });
    // Each skipped entry becomes a failure of its own, so one run lists them together.
    for (const auto& line : report.skipped)
        ADD_FAILURE() << wideToUtf8(line);
    EXPECT_GE(items.size(), 80u);
    // The ids the player's code gives a meaning of their own.
    const struct Named {
        int id, type;
    } named[] = {{1, 1},    {8, 0},    {3101, 1}, {4000, 1}, {4001, 0}, {4002, 1}, {4003, 1},
                 {5002, 5}, {5012, 5}, {5022, 5}, {5032, 5}, {5036, 5}, {9000, 1}, {1006, 1},
                 {1008, 1}, {5101, 6}, {5102, 6}, {6300, 6}, {6301, 0}, {6101, 2}};
    for (const Named& n : named) {
        SItem s;
        ASSERT_TRUE(items.get(n.id, s)) << n.id;
        EXPECT_EQ(n.type, s.type) << n.id;
        EXPECT_NE(L'\0', s.name[0]) << n.id;
        // The missing icons tested above are those of iconPath; the second picture is looked for
        // here by itself.
        std::FILE* second = std::fopen(wideToUtf8(s.iconPath2).c_str(), "rb");
        EXPECT_NE(nullptr, second) << wideToUtf8(s.iconPath2);
        if (second)
            std::fclose(second);
    }
    std::FILE* fallback = std::fopen((root + "/media/icon/0.png").c_str(), "rb");
    EXPECT_NE(nullptr, fallback);
    if (fallback)
        std::fclose(fallback);

    // The player climbs 1006 and writes on 1008.
    SItem ladder, sign;
    ASSERT_TRUE(items.get(1006, ladder) && items.get(1008, sign));
    EXPECT_EQ(std::wstring(L"梯子"), ladder.name);
    EXPECT_EQ(std::wstring(L"告示牌"), sign.name);

    // Every sword and bow of the weapon tables is a weapon item, every arrow an item.
    MeleeWeapon swords(nullptr);
    swords.loadConfig(wroot + L"config/Tools/MeleeWeapon.jml");
    ThrownWeapon bows(nullptr);
    bows.loadConfig(wroot + L"config/Tools/ThrownWeapon.jml");
    // An empty table would let the loop over the swords pass with nothing checked.
    EXPECT_FALSE(swords.delays().empty());
    ASSERT_NE(nullptr, bows.config(6300));
    std::vector<int> weapons;
    // Just the ids matter here; the bow is added by hand, so swords and bow go through one check.
    for (const auto& [id, delay] : swords.delays())
        weapons.push_back(id);
    weapons.push_back(6300);
    for (int id : weapons) {
        // A fresh item for each id, and its type is read only after get succeeded, so nothing is
        // left over from the id before.
        SItem w;
        EXPECT_TRUE(items.get(id, w) && w.type == 6) << id;
    }
    // The key of an ammo entry is an item id. Its mesh path is relative to the resource folder,
    // unlike the icon paths, which carry the root already.
    for (const auto& [type, ammo] : bows.config(6300)->ammo) {
        SItem a;
        EXPECT_TRUE(items.get(type, a)) << type;
        std::FILE* mesh = std::fopen((root + "/" + wideToUtf8(ammo.meshPath)).c_str(), "rb");
        EXPECT_NE(nullptr, mesh) << wideToUtf8(ammo.meshPath);
        if (mesh)
            std::fclose(mesh);
    }
}

// The names the player reads come from the language's item texts; an entry
// they lack keeps the kind table's name.
TEST(ItemTable, RenamedToThePlayersLanguageWhereItsTextsNameTheItem)
{
    ItemTable items;
    items.load(table(L"<kind id='6101' name='苹果' icon='a.png'/><kind id='4' name='木板' icon='b.png'/>"
                     L"<kind id='9' name='水' icon='c.png'/>"),
               Root, allBut({}));
    // The three kinds of answer a lookup can give: a name replaces the old one, while an empty
    // text and null both leave it. So 6101 becomes Apple, and 4 and 9 keep their names from the
    // table.
    items.rename([](int id) -> const wchar_t* { return id == 6101 ? L"Apple" : id == 4 ? L"" : nullptr; });
    EXPECT_STREQ(L"Apple", items.find(6101)->name);
    EXPECT_STREQ(L"木板", items.find(4)->name) << "an empty name is no name";
    EXPECT_STREQ(L"水", items.find(9)->name);
}
