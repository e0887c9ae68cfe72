// The inventory's tables: item attributes, hunger, drops, the screen layout,
// recipes and chest types, read from documents as the configuration loader
// hands them over, and what the inventory makes of broken ones at start.
#include "inventory/Containers.h"
#include "inventory/ItemTables.h"
#include "inventory/KnapsackFixture.h"
#include "inventory/Recipes.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>
#include <string>

using boost::property_tree::wptree;
using knapsacktest::Knapsack;

namespace {

// Parses from memory, so no test of a reader needs a file on disk. read_xml throws on malformed
// XML, so a typo in a document ends the test with an exception instead of passing for a table the
// reader found broken. The stream is wide because element and attribute names such as 类型 are
// looked up as wide strings.
wptree doc(const std::wstring& xml)
{
    std::wistringstream in(xml);
    wptree t;
    boost::property_tree::read_xml(in, t);
    return t;
}

// Collects what a reader reports, one string per call, so a test can check both the number of
// messages and their text.
struct Lines {
    std::vector<std::wstring> lines;
    TableReport report()
    {
        // The callback holds a pointer to this object, not a copy of the list: the Lines must
        // outlive each TableReport made from it, and several readers given reports from one Lines
        // add to the same list.
        return [this](const std::wstring& l) { lines.push_back(l); };
    }
};

} // namespace

TEST(ItemTables, AttributeRowsTakeDefaultsAndTheLastRowOfAnIdWins)
{
    // The attribute table is shared: the reader gets no table to fill and findItemExt none to
    // search. Rows from another test would otherwise answer the lookups here, so it is emptied
    // before the read and again at the end.
    itemExtTable().clear();
    Lines r;
    // The element names a to g play no part; the id attribute decides. ' 7 ' is read as 7 despite
    // its spaces, so the second row replaces the first, and its type 4 takes the place of 1.
    readItemExtTable(doc(L"<prop>"
                         L"<a id='7' name='first' 类型='1'/>"
                         L"<b id=' 7 ' name='肉' 介绍='好吃' 热值='3' 最大堆叠='64' 耐久度='x' 攻击='2' 防御='1'"
                         L"   恢复生命='4' 恢复饥饿='5' 类型='4' 可丢弃='0' 使用类型='1'/>"
                         L"<c name='no id'/>"
                         L"<d id='-2' name='skipped'/>"
                         L"<e id='8' 可丢弃='false'/><f id='9' 可丢弃='1'/><g id='10' 可丢弃='maybe'/>"
                         L"</prop>"),
                     r.report());
    const SItemExt* meat = findItemExt(7);
    // ASSERT rather than EXPECT, because the lines after it dereference the pointer.
    ASSERT_NE(nullptr, meat);
    EXPECT_EQ(L"肉", meat->name);
    EXPECT_EQ(L"好吃", meat->intro);
    EXPECT_EQ(3, meat->heat);
    EXPECT_EQ(64, meat->maxStack);
    EXPECT_EQ(0, meat->durability) << "not a number";
    EXPECT_EQ(2, meat->attack);
    EXPECT_EQ(1, meat->defence);
    EXPECT_EQ(4, meat->restoreHp);
    EXPECT_EQ(5, meat->restoreHunger);
    EXPECT_EQ(4, meat->type);
    EXPECT_FALSE(meat->droppable);
    EXPECT_EQ(1, meat->useType);
    ASSERT_NE(nullptr, findItemExt(0)) << "a row without an id is stored under 0";
    // A negative id drops the row without a message; the empty report list at the end covers this
    // row too.
    EXPECT_EQ(nullptr, findItemExt(-2));
    // Both '0' and 'false' switch dropping off. '1', an unreadable 'maybe' and a missing attribute
    // leave it on, so a misspelt value falls back to droppable.
    EXPECT_FALSE(findItemExt(8)->droppable);
    EXPECT_TRUE(findItemExt(9)->droppable);
    EXPECT_TRUE(findItemExt(10)->droppable);
    EXPECT_TRUE(findItemExt(0)->droppable) << "droppable unless the row says otherwise";
    EXPECT_TRUE(r.lines.empty());
    itemExtTable().clear();
}

// The opposite rule to the attribute table, where the last row wins: here a repeated id is
// ignored, and without a message.
TEST(ItemTables, HungerAndDropsKeepTheFirstRowOfAnId)
{
    Lines r;
    const auto hunger =
        readHungerTable(doc(L"<Hunger><r><id>5</id><vaule>4</vaule></r><r><id>5</id><vaule>9</vaule></r>"
                            L"<r><id>6</id></r></Hunger>"),
                        r.report());
    // Id 5 keeps 4, not 9. Id 6 has no vaule element and is still stored, with 0, so a row without
    // a value differs from no row in the map.
    EXPECT_EQ((std::map<int, int>{{5, 4}, {6, 0}}), hunger);

    const auto drops = readItemDrops(
        doc(L"<ItemDrops><r><id>18</id><DropsIdOne>6</DropsIdOne><DropsCountTwo>2</DropsCountTwo></r>"
            L"<r><id>18</id><DropsIdOne>99</DropsIdOne></r></ItemDrops>"),
        r.report());
    // The size is checked first since at(18) throws if the row is absent. The second row for 18
    // changes nothing: DropsIdOne stays 6, not 99.
    ASSERT_EQ(1u, drops.size());
    EXPECT_EQ(6, drops.at(18)->dropIdOne);
    EXPECT_EQ(2, drops.at(18)->dropCountTwo);
    EXPECT_EQ(0, drops.at(18)->dropTypeOne);
    EXPECT_TRUE(r.lines.empty());
}

TEST(ItemTables, TablesWithoutTheirRootElementAreReportedAndStayEmpty)
{
    Lines r;
    // Emptied first so that the later check for an empty table speaks of this read and not of rows
    // left from before.
    itemExtTable().clear();
    readItemExtTable(doc(L"<other/>"), r.report());
    // Root names are matched by case: hunger is not Hunger.
    EXPECT_TRUE(readHungerTable(doc(L"<hunger/>"), r.report()).empty());
    EXPECT_TRUE(readItemDrops(doc(L"<x/>"), r.report()).empty());
    EXPECT_TRUE(readSynthesisList(doc(L"<合成/>"), r.report()).empty());
    EXPECT_TRUE(readBoxTypes(doc(L"<boxes/>"), r.report()).empty());
    UILayoutTable layout;
    readUILayout(doc(L"<Layout/>"), 1280, 720, layout, r.report());
    EXPECT_TRUE(itemExtTable().empty());
    // One line for each of the six readers. The layout reader adds no messages about a missing
    // BagWidth or BagHeight, so without its root it stops before it looks at the design size.
    ASSERT_EQ(6u, r.lines.size());
    for (const wchar_t* root :
         {L"\"prop\"", L"\"Hunger\"", L"\"ItemDrops\"", L"\"Synthesis\"", L"\"box\"", L"\"UILayout\""})
        EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [&](const std::wstring& l) {
            return l.find(root) != std::wstring::npos;
        })) << root;
}

TEST(ItemTables, LayoutScalesByTheDesignSize)
{
    Lines r;
    UILayoutTable t;
    readUILayout(
        doc(L"<UILayout><g><BagWidth>960</BagWidth><BagHeight>640</BagHeight>"
            L"<BagItemToScreenLeft>30</BagItemToScreenLeft><BagRowNum>4</BagRowNum>"
            L"<button><b><Xpos>10</Xpos><Ypos>5</Ypos><Width>x</Width><Type>2</Type><Icon>a.png</Icon></b>"
            L"</button></g></UILayout>"),
        1920, 1280, t, r.report());
    // 1920 / 960 and 1280 / 640 both give 2, so the two axes agree here and a left edge of 30
    // becomes 60.
    EXPECT_FLOAT_EQ(2.0f, t.scaleX);
    EXPECT_FLOAT_EQ(2.0f, t.scaleY);
    EXPECT_EQ(60, t.get(L"BagItemToScreenLeft"));
    EXPECT_EQ(4, t.get(L"BagRowNum")) << "counts are not scaled";
    EXPECT_EQ(1920, t.get(L"BagWidth"));
    // An unknown key reads 0, so a caller cannot tell it from a key stored as 0.
    EXPECT_EQ(0, t.get(L"NoSuchKey"));
    ASSERT_EQ(1u, t.buttons.size());
    EXPECT_EQ(20, t.buttons[0].x);
    EXPECT_EQ(10, t.buttons[0].y);
    EXPECT_EQ(0, t.buttons[0].width);
    EXPECT_EQ(2, t.buttons[0].type);
    EXPECT_EQ(L"a.png", t.buttons[0].icon);
    EXPECT_EQ(L"", t.buttons[0].icon2);

    // A window of other proportions than the design: one factor, the one that
    // fits (1.5 here, not 2 across), for both axes; values truncate.
    UILayoutTable u;
    readUILayout(doc(L"<UILayout><g><BagWidth>100</BagWidth><BagHeight>200</BagHeight>"
                     L"<BagItemH>60</BagItemH><BagItemHSize>50</BagItemHSize><BagItemW>33</BagItemW>"
                     L"<BagItemWSize>20</BagItemWSize></g></UILayout>"),
                 200, 300, u, r.report());
    EXPECT_FLOAT_EQ(1.5f, u.scaleX);
    EXPECT_FLOAT_EQ(1.5f, u.scaleY);
    EXPECT_EQ(150, u.get(L"BagWidth")) << "narrower than the window: the screen is centred";
    EXPECT_EQ(300, u.get(L"BagHeight"));
    EXPECT_EQ(75, u.get(L"BagItemHSize"));
    EXPECT_EQ(90, u.get(L"BagItemH"));
    // A derived key that the document does not hold: the scaled cell less the scaled inner size,
    // 90 - 75 = 15.
    EXPECT_EQ(15, u.get(L"BagItemHSubItemSize"));
    EXPECT_EQ(49, u.get(L"BagItemW"));
    // 33 x 1.5 truncates to 49 and 20 x 1.5 is 30, which leaves 19. Scaling the difference
    // instead, 13 x 1.5 = 19.5, also truncates to 19, so this value does not settle the order of
    // the two steps.
    EXPECT_EQ(19, u.get(L"BagItemWSubItemSize"));
    EXPECT_TRUE(r.lines.empty());
}

TEST(ItemTables, LayoutKeepsItsProportionsInAnyWindow)
{
    // The shipped design is 1280 x 720: a 4:3 window takes the width's factor
    // (the screen is letterboxed), a tall-and-wide one the height's, so a
    // square cell stays square and the close button round.
    struct Case {
        int w, h;
        float factor;
        int bagW, bagH;
    };
    const Case cases[] = {
        {1280, 720, 1.0f, 1280, 720}, {1024, 768, 0.8f, 1024, 576},
        {2560, 1080, 1.5f, 1920, 1080}, {800, 600, 0.625f, 800, 450},
    };
    // For 1024 x 768 the factors are 1024 / 1280 = 0.8 and 768 / 720 = 1.07; the smaller gives a
    // screen of 1024 x 576. For 2560 x 1080 they are 2 and 1.5, which gives 1920 x 1080.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Lines r;
        UILayoutTable t;
        readUILayout(doc(L"<UILayout><g><BagWidth>1280</BagWidth><BagHeight>720</BagHeight>"
                         L"<BagItemW>80</BagItemW><BagItemH>80</BagItemH>"
                         L"<button><b><Xpos>1000</Xpos><Ypos>40</Ypos><Width>80</Width><Height>80</Height>"
                         L"</b></button></g></UILayout>"),
                     c.w, c.h, t, r.report());
        EXPECT_FLOAT_EQ(c.factor, t.scaleX);
        EXPECT_FLOAT_EQ(c.factor, t.scaleY);
        EXPECT_EQ(c.bagW, t.get(L"BagWidth"));
        EXPECT_EQ(c.bagH, t.get(L"BagHeight"));
        EXPECT_EQ(t.get(L"BagItemW"), t.get(L"BagItemH"));
        ASSERT_EQ(1u, t.buttons.size());
        EXPECT_EQ(t.buttons[0].width, t.buttons[0].height);
        // Taking the smaller factor is what keeps the screen inside the window; the larger would
        // push one side over the edge.
        EXPECT_LE(t.get(L"BagWidth"), c.w);
        EXPECT_LE(t.get(L"BagHeight"), c.h);
    }
}

TEST(ItemTables, ALaterLayoutGroupOverridesKeyByKeyAndSetsTheFactors)
{
    Lines r;
    UILayoutTable t;
    readUILayout(doc(L"<UILayout>"
                     L"<a><BagWidth>640</BagWidth><BagHeight>360</BagHeight><BagItemW>10</BagItemW>"
                     L"<BagItemXSpacing>3</BagItemXSpacing><BagColNum>9</BagColNum>"
                     L"<button><b><Type>1</Type></b></button></a>"
                     L"<b><BagWidth>1280</BagWidth><BagHeight>720</BagHeight><BagItemW>33x</BagItemW>"
                     L"<button><b><Type>2</Type></b><c><Type>3</Type></c></button></b>"
                     L"</UILayout>"),
                 1920, 1080, t, r.report());
    // The first group alone would give 1920 / 640 = 3, the second gives 1920 / 1280 = 1.5.
    EXPECT_FLOAT_EQ(1.5f, t.scaleX) << "the last group's factors stay";
    // '33x' reads as 0, not 33: a number followed by other text is no number.
    EXPECT_EQ(0, t.get(L"BagItemW")) << "the later group's value replaces the earlier one, even a broken one";
    // The first group set 3 and the second does not name the key, so it falls back to 0. A later
    // group therefore has to repeat each value it wants to keep.
    EXPECT_EQ(0, t.get(L"BagItemXSpacing")) << "every key is read again by each group";
    EXPECT_EQ(0, t.get(L"BagColNum"));
    ASSERT_EQ(3u, t.buttons.size()) << "buttons are appended group by group";
    EXPECT_EQ(1, t.buttons[0].type);
    EXPECT_EQ(3, t.buttons[2].type);

    // 33 at a factor of 1.5 truncates to 49.
    UILayoutTable u;
    readUILayout(doc(L"<UILayout><g><BagWidth>100</BagWidth><BagHeight>100</BagHeight>"
                     L"<CGenerateXpos>33</CGenerateXpos><CItemRow>33</CItemRow></g></UILayout>"),
                 150, 150, u, r.report());
    EXPECT_EQ(49, u.get(L"CGenerateXpos"));
    // CItemRow is a count, so it stays 33 where the position above it was scaled.
    EXPECT_EQ(33, u.get(L"CItemRow"));
}

TEST(ItemTables, ALayoutWithoutItsDesignSizeIsReportedAndTakes1280By720)
{
    struct Case {
        const wchar_t* size;
        float scaleX, scaleY;
        int reports;
    };
    // A size that is given counts: the factor that fits 640 across is 4, that
    // of 720 high 2, and the smaller one holds.
    const Case cases[] = {
        {L"", 2.0f, 2.0f, 2},
        {L"<BagWidth>640</BagWidth>", 2.0f, 2.0f, 1},
        {L"<BagWidth>640</BagWidth><BagHeight>180</BagHeight>", 4.0f, 4.0f, 0},
        {L"<BagWidth>0</BagWidth><BagHeight>360</BagHeight>", 2.0f, 2.0f, 1},
        {L"<BagWidth>wide</BagWidth><BagHeight>-5</BagHeight>", 2.0f, 2.0f, 2},
    };
    // Zero, negative and unreadable sizes count as missing, and each axis is judged alone. With a
    // width of 640 and a height of 180 the factors are 4 and 8, so 4 holds; with width 0 and
    // height 360 the width becomes 1280 and the factors are 2 and 4, so 2 holds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Lines r;
        UILayoutTable t;
        readUILayout(doc(std::wstring(L"<UILayout><g>") + c.size + L"<CItemSize>10</CItemSize></g></UILayout>"),
                     2560, 1440, t, r.report());
        EXPECT_FLOAT_EQ(c.scaleX, t.scaleX);
        EXPECT_FLOAT_EQ(c.scaleY, t.scaleY);
        EXPECT_EQ(int(10 * c.scaleX), t.get(L"CItemSize"));
        EXPECT_EQ(std::size_t(c.reports), r.lines.size());
    }
}

TEST(Recipes, SidSplitsAtEveryComma)
{
    struct Case {
        const wchar_t* sid;
        bool ok;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {L"12,0,0,7", true, {12, 0, 0, 7}},
        {L" 5 , 6", true, {5, 6}},
        {L"5", true, {5}},
        {L"5,,6", false, {}},
        {L",5", false, {}},
        {L"5,", false, {}},
        {L"", false, {}},
        {L"5,x", false, {}},
        {L"-1,2", true, {-1, 2}},
    };
    // One empty or unreadable field fails the whole text, while spaces around a number and a minus
    // sign are accepted.
    for (const Case& c : cases) {
        std::vector<int> ids;
        EXPECT_EQ(c.ok, splitSid(c.sid, ids)) << c.sid;
        // After a failure the contents of ids are left unchecked, so callers should not rely on
        // them.
        if (c.ok)
            EXPECT_EQ(c.ids, ids) << c.sid;
    }
}

TEST(Recipes, RowsLoadInFileOrderAndABadSidLeavesOnlyItsRowOut)
{
    Lines r;
    const auto list = readSynthesisList(
        doc(L"<Synthesis>"
            L"<r><id>40</id><count>2</count><fire>1</fire><time>9</time><sid>12,0,0,7</sid><type>1</type></r>"
            L"<r><id>41</id><sid>5,,6</sid><type>2</type></r>"
            L"<r><id>42</id><sid>3</sid></r>"
            L"</Synthesis>"),
        r.report());
    ASSERT_EQ(2u, list.size());
    const Synthesis& a = *list[0];
    EXPECT_EQ(40, a.id);
    EXPECT_EQ(2, a.count);
    EXPECT_EQ(1, a.fire);
    EXPECT_EQ(9, a.time);
    EXPECT_EQ(1, a.type);
    EXPECT_EQ(L"12,0,0,7", a.sid);
    ASSERT_EQ(4u, a.materials.size());
    // Materials are keyed by their position in the sid, and a 0 keeps its own entry. That holds
    // the 7 at position 3; leaving the zeros out would shift it to 1 and lose the pattern.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(i, a.materials.at(i)->index);
        EXPECT_EQ(1, a.materials.at(i)->count);
    }
    EXPECT_EQ(12, a.materials.at(0)->itemId);
    EXPECT_EQ(0, a.materials.at(1)->itemId);
    EXPECT_EQ(7, a.materials.at(3)->itemId);
    // Recipe 42 moves up to index 1 because row 41 was dropped: an index into the list is not a
    // row number of the file.
    EXPECT_EQ(42, list[1]->id);
    EXPECT_EQ(0, list[1]->type) << "a missing key reads 0";
    // The message quotes both the sid and the recipe's id, enough to find the row in the table.
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_NE(std::wstring::npos, r.lines[0].find(L"5,,6"));
    EXPECT_NE(std::wstring::npos, r.lines[0].find(L"41"));
}

// At start the inventory reads every table from the resource root; broken
// ones are written to the log and the rest still loads.
TEST_F(Knapsack, BrokenTablesAreLoggedAndTheInventoryStillStarts)
{
    // The tables are written before make(), since the inventory reads them as it starts.
    table("UILayout.jml", "<UILayout><g><CItemSize>100</CItemSize></g></UILayout>");
    table("合成表.jml", "<Synthesis><r><id>5</id><sid>14</sid><type>2</type></r>"
                        "<r><id>6</id><sid>5,,6</sid></r><r><id>7</id><sid>1,2</sid></r></Synthesis>");
    table("hunger.jml", "<Hungry><r><id>6101</id><vaule>4</vaule></r></Hungry>");
    PhoneKnapsack& k = make();
    EXPECT_TRUE(k.started());
    EXPECT_TRUE(logged(L"\"BagWidth\" missing or not above 0; using 1280"));
    EXPECT_TRUE(logged(L"\"BagHeight\" missing or not above 0; using 720"));
    EXPECT_TRUE(logged(L"\"5,,6\""));
    EXPECT_TRUE(logged(L"hunger.jml: no \"Hunger\" element"));
    EXPECT_TRUE(logged(L"ItemDrops.jml: no \"ItemDrops\" element")) << "no file is no table either";
    EXPECT_EQ(100, PhoneKnapsack::layout().get(L"CItemSize")) << "a 1280-wide screen by default";
    ASSERT_EQ(2u, k.synthesisList().size());
    EXPECT_EQ(7, k.synthesisList()[1]->id);
    // The row for 6101 sits under the wrong root element, so its 4 is never read.
    EXPECT_EQ(0, k.getHunger(6101));

    // The item model works all the same.
    send(prop(3, 6101, 2));
    EXPECT_EQ(2, k.getItemCount(6101));
    // Being food does not hang on the hunger table: 6101 counts as food although its hunger value
    // is 0 here.
    EXPECT_TRUE(k.isFood(6101));
    EXPECT_FALSE(k.isFood(3));
    EXPECT_FALSE(k.isFood(4242)) << "no row";
}

TEST_F(Knapsack, ItemAttributesFollowTheLanguage)
{
    table("方块和物品扩充属性_en.jml", "<prop><i id='3' name='Dirt' 类型='4'/></prop>");
    table("hunger.jml", "<Hunger><r><id>3</id><vaule>6</vaule></r></Hunger>");
    // Has to be set before make(), because the language picks which attribute file is read at
    // start. hunger.jml carries no language suffix and is read all the same.
    block.language = 1;
    PhoneKnapsack& k = make();
    EXPECT_TRUE(k.isFood(3)) << "the English table says so";
    EXPECT_EQ(L"Dirt", findItemExt(3)->name);
    EXPECT_EQ(6, k.getHunger(3));
    EXPECT_EQ(0, k.getHunger(4)) << "no row";
}
