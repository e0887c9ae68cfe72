/*
 * Checks that a node table answers for the ids it was given and falls back to false or zero for
 * others, leaving the caller's count alone when there are no shapes.
 */
#include "engine/NodeTableLuaApi.h"

#include <gtest/gtest.h>

TEST(NodeTableLuaApi, AnswersFromItsTableAndNothingForOthers)
{
    NodeTableLuaApi api;
    api.setNode(18, {true, 0});
    api.setNode(85, {false, 2});
    EXPECT_TRUE(api.isTrans(18));
    EXPECT_FALSE(api.isTrans(85));
    EXPECT_FALSE(api.isTrans(4000));
    EXPECT_EQ(2, api.getLightLevel(85));
    EXPECT_EQ(0, api.getLightLevel(18));
    EXPECT_EQ(0, api.getLightLevel(4000));
    SubNodeRecord buf[1];
    std::int32_t count = 9;
    EXPECT_FALSE(api.getSubNodes(18, buf, 1, &count));
    EXPECT_EQ(9, count) << "no shapes: the count is left alone";
}
