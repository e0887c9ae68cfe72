#include "core/text/TextConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(TextConv, Utf8ToWideCases)
{
    struct Case {
        const char* name;
        std::string in;
        int outChars; // buffer size in wchar_t cells
        std::wstring want;
    };
    const Case cases[] = {
        {"ascii", "hello", 16, L"hello"},
        {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", 8, L"中文"},
        {"cut character at the end is dropped", "ab\xE4\xB8", 8, L"ab"},
        {"invalid byte ends the text",
         "ab\xFF"
         "cd",
         8, L"ab"},
        // n bytes into exactly n cells: one cell stays for the terminator.
        {"exact fit keeps a terminator", "abcd", 4, L"abc"},
        {"room for all", "abcd", 5, L"abcd"},
        {"empty", "", 2, L""},
    };
    for (const auto& c : cases) {
        std::vector<wchar_t> out(c.outChars, L'X');
        EXPECT_EQ(1, utf8ToWcs(c.in.data(), static_cast<int>(c.in.size()), out.data(), c.outChars * 4)) << c.name;
        EXPECT_EQ(c.want, std::wstring(out.data())) << c.name;
        EXPECT_EQ(L'\0', out.back()) << c.name;
    }
}

TEST(TextConv, WideToUtf8NeverCutsACharacter)
{
    struct Case {
        int outBytes;
        std::string want;
    };
    // "中文a": 3 + 3 + 1 bytes.
    const Case cases[] = {{16, "中文a"}, {8, "中文a"}, {7, "中文"}, {6, "中"}, {4, "中"}, {3, ""}, {1, ""}};
    for (const auto& c : cases) {
        std::vector<char> out(c.outBytes, 'X');
        wcsToUtf8(L"中文a", out.data(), c.outBytes);
        EXPECT_EQ(c.want, std::string(out.data())) << c.outBytes;
        EXPECT_EQ('\0', out.back()) << c.outBytes;
    }
}

TEST(TextConv, GbkRoundTripAndInvalidBytes)
{
    wchar_t wide[16];
    EXPECT_EQ(1, gbkToWcs("\xD6\xD0\xCE\xC4", wide, sizeof(wide)));
    EXPECT_EQ(std::wstring(L"中文"), wide);

    char gbk[16];
    EXPECT_EQ(1, wcsToGbk(L"中文", gbk, sizeof(gbk)));
    EXPECT_STREQ("\xD6\xD0\xCE\xC4", gbk);

    // An invalid GBK byte in the middle of a name ends the result there.
    gbkToWcs("ab\xFF\xFF"
             "cd",
             wide, sizeof(wide));
    EXPECT_EQ(std::wstring(L"ab"), wide);

    // Empty text: a single wide zero.
    wide[0] = L'X';
    gbkToWcs("", wide, sizeof(wide));
    EXPECT_EQ(L'\0', wide[0]);

    // Exact fit: "中文" is 4 GBK bytes, a 4-byte buffer keeps the terminator.
    char small[4];
    wcsToGbk(L"中文", small, sizeof(small));
    EXPECT_STREQ("\xD6\xD0", small);
}

TEST(TextConv, StringFormsRoundTrip)
{
    const std::wstring text = L"玩家一号 Ünïcødé";
    EXPECT_EQ(text, utf8ToWide(wideToUtf8(text)));
    EXPECT_EQ(std::wstring(L"中文"), gbkToWide(wideToGbk(L"中文")));
    EXPECT_EQ(std::wstring(L"ok"), utf8ToWide("ok\xE4"));
}
