// Player names on their way to the server: the 16-byte cut of a long typed
// name and the fixed GBK field, neither splitting a character.
#include "ui/options/NameRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(NameRules, CutsNeverSplitACharacter)
{
    struct Case {
        std::wstring in;
        std::size_t bytes;
        std::wstring out;
    };
    const Case cases[] = {
        {L"一二三四五六七八九", 16, L"一二三四五六七八"},
        {L"abcdefghijklmnopq", 16, L"abcdefghijklmnop"},
        {L"a一二三四五六七八", 16, L"a一二三四五六七"}, // 17 bytes: the last character goes whole
        {L"abcdefghi", 16, L"abcdefghi"},
        {L"", 16, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, namerules::cutToGbkBytes(c.in, c.bytes)) << c.in.size();
}

TEST(NameRules, TheFieldAlwaysEndsWithAZeroByte)
{
    struct Case {
        std::wstring in;
        std::size_t used; // bytes before the terminator
    };
    const Case cases[] = {
        {std::wstring(40, L'名'), 70},        // 80 bytes: 35 characters fit before the terminator
        {L"x" + std::wstring(40, L'名'), 71}, // 81 bytes: cut at 71, not inside a character
        {std::wstring(71, L'a'), 71},         {std::wstring(72, L'a'), 71}, {L"小明", 4},
    };
    for (const Case& c : cases) {
        char field[72];
        std::memset(field, 'Z', sizeof field);
        namerules::fillGbkField(c.in, field, sizeof field);
        EXPECT_EQ(c.used, std::strlen(field)) << c.in.size();
        for (std::size_t i = c.used; i < sizeof field; ++i)
            ASSERT_EQ(0, field[i]) << i;
        const std::wstring kept = namerules::fromGbkField(field, sizeof field);
        EXPECT_EQ(0, c.in.compare(0, kept.size(), kept)); // a whole-character prefix
    }
}

} // namespace
