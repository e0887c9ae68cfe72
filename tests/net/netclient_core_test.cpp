// The game-server client's parts that need no link: the dispatcher, the frame
// parser, the JSON texts, text cutting and the zlib module.
#include "net/GbkCut.h"
#include "net/I_TcpLayer.h"
#include "net/I_Zlibs.h"
#include "net/JsonText.h"
#include "net/MsgDispatcher.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nettest::le32;

namespace {

// Makes two inherited members public, so a test can fire handlers directly and call what the
// transport has stored, without any server.
class OpenClient : public NetClient {
public:
    using NetClient::dispatcher_;
    using NetClient::transport_;
};

} // namespace

TEST(NetClientCore, NamedHandlersRunListFirstThenByIncreasingIdAndKeyedOnesCanBeReplacedOrRemoved)
{
    MsgDispatcher d;
    std::vector<std::string> calls;
    // The tag is captured by value because the parameter is gone once f() returns, while the
    // handler made here lives on in the dispatcher.
    auto f = [&](const char* tag) { return [&calls, tag](void*, int) { calls.push_back(tag); }; };
    // Id 0 puts a handler on the list of its name, where several can stand together; another id is
    // a key that holds one handler. So f1 and f4 run first in order of registration, then key 2
    // and then key 7.
    d.add(L"n", f("f1"), 0);
    d.add(L"n", f("f2"), 7);
    d.add(L"n", f("f3"), 2);
    d.add(L"n", f("f4"), 0);
    d.add(L"n", nullptr, 0); // an empty handler is skipped
    d.fireNamed(L"n", nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"f1", "f4", "f3", "f2"}), calls);

    calls.clear();
    // Key 7 is already taken by f2, so f5 replaces it and runs in its place.
    d.add(L"n", f("f5"), 7);
    d.fireNamed(L"n", nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"f1", "f4", "f3", "f5"}), calls);

    calls.clear();
    d.remove(L"n", 7);
    d.remove(L"n", 0); // list handlers stay
    // Removing a key under a name that was not registered has no effect.
    d.remove(L"other", 3);
    d.fireNamed(L"n", nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"f1", "f4", "f3"}), calls);
}

TEST(NetClientCore, AHandlerMayRemoveKeyedHandlersOrAddHandlersWhileItsListFires)
{
    MsgDispatcher d;
    std::vector<std::string> calls;
    // This handler removes itself while it is running, and also the next one in line. The handler
    // under key 3 must then be skipped, while key 4 still gets its turn.
    d.add(
        L"n",
        [&](void*, int) {
            calls.push_back("a");
            d.remove(L"n", 2);
            d.remove(L"n", 3);
        },
        2);
    d.add(
        L"n", [&](void*, int) { calls.push_back("b"); }, 3);
    d.add(
        L"n", [&](void*, int) { calls.push_back("c"); }, 4);
    // A handler added during a round does not join that round, so "late" is missing from the
    // expected calls.
    d.addText(L"t", [&](const wchar_t*) {
        calls.push_back("t1");
        d.addText(L"t", [&](const wchar_t*) { calls.push_back("late"); });
    });
    d.fireNamed(L"n", nullptr, 0);
    d.fireText(L"t", L"");
    EXPECT_EQ((std::vector<std::string>{"a", "c", "t1"}), calls);
}

TEST(NetClientCore, TextAndIdHandlersRunInRegistrationOrder)
{
    OpenClient c;
    std::vector<std::wstring> texts;
    c.regJsonCallback(L"synproperty", [&](const wchar_t* t) { texts.push_back(L"1:" + std::wstring(t)); });
    c.regJsonCallback(L"synproperty", [&](const wchar_t* t) { texts.push_back(L"2:" + std::wstring(t)); });
    c.dispatcher_.fireText(L"synproperty", L"ctx");
    c.dispatcher_.fireText(L"nobody", L"ctx");
    EXPECT_EQ((std::vector<std::wstring>{L"1:ctx", L"2:ctx"}), texts);
}

TEST(NetClientCore, TheParserRunsTheHandlersOfTheIdInOrderAndDropsFramesThatDoNotFit)
{
    OpenClient c;
    std::vector<std::string> calls;
    // Writes the payload and its length as one text, with a null pointer shown as ":null" so that
    // it cannot be mistaken for an empty payload.
    auto note = [&](const char* who, void* p, int len) {
        calls.push_back(std::string(who) +
                        (p ? ":" + std::string(static_cast<char*>(p), std::size_t(len)) : ":null") + "/" +
                        std::to_string(len));
    };
    // 99 is 0x63, the first byte of most frames below. Two handlers are registered on it to show
    // that both run, in order of registration.
    c.dispatcher_.on(static_cast<ServerMsg>(99), [&](void* p, int len) { note("proc", p, len); });
    c.dispatcher_.on(static_cast<ServerMsg>(99), [&](void* p, int) { calls.push_back(p ? "id" : "id:null"); });

    struct Frame {
        const char* what;
        std::string bytes;
        std::vector<std::string> expected;
    };
    // A frame is an id byte, a four-byte little-endian length and the payload. An announced length
    // of 10 with 7 bytes present is dropped, while a length of 3 with 15 present passes on just
    // the first 3.
    const std::vector<Frame> frames = {
        {"header only", "\x63" + le32(0), {"proc:null/0", "id:null"}},
        {"does not fit", "\x63" + le32(10) + "1234567", {}},
        {"bytes after the payload ignored", "\x63" + le32(3) + "abc" + std::string(12, '?'), {"proc:abc/3", "id"}},
        {"negative length", "\x63" + le32(-1) + "abc", {}},
        {"too short", "\x63" + std::string("\0\0\0", 3), {}},
        {"no handlers", "\x64" + le32(0), {}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        calls.clear();
        // parseMsg() is given a writable buffer, so it works on a copy and the table stays as it
        // is.
        std::string copy = f.bytes;
        c.parseMsg(copy.data(), int(copy.size()));
        EXPECT_EQ(f.expected, calls);
    }
    calls.clear();
    c.parseMsg(nullptr, 5);
    EXPECT_TRUE(calls.empty());
}

TEST(NetClientCore, TheServerKeyNamesHostAndPortWithoutDots)
{
    NetClient c;
    c.start("127.0.0.1", 5000); // nothing listens there; the key is built first
    EXPECT_EQ(L"s127_0_0_1-5000", c.serverKey());
}

TEST(NetClientCore, StartKeepsTheConnectCallbackItFirstInstalled)
{
    OpenClient c;
    std::vector<std::string> calls;
    c.onConnect = [&](bool) { calls.push_back("first"); };
    ASSERT_TRUE(c.init());
    // Nothing listens on this port, so the attempt ends by itself and reports to the callback
    // without a server.
    ASSERT_TRUE(c.start("127.0.0.1", nettest::closedPort()));
    c.onConnect = [&](bool) { calls.push_back("second"); };
    // The link is already trying: a second attempt on it is refused.
    EXPECT_FALSE(c.start("127.0.0.1", nettest::closedPort()));
    ASSERT_TRUE(nettest::pumpUntil([&] { return !calls.empty(); }, [&] { c.update(); }));
    // Calls the callback held by the transport by hand. It still leads to "first", although
    // `onConnect` has held the second function since before the refused start.
    c.transport_->connectCallback(true);
    EXPECT_EQ((std::vector<std::string>{"first", "first"}), calls);
}

TEST(NetClientCore, CommandTextsHaveTheWritersShapeAndEscapes)
{
    EXPECT_EQ(L"{\n    \"cmdType\": \"login\",\n    \"context\": \"10086\"\n}\n",
              netjson::commandText(L"login", L"10086"));
    EXPECT_EQ(L"{\"key\":\"home_area_expansion\",\"val\":\"abc\"}",
              netjson::keyValText(L"home_area_expansion", L"abc", false));
    // The last argument chooses the layout: true gives indented lines and a closing line break,
    // false gives one compact line.
    EXPECT_EQ(L"{\n    \"key\": \"Home\",\n    \"val\": \"0\"\n}\n", netjson::keyValText(L"Home", L"0", true));
    struct Case {
        std::wstring in, out;
    };
    const Case cases[] = {
        {L"a\"b", L"a\\\"b"},    {L"a/b", L"a\\/b"},
        {L"a\\b", L"a\\\\b"},    {L"\b\t\n\f\r", L"\\b\\t\\n\\f\\r"},
        {L"\x01", L"\\u0001"},   {L"\u00e9\u00ff", L"\u00e9\u00ff"},
        {L"\u4e2d", L"\\u4E2D"}, {std::wstring(1, wchar_t(0x1F600)), L"\\uFFFF"},
        {L"\x7f", L"\x7f"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(L"{\"key\":\"k\",\"val\":\"" + k.out + L"\"}", netjson::keyValText(L"k", k.in, false));
}

TEST(NetClientCore, GbkTextIsCutBetweenCharacters)
{
    const std::string zh = wideToGbk(L"中文");
    ASSERT_EQ(4u, zh.size());
    const std::string s = "a" + zh; // a, then two two-byte characters
    EXPECT_EQ(5u, gbkCutLength(s.data(), s.size(), 10));
    EXPECT_EQ(5u, gbkCutLength(s.data(), s.size(), 5));
    // The characters end at bytes 1, 3 and 5. A limit of 4 falls inside the last one, so the cut
    // goes back to 3; a limit of 2 goes back to 1 in the same way.
    EXPECT_EQ(3u, gbkCutLength(s.data(), s.size(), 4));
    EXPECT_EQ(1u, gbkCutLength(s.data(), s.size(), 2));
    EXPECT_EQ(0u, gbkCutLength(s.data(), s.size(), 0));
    // One four-byte character and then a "b". The literal is split because "b" is a hex digit and
    // would otherwise be read as part of the last escape.
    const std::string four = "\x81\x30\x81\x30"
                             "b";
    EXPECT_EQ(4u, gbkCutLength(four.data(), four.size(), 4));
    EXPECT_EQ(0u, gbkCutLength(four.data(), four.size(), 3));
    const std::string cutLead = "ab\xd6"; // a lead byte without its partner
    // The limit of 10 is not what cuts here: the unpaired lead byte is left out even though there
    // is room for it.
    EXPECT_EQ(2u, gbkCutLength(cutLead.data(), cutLead.size(), 10));
}

TEST(Zlibs, RoundTripsAndRefusesWhatDoesNotFit)
{
    auto z = Plug::createPrivate(mod::Zlibs);
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->init());

    char packed[64];
    int packedLen = sizeof packed;
    // Empty input still packs to a stream of some bytes, and that stream unpacks to length 0.
    ASSERT_TRUE(z->compress(packed, &packedLen, "", 0));
    EXPECT_GT(packedLen, 0);
    char out[16];
    int outLen = sizeof out;
    ASSERT_TRUE(z->uncompress(out, &outLen, packed, packedLen));
    EXPECT_EQ(0, outLen);

    std::string data;
    for (int i = 0; i < 5000; ++i)
        data += char('a' + i % 7);
    std::vector<char> big(8192);
    int bigLen = int(big.size());
    ASSERT_TRUE(z->compress(big.data(), &bigLen, data.data(), int(data.size())));
    // The capacity is exactly the unpacked size, so a result that just fits must be accepted.
    std::vector<char> back(data.size());
    int backLen = int(back.size());
    ASSERT_TRUE(z->uncompress(back.data(), &backLen, big.data(), bigLen));
    EXPECT_EQ(data, std::string(back.data(), std::size_t(backLen)));

    // Output above the capacity, a truncated stream, and lengths from nowhere.
    int small = 100;
    EXPECT_FALSE(z->uncompress(back.data(), &small, big.data(), bigLen));
    // A failed call for lack of room leaves the length at the 100 that was passed in.
    EXPECT_EQ(100, small);
    int cap = int(back.size());
    EXPECT_FALSE(z->uncompress(back.data(), &cap, big.data(), bigLen / 2));
    int negative = -1;
    EXPECT_FALSE(z->uncompress(back.data(), &negative, big.data(), bigLen));
    // The capacity is set again before this call, so that the negative input length is the only
    // thing wrong with it.
    cap = int(back.size());
    EXPECT_FALSE(z->uncompress(back.data(), &cap, big.data(), -5));
    int tiny = 4;
    EXPECT_FALSE(z->compress(out, &tiny, data.data(), int(data.size())));
}
