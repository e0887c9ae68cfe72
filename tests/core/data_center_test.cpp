/*
 * Checks that DataCenter hands back fixed-size records and plain values unchanged, and that it
 * finds item texts by number in encoded XML tables. The table tests write their files under a
 * temporary resource root, set the language in a scoped engine block and then ask for items; the
 * table is loaded by a lookup, not by a separate call. Once loaded it stays with that DataCenter,
 * so a test that wants another language makes a new one. The last test reads the same texts
 * through a free function that reaches the DataCenter as a published service.
 */
#include "core/data/DataCenter.h"
#include "core/data/ItemInfo.h"
#include "core/config/JmlCodec.h"
#include "core/plug/Plug.h"
#include "CoreFixtures.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using coretest::ScopedEngineBlock;
using coretest::ScopedResourceRoot;
using coretest::writeFile;

namespace {

// Writes the table in its encoded form. The root must end in a slash, and a second call for the
// same root is fine: mkdir then fails and the existing directory is used.
void writeTable(const std::string& root, const std::string& name, std::string xml)
{
    ::mkdir((root + "config").c_str(), 0700);
    // The transform works in place, which is why xml is taken by value.
    jml::transform(xml);
    writeFile(root + "config/" + name, xml);
}

} // namespace

TEST(DataCenter, StoresRecordsAndValuesWhole)
{
    DataCenter dc;
    EXPECT_EQ(1, dc.init());
    LocPlayerInfo zero = dc.getLocPlayerInfo();
    EXPECT_EQ(0, zero.playerId);
    EXPECT_EQ(0, zero.extra);

    // The bytes run from 1 to 80, all different and none zero, so a byte lost, shifted or left
    // unset shows in the comparison.
    unsigned char raw[80];
    for (int i = 0; i < 80; ++i)
        raw[i] = static_cast<unsigned char>(i + 1);
    // The whole record goes in first: in the other order its bytes 77 to 80 would overwrite the
    // -7, as extra is the tail of the record.
    dc.setLocPlayerInfo(raw);
    dc.setLocPlayerExtra(-7);
    LocPlayerInfo got = dc.getLocPlayerInfo();
    unsigned char back[80];
    std::memcpy(back, &got, 80);
    EXPECT_EQ(0, std::memcmp(raw, back, 76)); // only the last four bytes changed
    EXPECT_EQ(-7, got.extra);

    unsigned char map[140];
    for (int i = 0; i < 140; ++i)
        map[i] = static_cast<unsigned char>(200 - i);
    dc.setMapInitInfo(map);
    MapInitInfor m = dc.getMapInitInfo();
    EXPECT_EQ(0, std::memcmp(map, &m, 140));

    dc.setValueA(35);
    dc.setValueB(100);
    EXPECT_EQ(35, dc.getValueA());
    EXPECT_EQ(100, dc.getValueB());
}

TEST(DataCenter, ItemTextsSkipRowsWithoutAUsableIdAndLaterRowsWin)
{
    const std::string root = testsupport::makeTempDir() + "/";
    // Two rows share id 1, and three cannot be found: one has no id, one has a word for it and one
    // a negative number.
    writeTable(root, "方块和物品扩充属性.jml",
               "<prop a=\"1\"><!-- note -->"
               "<item id=\"1\" name=\"石头\" 介绍=\"硬\"/>"
               "<other id=\"4001\" name=\"木剑\"/>"
               "<item name=\"无编号\" 介绍=\"x\"/>"
               "<item id=\"abc\" name=\"坏编号\"/>"
               "<item id=\"-5\" name=\"负\"/>"
               "<item id=\"1\" name=\"新石头\" 介绍=\"更硬\"/>"
               "<item id=\"2\" name=\"草\"/>"
               "</prop>");
    ScopedResourceRoot scopedRoot(root);
    ScopedEngineBlock eb;
    DataCenter dc;

    ItemText stone = dc.getItemText(1);
    EXPECT_EQ(1, stone.id);
    EXPECT_STREQ(L"新石头", stone.name);
    EXPECT_STREQ(L"更硬", stone.introduction);
    ItemText sword = dc.getItemText(4001); // whatever the element's name
    EXPECT_STREQ(L"木剑", sword.name);
    EXPECT_STREQ(L"", sword.introduction);
    EXPECT_STREQ(L"草", dc.getItemText(2).name);
    // A missing row differs from a row with a missing text: it gives id -1 and null pointers,
    // where the sword's absent introduction gave an empty string. Callers have to look at the id
    // before using the texts. The -5 row is in the file and still counts as missing.
    for (int id : {0, -5, 3}) {
        ItemText none = dc.getItemText(id);
        EXPECT_EQ(-1, none.id) << id;
        EXPECT_EQ(nullptr, none.name) << id;
        EXPECT_EQ(nullptr, none.introduction) << id;
    }
}

TEST(DataCenter, TheLanguageOfTheFirstLookupChoosesTheTableAndAnEmptyLoadIsRetried)
{
    const std::string root = testsupport::makeTempDir() + "/";
    ScopedResourceRoot scopedRoot(root);
    ScopedEngineBlock eb;
    eb.block.language = 1;
    DataCenter dc;
    EXPECT_EQ(-1, dc.getItemText(1).id); // no table yet

    writeTable(root, "方块和物品扩充属性.jml", "<prop><i id=\"1\" name=\"石头\"/></prop>");
    writeTable(root, "方块和物品扩充属性_en.jml", "<prop><i id=\"1\" name=\"Stone\"/></prop>");
    EXPECT_STREQ(L"Stone", dc.getItemText(1).name);
    eb.block.language = 0;
    // The same object is asked again, so the Chinese file, though present, is not consulted.
    EXPECT_STREQ(L"Stone", dc.getItemText(1).name); // kept in the language of the load
}

TEST(DataCenter, TheShippedTablesHaveTextsInBothLanguages)
{
    ScopedResourceRoot root(testsupport::resourceDir() + "/");
    for (int language : {0, 1}) {
        ScopedEngineBlock eb;
        eb.block.language = language;
        auto dc = Plug::createPrivate(mod::DataCenter);
        ASSERT_TRUE(dc);
        ItemText t = dc->getItemText(1);
        EXPECT_EQ(1, t.id) << language;
        ASSERT_NE(nullptr, t.name);
        EXPECT_STRNE(L"", t.name);
    }
}

// The one line that describes an item: its name in the player's language and
// its introduction after a colon, with the space English wants.
TEST(DataCenter, AnItemsInfoLineInEitherLanguage)
{
    const std::string root = testsupport::makeTempDir() + "/";
    writeTable(root, "方块和物品扩充属性.jml",
               "<prop><item id=\"6101\" name=\"苹果\" 介绍=\"新鲜的苹果\"/><item id=\"4\" name=\"木板\"/></prop>");
    writeTable(root, "方块和物品扩充属性_en.jml",
               "<prop><item id=\"6101\" name=\"Apple\" 介绍=\"A fresh apple\"/><item id=\"4\" name=\"Plank\"/></prop>");
    ScopedResourceRoot scopedRoot(root);
    for (int language : {0, 1}) {
        ScopedEngineBlock eb;
        eb.block.language = language;
        DataCenter dc;
        // infoLine is given no DataCenter and finds it through the service slot. Declared after
        // dc, the guard is destroyed first, while dc still exists.
        testsupport::ScopedPublish texts(svc::DataCenter, static_cast<I_DataCenter*>(&dc));
        EXPECT_EQ(language ? L"Apple: A fresh apple" : L"苹果:新鲜的苹果", itemtext::infoLine(6101, L"x"));
        EXPECT_EQ(language ? L"Plank" : L"木板", itemtext::infoLine(4, L"x")) << "no introduction: the name alone";
        EXPECT_EQ(L"x", itemtext::infoLine(99, L"x")) << "an item the texts lack keeps its own name";
    }
}
