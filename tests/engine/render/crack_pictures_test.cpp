#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

// The crack stages the chunk node blends into the atlas are drawn at build
// time, one 64 x 64 picture per stage.
TEST(CrackPictures, TenStagesAreBuiltAs64SquarePngs)
{
    std::string root = testsupport::resourceDir();
    if (root.empty())
        root = testsupport::defaultResources();
    for (int stage = 1; stage <= 10; ++stage) {
        const std::string path = root + "/media/icon/裂纹/" + std::to_string(stage) + ".png";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        unsigned char head[26] = {};
        in.read(reinterpret_cast<char*>(head), sizeof(head));
        const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_EQ(0, std::memcmp(signature, head, 8));
        auto be32 = [&](int at) {
            return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
        };
        EXPECT_EQ(64, be32(16));
        EXPECT_EQ(64, be32(20));
        EXPECT_EQ(6, head[25]); // RGBA: the crack lies over the cube's own picture
    }
}
