// Fitting text to a width: Latin words break at spaces, Chinese anywhere but
// before a closing mark, an over-long word where it must; and the game font's
// own measure on the null device.
#include "engine/font/FontCache.h"
#include "engine/font/TextWrap.h"
#include "NullDevice.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 pixels wide.
int tens(const std::wstring& t) { return int(t.size()) * 10; }

using Lines = std::vector<std::wstring>;

TEST(TextWrap, BreaksLatinAtSpacesChineseAnywhereAndLongWordsWhereTheyMust)
{
    struct Case {
        const wchar_t* text;
        int width;
        Lines lines;
    } cases[] = {
        {L"Collect five logs from the trees", 120, {L"Collect five", L"logs from", L"the trees"}},
        {L"short", 120, {L"short"}},
        {L"", 120, {L""}},
        {L"收集五个木头然后回来", 40, {L"收集五个", L"木头然后", L"回来"}},
        // The comma and the full stop never start a line.
        {L"收集木头，回来。", 40, {L"收集木", L"头，回", L"来。"}},
        {L"Reward: Apple x5", 70, {L"Reward:", L"Apple", L"x5"}},
        {L"Unbreakablewordhere ok", 60, {L"Unbrea", L"kablew", L"ordher", L"e ok"}},
        {L"first line\nsecond line", 200, {L"first line", L"second line"}},
        {L"Level 10 达到等级", 80, {L"Level 10", L"达到等级"}},
        {L"a  b", 200, {L"a b"}},
    };
    for (const Case& c : cases) {
        const Lines got = textwrap::wrapLines(c.text, c.width, tens);
        EXPECT_EQ(c.lines, got) << "case " << (&c - cases);
        for (const std::wstring& line : got)
            if (line.size() > 1)
                EXPECT_LE(tens(line), c.width);
    }
    EXPECT_EQ(L"Collect five\nlogs from\nthe trees", textwrap::wrap(L"Collect five logs from the trees", 120, tens));
}

TEST_F(NullDeviceTest, TheGameFontMeasuresLatinNarrowerThanChineseAndWrapsByIt)
{
    const textwrap::Measure m = textwrap::fontMeasure(device, 20);
    const int latin = m(L"abcdefghij"), chinese = m(L"收集五个木头然后回来");
    EXPECT_GT(latin, 0);
    EXPECT_LT(latin, chinese) << "ten letters take less room than ten Chinese characters";
    for (const std::wstring& line : textwrap::wrapLines(L"Gather wood, stone and apples near the spawn", 150, m))
        EXPECT_LE(m(line), 150) << line.size();
    fontcache::clear();
}

} // namespace
