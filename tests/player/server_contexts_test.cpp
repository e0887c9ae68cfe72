// The safe-zone and knock-back contexts, read whole or not at all.
#include "player/ServerContexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds JSON texts by hand and checks that each parser gives back either a complete value or an
// empty optional. The two helpers paste their arguments in unquoted and unchecked, so a case can
// put a quoted number, a fraction or an object where a coordinate belongs. The tests share no
// state, and the failing tables stream the case into the message, which tells which row broke.
std::wstring item(int i, const std::wstring& start, const std::wstring& end)
{
    return L"\"item" + std::to_wstring(i) + L"\":{\"start\":" + start + L",\"end\":" + end + L"}";
}

std::wstring xyz(const std::wstring& x, const std::wstring& y, const std::wstring& z)
{
    return L"{\"x\":" + x + L",\"y\":" + y + L",\"z\":" + z + L"}";
}

} // namespace

TEST(SafeZoneContext, WellFormedListsGiveEveryBox)
{
    // The second box mixes in negative numbers and a quoted "7", which must come out as the plain
    // integer 7.
    auto two = parseSafeZones(L"{\"size\":2," + item(0, xyz(L"10", L"0", L"10"), xyz(L"20", L"159", L"20")) +
                              L"," + item(1, xyz(L"-5", L"1", L"-6"), xyz(L"\"7\"", L"8", L"9")) + L"}");
    ASSERT_TRUE(two.has_value());
    ASSERT_EQ(2u, two->size());
    EXPECT_EQ((pos_t<int>{10, 0, 10}), (*two)[0].min);
    EXPECT_EQ((pos_t<int>{20, 159, 20}), (*two)[0].max);
    EXPECT_EQ((pos_t<int>{-5, 1, -6}), (*two)[1].min);
    EXPECT_EQ((pos_t<int>{7, 8, 9}), (*two)[1].max);

    auto none = parseSafeZones(L"{\"other\":1}");
    ASSERT_TRUE(none.has_value()) << "no size: no boxes";
    EXPECT_TRUE(none->empty());
    auto extra = parseSafeZones(L"{\"size\":1," + item(0, xyz(L"1", L"2", L"3"), xyz(L"4", L"5", L"6")) + L"," +
                                item(1, xyz(L"1", L"2", L"3"), xyz(L"4", L"5", L"6")) + L"}");
    ASSERT_TRUE(extra.has_value()) << "items past the size are not read";
    EXPECT_EQ(1u, extra->size());
}

TEST(SafeZoneContext, AnythingMalformedGivesNothingAtAll)
{
    const std::wstring good = item(0, xyz(L"1", L"2", L"3"), xyz(L"4", L"5", L"6"));
    // With size 0 no item is needed, so the hundred nested arrays in the unrelated "pad" member
    // are what must cause the refusal.
    const std::wstring deep = L"{\"size\":0,\"pad\":" + std::wstring(100, L'[') + std::wstring(100, L']') + L"}";
    // 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32 bits. 2147483647 does fit an int,
    // so that case has to fail on the missing item1 instead.
    const struct Case {
        const char* what;
        std::wstring text;
    } cases[] = {
        {"not JSON", L"size=2"},
        {"empty", L""},
        {"size 2, second item missing", L"{\"size\":2," + good + L"}"},
        {"size not a number", L"{\"size\":\"two\"," + good + L"}"},
        {"negative size", L"{\"size\":-1}"},
        {"size beyond int", L"{\"size\":4294967297}"},
        {"huge size, items missing", L"{\"size\":2147483647," + good + L"}"},
        {"no end", L"{\"size\":1,\"item0\":{\"start\":" + xyz(L"1", L"2", L"3") + L"}}"},
        {"a missing coordinate",
         L"{\"size\":1,\"item0\":{\"start\":{\"x\":1,\"y\":2},\"end\":" + xyz(L"4", L"5", L"6") + L"}}"},
        {"a fraction", L"{\"size\":1," + item(0, xyz(L"1.5", L"2", L"3"), xyz(L"4", L"5", L"6")) + L"}"},
        {"an object for a number",
         L"{\"size\":1," + item(0, xyz(L"{}", L"2", L"3"), xyz(L"4", L"5", L"6")) + L"}"},
        {"nested too deep", deep},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(parseSafeZones(c.text).has_value()) << c.what;
}

TEST(KnockBackContext, ThreeNumbersOrNothing)
{
    // Unlike a box corner, a coordinate here may have a fraction: 300.5 is kept.
    auto from = parseKnockBack(L"{\"x\":500,\"y\":300.5,\"z\":-20}");
    ASSERT_TRUE(from.has_value());
    EXPECT_FLOAT_EQ(500.f, (*from)[0]);
    EXPECT_FLOAT_EQ(300.5f, (*from)[1]);
    EXPECT_FLOAT_EQ(-20.f, (*from)[2]);

    // In the rows with a z, x and y are good, so z alone decides: 1e999 is beyond a float's range,
    // and " 3" fails for its leading space.
    const wchar_t* bad[] = {
        L"",
        L"500,300,500",
        L"{\"x\":1,\"y\":2}",
        L"{\"x\":1,\"y\":2,\"z\":\"far\"}",
        L"{\"x\":1,\"y\":2,\"z\":\"1e999\"}",
        L"{\"x\":1,\"y\":2,\"z\":\"nan\"}",
        L"{\"x\":1,\"y\":2,\"z\":{\"a\":1}}",
        L"{\"x\":1,\"y\":2,\"z\":\" 3\"}",
    };
    for (const wchar_t* text : bad)
        EXPECT_FALSE(parseKnockBack(text).has_value()) << text;
}

TEST(WholeInt, OnlyDecimalIntegersThatFit)
{
    // 2147483648 does not fit an int, so the smallest int is written as -2147483647 - 1.
    const struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    } cases[] = {{L"0", true, 0},
                 {L"-12", true, -12},
                 {L"2147483647", true, 2147483647},
                 {L"-2147483648", true, -2147483647 - 1},
                 {L"2147483648", false, 0},
                 {L"", false, 0},
                 {L"-", false, 0},
                 {L"+1", false, 0},
                 {L"1 ", false, 0},
                 {L"0x10", false, 0}};
    for (const Case& c : cases) {
        auto v = parseWholeInt(c.text);
        EXPECT_EQ(c.ok, v.has_value()) << c.text;
        // Reads the value only when there is one; a wrong refusal has already been reported by the
        // check above.
        if (c.ok && v)
            EXPECT_EQ(c.value, *v);
    }
}
