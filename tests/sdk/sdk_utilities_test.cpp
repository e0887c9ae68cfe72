// The SDK's toolbox: hashes, Base64, escaping, validators, the emoji and
// special-character filters, number and time texts, generated names, the
// device description and the control builders.
#include "sdk/core/VZControl.h"
#include "sdk/util/Base64.h"
#include "sdk/util/JsonReply.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/TextFilters.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"
#include "sdk/util/Validators.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <unistd.h>

using namespace sdk;

namespace {

// Local time in UTC for one test.
class ScopedUtc {
public:
    // Notes the zone, then switches the whole process to UTC. The old value is copied first, since
    // setenv may change or release the text getenv pointed to.
    ScopedUtc()
    {
        const char* tz = std::getenv("TZ");
        // Kept apart from the value, because an unset TZ and an empty one mean different things
        // and must be restored differently.
        had_ = tz != nullptr;
        if (tz)
            saved_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Puts the environment back and calls tzset again, without which the C library could go on
    // using UTC for later tests.
    ~ScopedUtc()
    {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

} // namespace

TEST(SdkHashes, LowerCaseHexOfTheUtf8Bytes)
{
    struct Case {
        const char* text;
        const char* md5;
        const char* sha1;
        const char* sha256;
    };
    // The rows cover the empty text, plain ASCII and text of several bytes per character. The last
    // one would give other digests if the characters were hashed in another encoding than UTF-8.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07", "7be2d2d20c106eee0836c9bc2b939890a78e8fb3",
         "72726d8818f693066ceb69afa364218b692e62ea92b385782363780f47529c21"},
    };
    // Several functions offer the same digest under different names; all must agree.
    // cachedFileName is the MD5 too, so changing it would give pictures cached earlier other
    // names.
    for (const Case& c : cases) {
        EXPECT_EQ(c.md5, encrypto::md5(c.text)) << c.text;
        EXPECT_EQ(c.md5, Extension::MD5(c.text)) << c.text;
        EXPECT_EQ(c.md5, Utils::getMD5(c.text)) << c.text;
        EXPECT_EQ(c.md5, Extension::cachedFileName(c.text)) << c.text;
        EXPECT_EQ(c.sha1, encrypto::sha1(c.text)) << c.text;
        EXPECT_EQ(c.sha1, Extension::SHA1(c.text)) << c.text;
        EXPECT_EQ(c.sha1, Utils::sha1(c.text)) << c.text;
        EXPECT_EQ(c.sha256, Extension::SHA256(c.text)) << c.text;
    }
    // `md5` stops at the first zero byte; `MD5` takes every byte.
    const std::string withZero("abc\0def", 7);
    // The same digest as for "abc" in the table: the four bytes from the zero on do not count
    // here, while the line below gives another digest for all seven.
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", encrypto::md5(withZero));
    EXPECT_EQ("a5e4d5963ae44c1f4bfb37b1a3d55a3c", Extension::MD5(withZero));
    // Counts bytes, not characters: two Chinese characters of three bytes each.
    EXPECT_EQ(6u, Extension::UTF8Length("中文"));
    // Text that is no UTF-8 is named as the empty text would be.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Extension::cachedFileName("\xff\xfe"));

    // Not const, because the conversion writes to its input.
    std::uint8_t buf[3] = {0x00, 0xAB, 0x0F};
    // Each byte gives exactly two digits, with a leading zero where needed: 0x0F becomes "0f".
    EXPECT_EQ("00ab0f", Extension::toHexString(buf, 3));
    // The OR is zero only if every byte is, so this shows that toHexString wipes the buffer it was
    // given. A caller that still needs the bytes must keep a copy.
    EXPECT_EQ(0, buf[0] | buf[1] | buf[2]);
}

TEST(SdkBase64, EncodesAndDecodesByItsOwnRules)
{
    // One byte left over gives two padding characters, two give one. For "f", 0x66 splits into
    // 011001 and 10 filled up to 100000, that is 25 and 32, so "Zg==". The last row gets its
    // length explicitly, because its first byte is zero and would end a plain C string.
    const std::pair<std::string, std::string> table[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"玩家", "546p5a62"}, {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const auto& [bytes, text] : table) {
        EXPECT_EQ(text, base64::encode(bytes));
        // The marker text keeps a refused decode apart from one that succeeds with no bytes, as
        // the first row does.
        EXPECT_EQ(bytes, base64::decode(text).value_or("<none>"));
    }
    // For 100 bytes: ceil(100 / 3) = 34 groups of four, so 136 characters.
    EXPECT_EQ(4u * 34, base64::encode(std::string(100, 'x')).size()); // 4 x ceil(n / 3), no line breaks

    // White space and "=" are skipped wherever they stand.
    EXPECT_EQ("foob", base64::decode(" Zm9v\nYg").value_or("<none>"));
    // Padding in the middle does not end the text; the four characters around it still form one
    // full group.
    EXPECT_EQ("foo", base64::decode("Zm=9v").value_or("<none>"));
    EXPECT_EQ("f", base64::decode("Zg==").value_or("<none>")); // two padding characters: one byte
    EXPECT_FALSE(base64::decode("Zm9v*"));                     // outside the alphabet
    EXPECT_FALSE(base64::decode("Zm9vY"));                     // one character left over
    EXPECT_FALSE(base64::decode("Zm9v\xc3\xa9"));              // not pure ASCII
    EXPECT_FALSE(base64::decode("Zm9v-_"));                    // the URL alphabet is not this one

    EXPECT_EQ("", Utils::base64StringFromText(""));
    EXPECT_EQ("546p5a62", Utils::base64StringFromText("玩家"));
    // Empty input is a valid empty text and not a failure; the same holds for the data form below.
    EXPECT_EQ("", Utils::textFromBase64String("").value_or("<none>"));
    EXPECT_EQ("玩家", Utils::textFromBase64String("546p5a62").value_or("<none>"));
    EXPECT_FALSE(Utils::textFromBase64String("a*b="));
    // The Base64 itself is well formed; it is the text form that refuses it, while base64::decode
    // hands out any bytes, as 0xff in the table above shows.
    EXPECT_FALSE(Utils::textFromBase64String("/w==")); // the byte 0xff is no UTF-8
    EXPECT_EQ("", Utils::dataWithBase64EncodedString("").value_or("<none>"));
}

TEST(SdkEscapes, PercentEscapesAndUnicodeEscapes)
{
    // Letters, digits, "-", "_" and "." are the characters that pass unescaped here.
    EXPECT_EQ("aZ09-_.", Utils::encodeToPercentEscapeString("aZ09-_."));
    // Stricter than the usual unreserved set, as "~" is escaped too. A space becomes %20 and not
    // "+", so a real plus, %2B, cannot be mistaken for it.
    EXPECT_EQ("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%7E%20",
              Utils::encodeToPercentEscapeString("!*'();:@&=+$,/?%#[]~ "));
    // Escaping works on the UTF-8 bytes, so one Chinese character gives three escapes.
    EXPECT_EQ("%E4%B8%AD", Utils::encodeToPercentEscapeString("中"));

    // The input holds backslashes, not characters the compiler has already translated. Both the
    // small and the capital u take four digits here: 4e2d is 中 and 6587 is 文.
    EXPECT_EQ("中文", Utils::replaceUnicode("\\u4e2d\\U6587"));
    // Here the input has two backslashes before r and two before n, and the whole group becomes a
    // single line feed. With single backslashes, as further down, it becomes a carriage return and
    // a line feed. Plain quotes in the text survive the reading.
    EXPECT_EQ("say \"hi\"\nnext", Utils::replaceUnicode("say \"hi\"\\\\r\\\\nnext"));
    // The two halves join to one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    EXPECT_EQ("😀", Utils::replaceUnicode("\\ud83d\\ude00"));
    EXPECT_EQ("tab\there", Utils::replaceUnicode("tab\\there"));
    // What a property-list reader makes of the rest: up to four hex digits,
    // a lone surrogate stands for the replacement character.
    EXPECT_EQ("\x12 short", Utils::replaceUnicode("\\u12 short"));
    EXPECT_EQ("\xEF\xBF\xBD alone", Utils::replaceUnicode("\\ud83d alone"));
    EXPECT_EQ("line\r\nnext", Utils::replaceUnicode("line\\r\\nnext"));
    // A backslash with nothing behind it is kept rather than dropped or refused.
    EXPECT_EQ("trailing \\", Utils::replaceUnicode("trailing \\"));
}

TEST(SdkValidators, WholeTextMatches)
{
    struct Case {
        // A plain function pointer, so each validator in the table must keep this exact signature.
        bool (*check)(std::string_view);
        const char* text;
        bool ok;
    };
    // Many rows come in pairs around a limit. User names of 4 and 30 characters pass, 3 and 31 do
    // not, and "1234" fails where "a123" passes, so length alone does not decide. Two identity
    // numbers share their first 17 digits and end in 0 and X, and both pass: the form is checked,
    // not the check digit. Names pass at 20 characters and fail at 21.
    const Case cases[] = {
        {Tools::validateEmail, "player.one+x@mail.example.com", true},
        {Tools::validateEmail, "a@b.cn", true},
        {Tools::validateEmail, "a@b.museum", false},
        {Tools::validateEmail, "a@b.c", false},
        {Tools::validateEmail, "@b.cn", false},
        {Tools::validateEmail, "a@@b.cn", false},
        {Tools::validateEmail, "a@b.cn ", false},
        {Tools::validateEmail, "x a@b.cn", false},
        {Tools::isMobile, "13812345678", true},
        {Tools::isMobile, "19912345678", true},
        {Tools::isMobile, "1381234567", false},   // ten digits
        {Tools::isMobile, "138123456789", false}, // twelve
        {Tools::isMobile, "10812345678", false},
        {Tools::isMobile, "11812345678", false},
        {Tools::isMobile, "12812345678", false},
        {Tools::isMobile, "16812345678", false},
        {Tools::isMobile, "138-1234567", false},
        {Tools::isMobile, "138 12345678", false},
        {Tools::isMobile, "1３812345678", false}, // a full-width digit
        {Tools::isVaildUserName, "1234", false},
        {Tools::isVaildUserName, "a123", true},
        {Tools::isVaildUserName, "abc", false},
        {Tools::isVaildUserName, "user_name_30_characters_long_x", true},
        {Tools::isVaildUserName, "user_name_31_characters_long_xy", false},
        {Tools::isVaildUserName, "abc!", false},
        {Tools::isVaildUserName, "玩家玩家", false},
        {Tools::isValidIdCardNUm, "110101199003070000", true},
        {Tools::isValidIdCardNUm, "11010119900307000X", true},
        {Tools::isValidIdCardNUm, "11010119900307000x", false},
        {Tools::isValidIdCardNUm, "110101900307000", true},
        {Tools::isValidIdCardNUm, "1101019003070001", false},
        {Tools::isValidIdCardNUm, "110101199003070000\n", false},
        {Tools::isValidIdCardName, "张三", true},
        {Tools::isValidIdCardName, "Zhang San", false},
        {Tools::isValidIdCardName, "ZhangSan", true},
        {Tools::isValidIdCardName, "", false},
        {Tools::isValidIdCardName, "一二三四五六七八九十一二三四五六七八九十", true},
        {Tools::isValidIdCardName, "一二三四五六七八九十一二三四五六七八九十一", false},
        {Tools::isValidIdCardName, "张三1", false},
        {Tools::isValidIdCardName, "𠀀", false}, // beyond U+9FA5 (and two units)
        {Tools::isChineseWord, "abc中", true},
        {Tools::isChineseWord, "abcé", false}, // two UTF-8 bytes
        {Tools::isChineseWord, "", false},
        {Tools::isChineseWord, "😀", false},   // surrogate halves have no three-byte form
        {Tools::isPureInt, "42", true},
        {Tools::isPureInt, " -42 ", true},
        {Tools::isPureInt, "+7", true},
        {Tools::isPureInt, "4.2", false},
        {Tools::isPureInt, "42a", false},
        {Tools::isPureInt, "", false},
        {Tools::isPureInt, "-", false},
    };
    // The text is added to the message, since all rows fail on the same line of code.
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, c.check(c.text)) << c.text;
}

TEST(SdkTextFilters, EmojiByComposedCharacterSequences)
{
    // The decision is made per composed sequence, not per code point. U+2764 counts while it
    // stands alone, but followed by U+FE0F it is a sequence of two units and is judged by its
    // second one. The other rows mark the ends of ranges: U+2B55 is in and U+2B56 is out.
    const std::pair<const char*, bool> cases[] = {
        {"\u00A9", true},             // single unit in the list
        {"1\u20E3", true},            // keycap sequence
        {"\u2764", true},             // U+2764 alone
        {"\u2764\uFE0F", false},      // two units, the second no keycap
        {"😀", true},                 // U+1F600
        {"👍🏽", true},                 // with a skin-tone modifier
        {"\U0001F780", false},        // past U+1F77F
        {"\U0001D000", true},
        {"e\u0301", false},           // a letter with its accent
        {"玩家 abc", false},
        {"", false},
        {"\u303D", true},
        {"\u2B55", true},
        {"\u2B56", false},
    };
    for (const auto& [text, emoji] : cases)
        EXPECT_EQ(emoji, Extension::containsEmoji(text)) << text;

    // U+2006 is the six-per-em space, a character of its own that looks much like a space; the
    // ordinary space does not count.
    EXPECT_TRUE(Extension::containsSpecialChar("ab\u2006c"));
    EXPECT_FALSE(Extension::containsSpecialChar("ab c"));
    // Removes every occurrence, at the start, in the middle and when doubled.
    EXPECT_EQ("abc", Extension::deleteSpecialChar("\u2006a\u2006b\u2006\u2006c"));

    // A different and wider filter than containsSpecialChar above: it looks for symbols and
    // punctuation, both ASCII and Chinese, and counts the underscore as one. A text of letters,
    // digits and Chinese characters passes.
    EXPECT_TRUE(Tools::isIncludeSpecialCharact("name#1"));
    EXPECT_TRUE(Tools::isIncludeSpecialCharact("《书》"));
    EXPECT_TRUE(Tools::isIncludeSpecialCharact("a—b"));
    EXPECT_TRUE(Tools::isIncludeSpecialCharact("a_b"));
    EXPECT_FALSE(Tools::isIncludeSpecialCharact("玩家abc123"));

    // Eight upper-case hex digits, three groups of four and a last group of twelve.
    EXPECT_TRUE(std::regex_match(Extension::ag_UUID(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
    // Two calls must differ, so the value may not be cached.
    EXPECT_NE(Extension::ag_UUID(), Extension::ag_UUID());
}

TEST(SdkTextFilters, MarkupRepliesAndReplacements)
{
    const std::string html = "  <p>Hello <B>world</B></p>\n";
    // The first argument is the text to clean, the second the markup whose tags are to be removed
    // from it. White space at both ends goes as well.
    EXPECT_EQ("Hello world", Tools::filtration(html, html));
    // Only the tags found in the second argument are removed: it names <b>, so <i> stays and just
    // the outer blanks are trimmed.
    EXPECT_EQ("<i>x</i>", Tools::filtration(" <i>x</i> ", "<b>"));
    // Empty angle brackets are no tag and stay.
    EXPECT_EQ("a <> b", Tools::filtration("a <> b", "a <> b"));

    // The comment a caching plugin appends behind the JSON has to be cut off first, as a strict
    // parser would refuse the reply because of it.
    auto reply = Tools::getResponseDictionary(
        " {\"code\":1,\"message\":\"ok\"}\n<!-- W3 Total Cache: page cached\n-->\n");
    ASSERT_TRUE(reply);
    EXPECT_EQ(1, (*reply)["code"].get<int>());
    // Despite the name, any JSON value is accepted, not only an object.
    EXPECT_EQ(7, Tools::getResponseDictionary("7")->get<int>());
    EXPECT_FALSE(Tools::getResponseDictionary("<html>busy</html>"));
    EXPECT_FALSE(Tools::getResponseDictionary(""));
    // A long reply is read without deep recursion.
    EXPECT_FALSE(Tools::getResponseDictionary(std::string(200000, '[')));
    // A well-formed one nested deeper than any reply is refused before parsing.
    EXPECT_FALSE(Tools::getResponseDictionary(std::string(100000, '[') + std::string(100000, ']')));

    EXPECT_EQ("Hi Ann, 10 coins", Tools::replacingDictionary("Hi {n}, {c} coins", {{"{n}", "Ann"}, {"{c}", "10"}}));
    EXPECT_EQ("same", Tools::replacingDictionary("same", {}));
    // Each of the two letters is replaced once, giving four. If the output were searched again,
    // this pair would never come to an end.
    EXPECT_EQ("aaaa", Tools::replacingDictionary("aa", {{"a", "aa"}})); // replacements are not replaced again
}

TEST(SdkTools, NumbersNamesAndRanges)
{
    // The limits themselves still belong to the smaller unit: 10000 stays, 10001 becomes 1万, and
    // 100000000 is 10000万 while one more is 1亿. Division cuts off, so 99999999 gives 9999万. The
    // last row is clamped to 2147483647, which holds 21 whole units of 100000000. Negative numbers
    // are never shortened.
    const std::pair<const char*, const char*> numbers[] = {
        {"10000", "10000"},      {"10001", "1万"},     {"99999999", "9999万"}, {"100000000", "10000万"},
        {"100000001", "1亿"},    {"-5", "-5"},         {"-200000", "-200000"}, {"abc", "0"},
        {"  12x", "12"},         {"99999999999", "21亿"}, // the 32-bit value, clamped
    };
    for (const auto& [in, out] : numbers)
        EXPECT_EQ(out, Tools::numberconversion(in)) << in;

    // 13 mod 9 is 4, which makes 1700000004; without its first three digits that leaves 0000004
    // behind the prefix.
    EXPECT_EQ("muv0000004", Tools::randomUserName(1700000000, 13)); // 1700000000 + 13 mod 9
    EXPECT_TRUE(std::regex_match(Tools::randomUserName(), std::regex("muv[0-9]{7,}")));

    // The location is counted in UTF-16 units, so a byte offset into the UTF-8 text must not be
    // used in its place.
    const TextRange r = Tools::cutoffPostion("😀玩家abc", "abc");
    EXPECT_EQ(4u, r.location); // UTF-16 units: two for the emoji, one per Chinese character
    EXPECT_EQ(3u, r.length);
    // A text that is missing and an empty one to look for both give a range that is not found,
    // instead of a match at position 0.
    EXPECT_FALSE(Tools::cutoffPostion("abc", "x").found());
    EXPECT_FALSE(Tools::cutoffPostion("abc", "").found());

    const Color red = Color::rgb255(255, 0, 0);
    // "none" does not occur in the text and adds no run, so the three runs are "6", "days" and the
    // font.
    const AttributedText t = Tools::getAttributedColornstringWithArray("pay 6 coins for 6 days", {"6", "days", "none"},
                                                                       red, Font{14});
    // Fatal, because the lines below index the runs.
    ASSERT_EQ(3u, t.runs.size());
    EXPECT_EQ(4u, t.runs[0].range.location); // the first "6" only
    EXPECT_EQ(red, *t.runs[0].foreground);
    EXPECT_EQ(18u, t.runs[1].range.location);
    EXPECT_EQ(22u, t.runs[2].range.length); // the font over the whole text
    // The second style names no text to apply to and is left out altogether. The single run
    // therefore has the spacing 4 of the first, and neither the 9 nor the red of the second.
    const AttributedText s = Tools::getAttributedColornstringWithArray(
        "line", std::vector<Tools::TextStyle>{{std::string("in"), std::nullopt, Font{12}, 4},
                                                  {std::nullopt, red, std::nullopt, 9}});
    ASSERT_EQ(1u, s.runs.size());
    EXPECT_EQ(4.0, s.runs[0].lineSpacing.value_or(0));
    EXPECT_FALSE(s.runs[0].foreground);

    std::string pasted;
    // The writer holds a reference to the local text, so it must be taken out again before the
    // test ends.
    Tools::setPasteboardWriter([&](const std::string& t) { pasted = t; });
    Tools::copyStringTopasteboard("订单 42");
    Tools::setPasteboardWriter(nullptr);
    EXPECT_EQ("订单 42", pasted);

    // A name that climbs out of the picture folder gives no image, just like a name that does not
    // exist.
    EXPECT_FALSE(Tools::getResourceImageWithName("../../etc/passwd"));
    EXPECT_FALSE(Tools::getResourceImageWithName("no-such-picture"));
}

TEST(SdkTools, TheDeviceDescriptionNamesModelAndSystemOnly)
{
    // With facts filled in by hand the expected text is exact and does not depend on the machine
    // running the test.
    Tools::DeviceFacts f;
    f.name = "x86_64";
    f.model = "x86_64";
    f.localizedModel = "x86_64";
    f.systemName = "Linux";
    // The blank comes out as "~", so the description never contains a space.
    f.systemVersion = "6.1.0 custom";
    f.widthPx = 1280;
    // The size is printed as a whole number: 720.4 becomes 720.
    f.heightPx = 720.4;
    EXPECT_EQ("DeviceName:x86_64;DeviceModel:x86_64;localizedModel:x86_64;systemName:Linux;"
              "systemVersion:6.1.0~custom;width:1280;height:720",
              Tools::getDeviceInfo(f));

    // The machine's own description: never its host name or the user's name.
    const std::string info = Tools::getDeviceInfo();
    // Checks the order and names of the fields only. A value may be empty, but a semicolon inside
    // one would break the division into fields.
    EXPECT_TRUE(std::regex_match(info, std::regex("DeviceName:[^;]*;DeviceModel:[^;]*;localizedModel:[^;]*;"
                                                  "systemName:[^;]*;systemVersion:[^;]*;width:[0-9]+;height:[0-9]+")))
        << info;
    EXPECT_EQ(std::string::npos, info.find(' '));
    // Zero-filled and one byte longer than the length passed on, so the name is terminated even if
    // it was cut.
    char host[256] = {0};
    // Names of one or two letters would turn up by chance, and a host named like its model would
    // be found rightly; in those cases the check is left out.
    if (::gethostname(host, sizeof host - 1) == 0 && std::string(host).size() > 2 &&
        Tools::currentDeviceFacts().model.find(host) == std::string::npos) {
        EXPECT_EQ(std::string::npos, info.find(host)) << info;
    }
    const char* user = std::getenv("USER");
    // Likewise skipped if the user's name is the whole value of some field or a part of "Linux",
    // since finding it would then prove nothing.
    if (user && std::string(user).size() > 2 && info.find(std::string(":") + user + ";") == std::string::npos &&
        std::string("Linux").find(user) == std::string::npos) {
        EXPECT_EQ(std::string::npos, info.find(user)) << info;
    }
}

TEST(SdkTime, TimeTextsOnTheWallClock)
{
    // Comes before any time text is made, as these are in local time and would otherwise differ
    // from one machine to the next.
    ScopedUtc utc;
    testsupport::ManualWallClock clock; // 1700000000 = 2023-11-14 22:13:20 UTC
    EXPECT_EQ("2023-11-14 22:13:20", Utils::getCurrentTime());
    EXPECT_EQ("1700000000", Utils::getcurentTimer());
    EXPECT_EQ("22:13", VZControl::stringFromDateWithHourAndMinute(1700000000));
    // The seconds come as text and count from the epoch, whatever the clock says.
    EXPECT_EQ("1970-01-01 00:00:42", VZControl::stringDateWithTimeInterval("42"));
    EXPECT_EQ("43", VZControl::addOneByIntegerString("42"));
    // One past the largest 32-bit value: the sum needs a wider type, or it would turn negative.
    EXPECT_EQ("2147483648", VZControl::addOneByIntegerString("2147483647"));
}

TEST(SdkControls, BuildersGiveTheSharedLooks)
{
    auto label = VZControl::createLabelWithFrame({10, 20, 200, 30}, 14, "提示");
    EXPECT_EQ(0, label->numberOfLines);
    EXPECT_EQ(14, label->font.size);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth);
    EXPECT_EQ(Color::clear(), *label->backgroundColor);

    // Captured by reference in the button's action, so it must outlive the last tap.
    int taps = 0;
    auto button = VZControl::createButtonWithFrame({0, 0, 100, 40}, "btn_bg", [&](Button&) { ++taps; }, "确定");
    EXPECT_EQ("确定", button->title(ControlState::Highlighted)); // falls back to the normal title
    EXPECT_EQ("btn_bg", button->backgroundImage()->name);
    button->touchUpInside();
    // A tap on a control that takes no input is dropped, so the count stays at 1 after the second
    // one.
    button->userInteractionEnabled = false;
    button->touchUpInside();
    EXPECT_EQ(1, taps);

    // The flag after the placeholder makes the entry secret. The left view is a real view and the
    // right one is null, yet the display modes of both sides are set.
    auto field = VZControl::createTextFieldWithFrame({0, 0, 300, 40}, "密码", true, VZControl::viewWithFrame({}),
                                                     nullptr, 15, "field_bg");
    EXPECT_TRUE(field->secureTextEntry);
    EXPECT_EQ(TextField::Keyboard::Email, field->keyboard);
    EXPECT_EQ(TextField::ViewMode::Always, field->leftViewMode);
    EXPECT_EQ(TextField::ViewMode::WhileEditing, field->rightViewMode);
    EXPECT_EQ("field_bg", field->background->name);

    // The picture name passed in has no effect; the thumb always gets the builder's own.
    auto slider = VZControl::makeSliderWithFrame({}, "ignored");
    EXPECT_EQ("qiu", slider->thumbImage->name);
    EXPECT_EQ(2, VZControl::makePageControlWithFram({})->numberOfPages);
    EXPECT_TRUE(VZControl::makeScrollViewWithFrame({}, {640, 200})->pagingEnabled);

    // This helper dresses a button the caller owns instead of making a new one.
    Button orange;
    Utils::createOrangeButton(orange);
    EXPECT_EQ(4, orange.cornerRadius);
    // The colours sit in the background image of each state, not in backgroundColor, so pressing
    // the button changes its look without further code.
    EXPECT_EQ(Color::rgb255(201, 88, 13), *orange.backgroundImage(ControlState::Highlighted)->fill);
    Button blue;
    VZControl::createBlueButton(blue);
    EXPECT_EQ(Color::white(), *blue.titleColor());
    // The two helpers fill images of different sizes, 1.5 wide here and 1.0 from Utils, so neither
    // can simply replace the other.
    EXPECT_EQ(1.5, blue.backgroundImage(ControlState::Highlighted)->size.width);
    EXPECT_EQ(1.0, Utils::createImageWithColor(Color::white())->size.width);

    // Heights grow with the lines a text needs, plus 5.
    const double one = VZControl::textHeightWithString("短", 200, 16);
    // 68 characters at size 16 cannot fit on one line of width 100. Only the relation of the two
    // heights is checked, as exact values depend on the measuring of the font.
    const double many = VZControl::textHeightWithString(std::string(60, 'x') + "中文中文中文中文", 100, 16);
    EXPECT_GT(one, 5);
    EXPECT_GT(many, one * 3);
    // With a measure that always answers 30, the result is exactly 30 + 5 = 35.
    VZControl::setTextMeasure([](std::string_view, double, double) { return Size{10, 30}; });
    EXPECT_EQ(35, VZControl::textHeightWithString("x", 100, 16));
    // The measure is shared by all callers; left in place, it would give every later test the
    // height 35.
    VZControl::setTextMeasure(nullptr);
}

TEST(SdkJsonReply, NestingIsCappedAndNumbersAreTakenOnlyWithinRange)
{
    // Gives arrays nested to exactly the given depth, with every bracket closed, so a refusal can
    // only come from the cap.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The cap itself is still allowed; one level more is refused.
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)));
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)));
    // Brackets inside texts are no nesting; escaped quotes do not end a text.
    EXPECT_TRUE(parseJson("{\"t\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}"));
    EXPECT_FALSE(parseJson("{\"code\":1"));

    struct Case {
        const char* json;
        // Empty means that the value is refused, as opposed to a number that was read as 0.
        std::optional<std::int64_t> value;
    };
    // Fractions are cut towards zero, so -1.9 gives -1. The range test on a double needs an
    // exclusive upper limit: INT64_MAX has no exact double and rounds up to 2^63, which no longer
    // fits, while -2^63 is exact and does. 18446744073709551615 must be refused and not wrap to
    // -1. A text counts by its leading number, true as 1.
    const Case cases[] = {
        {"7", 7},
        {"-7", -7},
        {"1.9", 1},
        {"-1.9", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9.223372036854775808e18", INT64_MIN},
        {"9.223372036854775808e18", std::nullopt}, // 2^63: one past the largest
        {"18446744073709551615", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"true", 1},
        {"\" 12abc\"", 12},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsed by the library directly, so only the conversion is under test and not the depth
        // check.
        EXPECT_EQ(c.value, jsonInteger(nlohmann::json::parse(c.json)));
    }
    // Both ends belong to the range. A value outside is refused, not moved to the nearest end, as
    // the next line shows with 256.
    EXPECT_EQ(std::optional<std::int64_t>(255), jsonIntegerIn(nlohmann::json(255), 0, 255));
    EXPECT_FALSE(jsonIntegerIn(nlohmann::json(256), 0, 255));
    EXPECT_FALSE(jsonNumberIn(nlohmann::json(1e300), 0, 1));
    EXPECT_EQ(std::optional<double>(0.5), jsonNumberIn(nlohmann::json(0.5), 0, 1));
}
