// JSON commands from the server (message 160), the client's own handlers of
// them, property registrations and the protocol-mismatch notices.
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

using nettest::le32;

namespace {

// Drives the client with message 160, whose payload is JSON in 16-bit units holding a command type
// and a context, and checks which handlers run. The type selects a registered callback or one of
// the client's own handlers, and those decode the context further into numbers or fields. Some
// tests follow the effects beyond the callbacks: an assigned id ends up in an options file in the
// writable directory, and a protocol mismatch becomes a tip and a log line. These tests change
// fields of the shared plug context for a while and then put the old values back.
class JsonOpenClient : public NetClient {
public:
    using NetClient::serverKey_;
    using NetClient::showTip_;
};

// Turns each wchar_t into one 16-bit unit, so the texts have to stay within characters that need
// no surrogate pair. Passing false leaves out the closing NUL unit, for payloads that must end
// without one.
std::string units(const std::wstring& text, bool nul = true)
{
    std::string out;
    for (wchar_t c : text)
        out += nettest::le16(int(c));
    if (nul)
        out += nettest::le16(0);
    return out;
}

// Puts a backslash before quotes and backslashes so that a context which is itself JSON survives
// as a string value: {"id1": 5} travels as {\"id1\": 5}. Control characters are not escaped, so a
// test that needs them writes its own JSON.
std::wstring escaped(const std::wstring& s)
{
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'"' || c == L'\\')
            out += L'\\';
        out += c;
    }
    return out;
}

// Collects the lines the network modules log while it lives.
class LogCapture {
public:
    // The old block is saved before the context is pointed at the member block. The lines vector
    // is held by reference and must outlive the capture.
    explicit LogCapture(std::vector<std::wstring>& lines) : ctx_(Plug::context()), saved_(ctx_->engineBlock)
    {
        block_.log = [&lines](const wchar_t* t) { lines.push_back(t); };
        ctx_->engineBlock = &block_;
    }
    // Without this the context would keep pointing at a block that dies with the object.
    ~LogCapture() { ctx_->engineBlock = saved_; }
    // A copy would restore the old block in its own destructor, ending the capture while the first
    // object still lives.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    PlugContext* ctx_;
    EngineBlock* saved_;
    EngineBlock block_;
};

// Wraps a context in a command object and feeds it as message 160. Only the context is escaped, so
// the command type must not contain quotes or backslashes.
void command(NetClient& c, const std::wstring& cmdType, const std::wstring& context)
{
    std::string body =
        nettest::body(160, units(L"{\"cmdType\":\"" + cmdType + L"\",\"context\":\"" + escaped(context) + L"\"}"));
    c.parseMsg(body.data(), int(body.size()));
}

} // namespace

TEST(NetClientJson, CommandsReachTheirHandlersWhateverTheirCharacters)
{
    JsonOpenClient c;
    c.init();
    std::vector<std::wstring> got;
    for (const wchar_t* name : {L"视野中其他玩家属性", L"申请用户ID_x", L"plain"})
        c.regJsonCallback(name, [&got, name](const wchar_t* t) { got.push_back(std::wstring(name) + L"=" + t); });
    command(c, L"视野中其他玩家属性", L"a");
    command(c, L"申请用户ID_x", L"b");
    // A command without a handler has no effect and does not disturb the ones after it.
    command(c, L"nobody", L"c");

    // A payload of 5 bytes holds 2 units; the odd byte is ignored. Without a
    // NUL unit the text ends with the last whole unit.
    std::string odd = nettest::body(160, units(L"{\"cmdType\":\"plain\",\"context\":\"d\"}", false) + "}");
    c.parseMsg(odd.data(), int(odd.size()));
    // The value is missing its quotes, so the text is not valid JSON. It is dropped, and the next
    // command is handled as usual.
    std::string broken = nettest::body(160, units(L"{\"cmdType\": plain"));
    c.parseMsg(broken.data(), int(broken.size()));
    command(c, L"plain", L"e");
    EXPECT_EQ((std::vector<std::wstring>{L"视野中其他玩家属性=a", L"申请用户ID_x=b", L"plain=d", L"plain=e"}),
              got);
}

// The depth is counted before parsing, so the count has to know where strings begin and end.
// Brackets inside a string do not add a level, while those after it do.
TEST(NetClientJson, TextsNestedDeeperThanTheLimitAreDroppedBeforeTheyAreParsed)
{
    // Opening brackets alone, for texts that never close; the next helper adds the matching
    // closing ones.
    const auto open = [](int n) { return std::wstring(std::size_t(n), L'['); };
    const auto nested = [&](int n) { return open(n) + std::wstring(std::size_t(n), L']'); };
    const std::wstring head = L"{\"cmdType\":\"plain\",\"context\":\"x\",";
    struct Case {
        const char* what;
        std::wstring text;
        bool handled;
    };
    // The object itself is the first level.
    const std::vector<Case> cases = {
        {"64 levels", head + L"\"pad\":" + nested(63) + L"}", true},
        {"65 levels", head + L"\"pad\":" + nested(64) + L"}", false},
        {"brackets inside a text", head + L"\"pad\":\"" + open(200) + L"\"}", true},
        {"an escaped quote keeps the text open", head + L"\"pad\":\"\\\"" + open(200) + L"\"}", true},
        {"an escaped backslash ends before the quote", head + L"\"pad\":\"a\\\\\",\"q\":" + nested(64) + L"}",
         false},
        {"130,000 arrays that never close", head + L"\"pad\":" + open(130000), false},
    };
    // A new client per case keeps the results apart. After the deep text the same client gets a
    // plain command, which must be handled whether or not the deep one was dropped.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        JsonOpenClient c;
        c.init();
        std::vector<std::wstring> got;
        c.regJsonCallback(L"plain", [&](const wchar_t* t) { got.push_back(t); });
        std::string deep = nettest::body(160, units(k.text));
        c.parseMsg(deep.data(), int(deep.size()));
        EXPECT_EQ(k.handled ? 1u : 0u, got.size());
        command(c, L"plain", L"next");
        // The guard keeps back() from being called on an empty list, so a failure here is reported
        // instead of being undefined behaviour.
        EXPECT_EQ(L"next", got.empty() ? L"" : got.back());
    }

    // A context that holds JSON is parsed again by its handler: the same limit.
    JsonOpenClient c;
    c.init();
    int hurt = 0;
    c.onHurtByAnim = [&](int, int) { ++hurt; };
    // In the outer text these brackets are inside a string and do not count, so the command gets
    // through to its handler. The second parse, of the context itself, is the one that has to
    // refuse them.
    command(c, L"hurtByAnim", open(130000));
    // The object and 63 arrays make exactly 64 levels, which is still accepted, so hurt ends at 1.
    command(c, L"hurtByAnim", L"{\"id1\": 5, \"id2\": 9, \"pad\": " + nested(63) + L"}");
    EXPECT_EQ(1, hurt);
}

// Fourteen commands go in and eight results come out. A context that does not decode completely is
// dropped without calling its handler, so no callback sees a half-read number or a default in
// place of a missing field.
TEST(NetClientJson, TheClientsOwnCommandsDecodeTheirContexts)
{
    JsonOpenClient c;
    c.init();
    std::vector<std::wstring> got;
    auto note = [&](const std::wstring& s) { got.push_back(s); };
    c.onPlayerTask = [&](int v) { note(L"task " + std::to_wstring(v)); };
    c.onTotalScore = [&](int v) { note(L"score " + std::to_wstring(v)); };
    c.onHurtByAnim = [&](int a, int b) { note(L"hurt " + std::to_wstring(a) + L"," + std::to_wstring(b)); };
    c.onIdOnline = [&] { note(L"online"); };
    c.onSynProperty = [&](const wchar_t* k, const wchar_t* v) { note(std::wstring(L"syn ") + k + L"=" + v); };
    c.onOtherPlayerAttr = [&](int id, const wchar_t* family, int lv) {
        note(L"attr " + std::to_wstring(id) + L" " + family + L" " + std::to_wstring(lv));
    };
    c.regOnPickupItem([&](int id) { note(L"pickup " + std::to_wstring(id)); });
    c.regOnItemVanish([&](int id) { note(L"vanish " + std::to_wstring(id)); });

    command(c, L"playertask", L"12");
    // The whole context has to be a number: leading letters drop it here, as inner ones do for 4x2
    // below.
    command(c, L"playertask", L"x12");
    // This value is beyond the range of a 32-bit int and is dropped, not wrapped or clamped.
    command(c, L"playertask", L"99999999999");
    command(c, L"totalScore", L"-7");
    command(c, L"hurtByAnim", L"{\"id1\": 5, \"id2\": 9}");
    // Both ids are required; one without the other calls nothing.
    command(c, L"hurtByAnim", L"{\"id1\": 5}");
    command(c, L"ID已经在线", L"");
    command(c, L"synproperty", L"{\"key\":\"family_id\",\"val\":\"88\"}");
    command(c, L"synproperty", L"not json");
    command(c, L"视野中其他玩家属性", L"{\"playerId\":\"4\",\"familyName\":\"龙\",\"playerLv\":\"30\"}");
    // The numbers in this context are JSON strings, and they follow the same rule: 4x is refused,
    // not read as 4.
    command(c, L"视野中其他玩家属性", L"{\"playerId\":\"4x\",\"familyName\":\"龙\",\"playerLv\":\"30\"}");
    command(c, L"物品拾取", L"42");
    command(c, L"物品拾取", L"4x2");
    // A leading plus sign is accepted and gives 3.
    command(c, L"物品消失", L"+3");
    EXPECT_EQ((std::vector<std::wstring>{L"task 12", L"score -7", L"hurt 5,9", L"online", L"syn family_id=88",
                                         L"attr 4 龙 30", L"pickup 42", L"vanish 3"}),
              got);
}

// The general member runs first, once per command, followed by the callbacks registered for that
// key in the order they were made. A key nobody registered still reaches the member.
TEST(NetClientJson, EachPropertyRunsOncePerCommandHoweverManyKeysAreRegistered)
{
    JsonOpenClient c;
    c.init();
    std::vector<std::wstring> got;
    c.onSynProperty = [&](const wchar_t* k, const wchar_t*) { got.push_back(std::wstring(L"member ") + k); };
    c.regOnPropertyInit(L"family_id", [&](const wchar_t* v) { got.push_back(std::wstring(L"family a ") + v); });
    c.regOnPropertyInit(L"hunger", [&](const wchar_t* v) { got.push_back(std::wstring(L"hunger ") + v); });
    c.regOnPropertyInit(L"family_id", [&](const wchar_t* v) { got.push_back(std::wstring(L"family b ") + v); });
    c.regOnPropertyInit(L"x", nullptr);
    command(c, L"synproperty", L"{\"key\":\"family_id\",\"val\":\"12\"}");
    command(c, L"synproperty", L"{\"key\":\"unknown\",\"val\":\"1\"}");
    // Without a val the command is dropped altogether: neither the member nor the hunger callback
    // runs.
    command(c, L"synproperty", L"{\"key\":\"hunger\"}");
    EXPECT_EQ((std::vector<std::wstring>{L"member family_id", L"family a 12", L"family b 12", L"member unknown"}),
              got);
}

TEST(NetClientJson, TheAssignedUserIdIsStoredUnderTheServerKey)
{
    PlugContext* ctx = Plug::context();
    ASSERT_NE(nullptr, ctx);
    wchar_t saved[512];
    std::wmemcpy(saved, ctx->writableDir, 512);
    // The closing slash is needed because the file name is appended directly to the directory.
    const std::string dir = testsupport::makeTempDir() + "/";
    const std::wstring wdir = utf8ToWide(dir);
    std::wcsncpy(ctx->writableDir, wdir.c_str(), 511);

    JsonOpenClient c;
    c.init();
    c.serverKey_ = L"s10_0_0_5-8000";
    command(c, L"申请用户ID", L"77");
    command(c, L"申请用户ID", L"7x7"); // not a number: nothing written

    // A separate options object reads the file from disk, so the check covers what was really
    // saved and not what the client has in memory. The value is still 77, which shows that 7x7 did
    // not overwrite it.
    auto options = Plug::createPrivate(mod::SaveOption);
    ASSERT_TRUE(options);
    ASSERT_TRUE(options->load((wdir + L"user_option.xml").c_str()));
    EXPECT_EQ(77, options->getInt(L"set.net.id.s10_0_0_5-8000"));
    // The context is shared with the other tests, so the directory is put back.
    std::wmemcpy(ctx->writableDir, saved, 512);
}

// Two clients (say the game server's and a second link) store their ids at the
// same time: every id ends up in the file, none is lost to a save of an older copy.
TEST(NetClientJson, IdsStoredByTwoClientsAtOnceAreAllKept)
{
    PlugContext* ctx = Plug::context();
    ASSERT_NE(nullptr, ctx);
    wchar_t saved[512];
    std::wmemcpy(saved, ctx->writableDir, 512);
    const std::wstring wdir = utf8ToWide(testsupport::makeTempDir() + "/");
    std::wcsncpy(ctx->writableDir, wdir.c_str(), 511);

    constexpr int kIds = 40;
    // Each thread has a client of its own, so the options file is what the two share. The server
    // key changes before each command because the id is stored under the key set at that moment,
    // from a0 with 100 up to a39 with 139.
    auto storeIds = [](const wchar_t* server) {
        JsonOpenClient c;
        c.init();
        for (int i = 0; i < kIds; ++i) {
            c.serverKey_ = server + std::to_wstring(i);
            command(c, L"申请用户ID", std::to_wstring(100 + i));
        }
    };
    std::thread first(storeIds, L"a");
    std::thread second(storeIds, L"b");
    // Both threads have to finish before the file is read and the directory restored, as they use
    // that directory while storing.
    first.join();
    second.join();

    auto options = Plug::createPrivate(mod::SaveOption);
    ASSERT_TRUE(options);
    ASSERT_TRUE(options->load((wdir + L"user_option.xml").c_str()));
    std::vector<std::wstring> missing;
    for (const wchar_t* server : {L"a", L"b"})
        for (int i = 0; i < kIds; ++i) {
            const std::wstring key = L"set.net.id." + std::wstring(server) + std::to_wstring(i);
            if (options->getInt(key.c_str()) != 100 + i)
                missing.push_back(key);
        }
    // The message is evaluated only when the check fails, so missing[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(missing.empty()) << missing.size() << " ids lost, the first " << wideToUtf8(missing[0]);
    std::wmemcpy(ctx->writableDir, saved, 512);
}

// The notice can come from the login reply, the reconnect reply or a command. In all cases one tip
// and one log line appear, the link state stays the same, no new login starts and the next message
// is handled.
TEST(NetClientJson, AProtocolMismatchIsShownAndTheSessionGoesOn)
{
    struct Case {
        const char* what;
        int id;
        std::string payload;
        std::wstring tip;
    };
    const std::wstring head = NetClient::kRefusedHead, tail = NetClient::kRefusedTail;
    const std::vector<Case> cases = {
        {"login reply", 5, le32(7), head + tail},
        {"reconnect reply", 29, le32(1), head + tail},
        {"command", 160, units(L"{\"cmdType\":\"网络协议不匹配！\",\"context\":\"105\"}"), head + L"105" + tail},
        // Terminal escapes, line breaks and C1 controls never reach the log or
        // the tip; the characters around them stay.
        {"command with control characters", 160,
         units(L"{\"cmdType\":\"网络协议不匹配！\",\"context\":"
               L"\"\\u001b[2J1\\r\\n0\\u009b5\\u007f\\t\\u0080\\u009f\\u001f\\u00a0~\"}"),
         head + L"[2J105\u00a0~" + tail},
    };
    // The control character case writes its controls as JSON escapes, so they exist only after
    // parsing and have to be removed from the decoded text. The codes sit at the edges of the
    // ranges: 1f, 7f, 80 and 9f go, while a0 stays. Of the escape sequence only its first
    // character is removed, which leaves [2J in the tip.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        JsonOpenClient c;
        c.init();
        std::vector<std::wstring> tips, log;
        c.showTip_ = [&](const wchar_t* t) { tips.push_back(t); };
        // Declared after the log vector, so the capture ends before the vector is destroyed.
        LogCapture capture(log);
        int later = 0;
        c.onPlayerHurt = [&](int) { ++later; };
        const auto before = c.linkState();
        std::string body = nettest::body(k.id, k.payload);
        c.parseMsg(body.data(), int(body.size()));
        EXPECT_EQ(std::vector<std::wstring>{k.tip}, tips);
        EXPECT_EQ(std::vector<std::wstring>{L"game server: " + k.tip}, log);
        EXPECT_EQ(before, c.linkState());
        EXPECT_FALSE(c.relogin());
        std::string next = nettest::body(159, le32(1));
        c.parseMsg(next.data(), int(next.size()));
        EXPECT_EQ(1, later);
    }
}
