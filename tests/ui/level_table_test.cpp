/*
 * Feeds XML text, parsed in memory by table(), to LocPlayerExp and checks what its lookups return
 * for each level. The first two tests share the kThreeLevels table; the second also publishes a
 * DataCenter for its own scope, to watch what getMaxHp writes there. The last checks that a failed
 * load returns false and leaves the lookups at zero.
 */
#include "core/data/DataCenter.h"
#include "core/plug/Plug.h"
#include "support/ScopedPublish.h"
#include "ui/hud/LocPlayerExp.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

boost::property_tree::wptree table(const std::wstring& xml)
{
    std::wistringstream in(xml);
    boost::property_tree::wptree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

// The second lv 2 row must win (HP 125, not 120), exp "x9" is not a number and reads 0, and the
// row without lv lands at level 0 with HP 7.
const wchar_t* kThreeLevels = LR"(<player>
  <r lv="1" base_maxHP="100" base_maxHunger="90" base_maxThirst="80" exp="10"/>
  <r lv="2" base_maxHP="120" base_maxHunger="95" base_maxThirst="85" exp="40"/>
  <any lv="3" base_maxHP="140" base_maxHunger="99" base_maxThirst="90" exp="x9"/>
  <r lv="2" base_maxHP="125" base_maxHunger="96" base_maxThirst="86" exp="45"/>
  <r base_maxHP="7"/>
</player>)";

TEST(LevelTable, RowsByLevelWhateverTheirElementNameLaterRowsWinAndBadNumbersReadZero)
{
    LocPlayerExp levels;
    EXPECT_EQ(1, levels.getLevel());
    EXPECT_EQ(0, levels.getExp());
    ASSERT_TRUE(levels.load(table(kThreeLevels)));
    struct Case {
        int level, hp, hunger, thirst, exp;
    };
    for (const Case& c : {Case{1, 100, 90, 80, 10}, Case{2, 125, 96, 86, 45}, Case{3, 140, 99, 90, 0},
                          Case{0, 7, 0, 0, 0}, Case{4, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(c.hp, levels.getMaxHp(c.level));
        EXPECT_EQ(c.hunger, levels.getMaxHunger(c.level));
        EXPECT_EQ(c.thirst, levels.getMaxThirst(c.level));
        EXPECT_EQ(c.exp, levels.getLevelExp(c.level));
    }
}

TEST(LevelTable, OnlyAFoundMaximumOfHitPointsIsKeptInTheSharedStore)
{
    DataCenter data;
    // data is declared before publish, so it outlives the publication.
    testsupport::ScopedPublish publish{svc::DataCenter, static_cast<I_DataCenter*>(&data)};
    LocPlayerExp levels;
    ASSERT_TRUE(levels.load(table(kThreeLevels)));
    // No lookup here returns -1, so even a write of 0 for the absent level 4 would show.
    data.setValueB(-1);
    EXPECT_EQ(0, levels.getMaxHp(4));
    EXPECT_EQ(-1, data.getValueB());
    EXPECT_EQ(140, levels.getMaxHp(3));
    EXPECT_EQ(140, data.getValueB());
}

TEST(LevelTable, ATableWithoutPlayerRowsOrAMissingFileLeavesTheTableEmpty)
{
    LocPlayerExp levels;
    EXPECT_FALSE(levels.load(table(L"<levels><r lv=\"1\" base_maxHP=\"5\"/></levels>")));
    EXPECT_FALSE(levels.load(std::wstring(L"/nonexistent/config/player.jml")));
    EXPECT_EQ(0, levels.getMaxHp(1));
}

} // namespace
