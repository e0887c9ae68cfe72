// The server's answer to a name: a 32-bit result at the start of the payload.
#include "ui/options/NameRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(NameAnswer, OnlyPayloadsOfFourBytesOrMoreHoldAResult)
{
    std::int32_t minusTwo = -2;
    std::vector<unsigned char> negative(4);
    std::memcpy(negative.data(), &minusTwo, 4);
    struct Case {
        std::vector<unsigned char> payload;
        int length; // as the network client reports it
        bool read;
        std::int32_t result; // when read
    };
    const Case cases[] = {
        {{}, 0, false, 0},
        {{1, 0, 0}, 3, false, 0},
        {{1, 0, 0, 0}, 3, false, 0}, // the length, not the buffer, decides
        {{0, 0, 0, 0}, 4, true, 0},
        {{1, 0, 0, 0}, 4, true, 1},
        {{1, 0, 0, 0, 9}, 5, true, 1}, // what follows the result is not part of it
        {negative, 4, true, -2},
        {{1, 0, 0, 0}, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.payload.size() << " bytes, length " << c.length);
        std::int32_t result = 12345;
        const void* data = c.payload.empty() ? nullptr : c.payload.data();
        EXPECT_EQ(c.read, namerules::readResult(data, c.length, result));
        EXPECT_EQ(c.read ? c.result : 12345, result) << "an unread result stays as it was";
    }
    std::int32_t result = 7;
    const unsigned char four[] = {1, 0, 0, 0};
    EXPECT_FALSE(namerules::readResult(nullptr, 4, result)) << "no data is no result, whatever the length";
    EXPECT_TRUE(namerules::readResult(four, 4, result));
}

} // namespace
