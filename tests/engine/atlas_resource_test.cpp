#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

// The atlas is drawn at build time under the name the renderer builds from
// the (empty) default game style.
TEST(TerrainAtlas, IsBuiltAsA1024SquarePng)
{
    std::string root = testsupport::resourceDir();
    if (root.empty())
        root = testsupport::defaultResources(); // the build's own tree
    const std::string path = root + "/media/terrain/terrain_.png";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof(head));
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(0, std::memcmp(signature, head, 8));
    auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(1024, be32(16));
    EXPECT_EQ(1024, be32(20));
}

// The under-water overlay is drawn at build time too (a missing one was asked
// for, and complained about, at every start).
TEST(WaterOverlay, IsBuiltAsA256SquarePng)
{
    std::string root = testsupport::resourceDir();
    if (root.empty())
        root = testsupport::defaultResources();
    const std::string path = root + "/media/water.png";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    unsigned char head[26] = {};
    in.read(reinterpret_cast<char*>(head), sizeof(head));
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(0, std::memcmp(signature, head, 8));
    auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(256, be32(16));
    EXPECT_EQ(256, be32(20));
    EXPECT_EQ(6, head[25]) << "RGBA: the overlay is see-through";
}
