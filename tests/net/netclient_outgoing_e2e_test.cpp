// Every client message of the game-server protocol, sent by the real client to
// the protocol test peer and compared byte for byte.
#include "core/data/DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using nettest::body;
using nettest::bytesOf;
using nettest::le16;
using nettest::le32;
using nettest::pumpUntil;
using nettest::utf16z;
using testpeer::PeerProcess;

namespace {

// One test peer and one real client joined over loopback. The client is declared after the peer,
// so it is destroyed first, while the peer still exists.
struct Session {
    PeerProcess peer;
    NetClient client;
    bool connected = false;

    Session()
    {
        // The callback captures this, so a Session has to stay where it was built. A connection
        // reported as failed leaves the flag false, and connect() then fails through its pump
        // running out.
        client.onConnect = [this](bool ok) { connected = ok; };
        client.init();
    }
    bool connect()
    {
        // The steps run in order and stop at the first failure: the peer must be up before its
        // port is used, the client is pumped until onConnect reports success, and the peer must
        // then confirm that it accepted the link.
        return peer.ok() && client.start("127.0.0.1", peer.port()) &&
               pumpUntil([&] { return connected; }, [&] { client.update(); }) &&
               peer.waitEvent("accepted").has_value();
    }
    // Frames up to a marker message 20 carrying `tag`. The client is pumped
    // meanwhile, as the game's frame loop pumps it: frames the link could not
    // take at once are held back in the client and leave from its pump.
    std::vector<nlohmann::json> framesThroughMarker(int tag)
    {
        // The marker goes through the same send path as the tested messages, so everything sent
        // before it is expected ahead of it. The tag must differ from the id in each earlier
        // hitPlayer call, or collecting stops too soon.
        client.hitPlayer(tag);
        const std::string marker = testpeer::hex(body(20, le32(tag)));
        // The whole frame is compared, not just message id 20, so an ordinary hit message with
        // another player id does not end the collection.
        auto frames = peer.framesUntil([&](const nlohmann::json& f) { return f.value("hex", "") == marker; },
                                       nettest::kWaitMs, [&] { client.update(); });
        // The marker is the last frame collected and is dropped, so callers count only their own
        // messages. The check matters because pop_back on an empty vector is undefined.
        if (!frames.empty())
            frames.pop_back();
        return frames;
    }
};

std::string gbk(const std::wstring& w) { return wideToGbk(w); }

// Builds the whole body of a named message: GBK name length, name, a zero byte, a zero int, data
// length, data and 19 zero bytes. The name length counts bytes, not characters. With the four
// characters of 点赞家园 it is 8, so the data begins at payload offset 4 + 8 + 1 + 4 + 4 = 21, which
// is 13 plus the name.
std::string named(const std::wstring& name, const std::string& data)
{
    const std::string n = gbk(name);
    return body(38, le32(int(n.size())) + n + std::string(1, '\0') + le32(0) + le32(int(data.size())) + data +
                        std::string(19, '\0'));
}

// The text travels as UTF-16 with its terminator counted in the payload: 255 characters make 256 *
// 2 = 512 bytes.
std::string json21(const std::wstring& text) { return body(21, utf16z(text)); }

std::wstring command(const std::wstring& cmdType, const std::wstring& context)
{
    return L"{\n    \"cmdType\": \"" + cmdType + L"\",\n    \"context\": \"" + context + L"\"\n}\n";
}

// The shared store holding the local player's record, published while it lives.
class OwnPlayer {
public:
    // The store published until now is remembered before this one takes its place, so that the
    // destructor can put it back.
    explicit OwnPlayer(int id) : saved_(Plug::find(svc::DataCenter))
    {
        LocPlayerInfo info{};
        info.playerId = id;
        data_.setLocPlayerInfo(&info);
        Plug::publish(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
    }
    // The destructor body runs before the members are destroyed, so the old store is back in place
    // before data_ goes away. Without this, later tests would find a pointer to a dead object. A
    // copy would restore a second time, hence the deleted copy operations.
    ~OwnPlayer() { Plug::publish(svc::DataCenter, saved_); }
    OwnPlayer(const OwnPlayer&) = delete;
    OwnPlayer& operator=(const OwnPlayer&) = delete;

private:
    I_DataCenter* saved_;
    DataCenter data_;
};

// One message to send and the bytes it must produce. The expected string covers the message id and
// the length field as well as the payload, for instance 0b 00 00 00 00 for the empty heartbeat.
struct Case {
    const char* what;
    std::function<bool(NetClient&)> send;
    std::string expected; // the whole body
};

} // namespace

// The cases are sent in table order and compared by index with what the peer received, so a
// message that is missing or sent twice shows up in the count before any bytes are compared.
TEST(NetClientOutgoing, EveryMessageArrivesByteExact)
{
    // The id matches talk.senderId below. A player record must be published because a chat line is
    // refused without one.
    OwnPlayer self(42);
    Session s;
    ASSERT_TRUE(s.connect());

    ins_cube cube1{1, 2, 3, 4, 5, 6, 7, 8};
    ins_cube cube2{9, 10, 11, 12, 0, 1, 2, -1};
    // A cube takes 23 bytes on the wire: four ints, three single bytes and another int, with no
    // padding between them.
    const std::string cube1Bytes = le32(1) + le32(2) + le32(3) + le32(4) + "\x05\x06\x07" + le32(8);
    // The length 3 is given explicitly because the first of these bytes is zero. Built from the
    // bare literal, the string would end there and the bytes would be lost.
    const std::string cube2Bytes =
        le32(9) + le32(10) + le32(11) + le32(12) + std::string("\x00\x01\x02", 3) + le32(-1);
    ins_cube twoCubes[2] = {cube1, cube2};
    // The values rise from 0 to 93 without repeating, so a shifted or swapped byte cannot go
    // unnoticed.
    unsigned char state[32];
    for (int i = 0; i < 32; ++i)
        state[i] = static_cast<unsigned char>(i * 3);
    shootArrowInfo shot{{100, 200, 300}, {400, 500, 600}, {-10, 20, 30}, 77, 9001};
    std::string shotBytes;
    for (int v : {100, 200, 300, 400, 500, 600, -10, 20, 30, 77, 9001})
        shotBytes += le32(v);
    CopyMapInfo copy;
    copy.pos = {70, 80, 90};
    // Only the position is set above, so the leading int and the 64 bytes after the position are
    // expected as zeros. The record is 4 + 12 + 64 = 80 bytes.
    std::string copyBytes = le32(0) + le32(70) + le32(80) + le32(90) + std::string(64, '\0');
    message_talk talk;
    talk.senderId = 42;
    talk.channel = 3;
    std::snprintf(talk.name, sizeof talk.name, "bob");
    talk.text = "hi there";
    // The name fills 64 bytes, here 3 letters and 61 zeros. The length field holds 9 for the 8
    // bytes of text, one more than the text itself. Everything but the text adds up to 90 bytes,
    // the figure the length check on a cut chat line relies on.
    const std::string talkBytes = std::string(2, '\0') + le32(42) + le32(0) + le32(3) + le16(9) + "bob" +
                                  std::string(61, '\0') + std::string(8, '\0') + "hi there" + std::string(2, '\0');
    const unsigned char use[8] = {0, 0, 3, 0, 0xff, 0xff, 0xff, 0xff};
    const std::int32_t materials[6] = {101, 2, 0, 102, 3, 0};
    // Three leading ints are followed by three ints per material, so two materials give 12 + 24 =
    // 36 bytes.
    std::string craftBytes = le32(5001) + le32(2) + le32(2);
    for (int v : materials)
        craftBytes += le32(v);
    const std::int32_t codeA[4] = {1, 2, 3, 4};
    const std::int32_t codeB[4] = {5, 6, 7, 8};
    const std::string codeABytes = le32(1) + le32(2) + le32(3) + le32(4);
    const std::string codeBBytes = le32(5) + le32(6) + le32(7) + le32(8);
    const ItemPos from{1, 2, 3};
    const ItemPos to{3, 0, -1};
    // A position packs into 8 bytes: two 16-bit values and one 32-bit value.
    const std::string fromBytes = le16(1) + le16(2) + le32(3);
    const std::string toBytes = le16(3) + le16(0) + le32(-1);
    const std::string data12 = "abcdefghijkl";

    // The context is itself a JSON text carried inside a JSON string, so its quotes and line
    // breaks appear escaped. Each \\n here is a backslash and an n on the wire, not a line break.
    const std::wstring enterMapContext =
        L"{\\n    \\\"key\\\": \\\"Home\\\",\\n    \\\"val\\\": \\\"12\\\"\\n}\\n";
    const std::wstring propertyContext =
        L"{\\n    \\\"key\\\": \\\"thirst\\\",\\n    \\\"val\\\": \\\"-3\\\"\\n}\\n";

    // Table order is sending order. The lambdas that capture do so by reference, so the records
    // above must keep their values until the sending loop is done.
    const std::vector<Case> cases = {
        {"chunk request",
         [](NetClient& c) {
             // Chunk coordinates are sent as signed 16-bit values, so -2 becomes fe ff and the
             // payload is 6 bytes.
             return c.requestChunk({1, -2, 3});
         },
         body(2, le16(1) + le16(-2) + le16(3))},
        {"login", [](NetClient& c) { return c.login(L"10086"); }, body(5, le32(104))},
        {"player state", [&](NetClient& c) { return c.sendPlayerState(state); }, body(7, bytesOf(state, 32))},
        {"heartbeat", [](NetClient& c) { return c.sendCmd(L"心跳", nullptr); }, std::string("\x0b\0\0\0\0", 5)},
        {"insert cube, sound", [&](NetClient& c) { return c.insertCube(&cube1, EditSound::Heard); },
         body(12, cube1Bytes)},
        {"insert cube, quiet", [&](NetClient& c) { return c.insertCube(&cube1, EditSound::Silent); },
         body(35, cube1Bytes)},
        {"dig, sound",
         [](NetClient& c) {
             // The sound choice changes only the message id, 13 when heard and 18 when silent. The
             // payload is the same three ints.
             return c.digCube({10, 20, 30}, EditSound::Heard);
         },
         body(13, le32(10) + le32(20) + le32(30))},
        {"dig, quiet",
         [](NetClient& c) {
             return c.digCube({10, 20, 30}, EditSound::Silent);
         },
         body(18, le32(10) + le32(20) + le32(30))},
        {"insert cubes, sound", [&](NetClient& c) { return c.insertCubes(twoCubes, 2, EditSound::Heard); },
         body(15, le32(2) + cube1Bytes + cube2Bytes)},
        {"insert cubes, quiet", [&](NetClient& c) { return c.insertCubes(twoCubes, 2, EditSound::Silent); },
         body(36, le32(2) + cube1Bytes + cube2Bytes)},
        {"shot", [&](NetClient& c) { return c.sendShot(&shot); }, body(19, shotBytes)},
        {"hit player", [](NetClient& c) { return c.hitPlayer(77); }, body(20, le32(77))},
        {"hit creature", [](NetClient& c) { return c.hitCreature(-1); }, body(22, le32(-1))},
        {"modify cube",
         [](NetClient& c) {
             // The fifth value goes out as a single byte between ints, giving 16 + 1 + 4 = 21
             // bytes of payload.
             return c.modifyCube({1, 2, 3, 4, 5, 6});
         },
         body(23, le32(1) + le32(2) + le32(3) + le32(4) + "\x05" + le32(6))},
        {"create copy", [&](NetClient& c) { return c.createCopyMap(&copy); }, body(26, copyBytes)},
        {"go to copy", [&](NetClient& c) { return c.enterCopyMap(&copy); }, body(27, copyBytes)},
        {"reconnect",
         [](NetClient& c) {
             // The lambda reports success in any case, so this call is judged only by the frame
             // that arrives. Its payload equals that of login, under id 29 instead of 5.
             c.reconnect();
             return true;
         },
         body(29, le32(104))},
        {"chat line", [&](NetClient& c) { return c.sendChatLine(&talk); }, body(30, talkBytes)},
        {"operate cube",
         [](NetClient& c) {
             return c.operateCube({5, 6, 7});
         },
         body(33, le32(5) + le32(6) + le32(7))},
        {"apply to home", [](NetClient& c) { return c.askHomePermission(99); }, body(34, le32(0) + le32(99))},
        {"sign text",
         [](NetClient& c) {
             // The length field holds 4 for "sign" and leaves out the closing zero byte, unlike
             // the chat line, whose length is one more than its text.
             return c.sendBillBoardContent({1, 2, 3}, L"sign");
         },
         body(37, le32(0) + le32(1) + le32(2) + le32(3) + le32(4) + "sign" + std::string(1, '\0'))},
        {"use up hotbar item", [&](NetClient& c) { return c.useUpHotbarItem(use); }, body(178, bytesOf(use, 8))},
        {"craft", [&](NetClient& c) { return c.craftItem(5001, 2, materials, 2); }, body(179, craftBytes)},
        // JSON commands
        {"other command, no text", [](NetClient& c) { return c.sendCmd(L"select_player_family", nullptr); },
         json21(command(L"select_player_family", L""))},
        {"chinese command name", [](NetClient& c) { return c.sendCmd(L"重生", L"x"); },
         json21(command(L"\\u91CD\\u751F", L"x"))},
        {"enter map", [](NetClient& c) { return c.enterMap(L"Home", L"12"); },
         json21(command(L"EnterMap", enterMapContext))},
        {"change property", [](NetClient& c) { return c.changeProperty(L"thirst", L"-3"); },
         json21(command(L"changeProperty", propertyContext))},
        {"home area expansion", [](NetClient& c) { return c.sendCmd(L"家园扩充", L"5"); },
         json21(
             command(L"home_area_expansion", L"{\\\"key\\\":\\\"home_area_expansion\\\",\\\"val\\\":\\\"5\\\"}"))},
        {"set start", [](NetClient& c) { return c.setStartPos(); }, json21(command(L"setStartPos", L""))},
        {"main task", [](NetClient& c) { return c.completeMainTask(3); },
         json21(command(L"completemaintask", L"3"))},
        {"activity copy", [](NetClient& c) { return c.addToActivityCopy(7); },
         json21(command(L"add_to_activity_copy",
                        L"{\\\"key\\\":\\\"add_to_activity_copy\\\",\\\"val\\\":\\\"7\\\"}"))},
        {"open activity", [](NetClient& c) { return c.selectOpenActivity(); },
         json21(command(L"select_open_activity", L""))},
        {"add score", [](NetClient& c) { return c.addScore(-5); }, json21(command(L"addScore", L"-5"))},
        {"reduce score", [](NetClient& c) { return c.reduceScore(5); }, json21(command(L"reduceScore", L"5"))},
        {"online reward", [](NetClient& c) { return c.getOnlineReward(2); },
         json21(command(L"get_online_reward", L"{\\\"key\\\":\\\"get_online_reward\\\",\\\"val\\\":\\\"2\\\"}"))},
        {"online rewards", [](NetClient& c) { return c.selectOnlineReward(); },
         json21(command(L"select_online_reward", L""))},
        {"silver up", [](NetClient& c) { return c.increaseSilver(10); },
         json21(command(L"increaseSilver", L"10"))},
        {"silver", [](NetClient& c) { return c.totalSilver(); }, json21(command(L"totalSilver", L""))},
        {"use item", [](NetClient& c) { return c.useProp(4); },
         json21(command(L"\\u4F7F\\u7528\\u9053\\u5177", L"4"))},
        {"pick up", [](NetClient& c) { return c.pickupItem(42); },
         json21(command(L"\\u7269\\u54C1\\u62FE\\u53D6", L"42"))},
        {"gift code", [](NetClient& c) { return c.sendGiftCode(L"AB/C\u00e9"); },
         json21(command(L"giftCode", L"AB\\/C\u00e9"))},
        // A code is the player's free text: quotes, backslashes and line breaks stay inside the string.
        {"gift code escaped", [](NetClient& c) { return c.sendGiftCode(L"a\"b\\c\n}"); },
         json21(command(L"giftCode", L"a\\\"b\\\\c\\n}"))},
        {"grant home", [](NetClient& c) { return c.allowedOptMap(12, 1); },
         json21(command(L"allowedOptMap", L"12 1"))},
        {"compound", [](NetClient& c) { return c.compoundItem(3, -4); },
         json21(command(L"compoundItem", L"3 -4"))},
        {"buy", [](NetClient& c) { return c.buyMallProp(5, 6); }, json21(command(L"buymallprop", L"5,6"))},
        {"buy for family", [](NetClient& c) { return c.buyFamilyItem(1, 2, 3); },
         json21(command(L"\\u8D2D\\u4E70\\u5BB6\\u65CF\\u7269\\u54C1", L"1,2,3"))},
        // named messages
        {"named, data at 13 + name", [&](NetClient& c) { return c.sendNamedMsg(L"点赞家园", data12.data(), 12); },
         named(L"点赞家园", data12)},
        {"named, no data", [](NetClient& c) { return c.sendNamedMsg(L"回调函数已注册", nullptr, 0); },
         named(L"回调函数已注册", "")},
        {"open box", [](NetClient& c) { return c.openBox({1, 2, 3}); },
         named(L"打开箱子", le32(1) + le32(2) + le32(3))},
        {"check password", [&](NetClient& c) { return c.checkBoxPassword(9, codeA); },
         named(L"检查箱子密码", le32(9) + codeABytes)},
        {"change password", [&](NetClient& c) { return c.changeBoxPassword(9, codeA, codeB); },
         named(L"修改箱子密码", le32(9) + codeABytes + codeBBytes)},
        {"force password", [&](NetClient& c) { return c.changeBoxPassword(9, nullptr, codeB); },
         named(L"修改箱子密码_强制", le32(9))},
        {"move stack", [&](NetClient& c) { return c.moveItemStack(from, to, codeA); },
         named(L"移动物品_整组", fromBytes + toBytes + le32(0) + codeABytes)},
        {"move some", [&](NetClient& c) { return c.moveItemLoose(from, to, 7, nullptr); },
         named(L"移动物品_零散", fromBytes + toBytes + le32(7) + std::string(16, '\0'))},
    };

    // Everything is sent before a single frame is read. EXPECT lets the loop go on after a refused
    // send, so one run names each failing case.
    for (const Case& k : cases)
        EXPECT_TRUE(k.send(s.client)) << k.what;
    auto frames = s.framesThroughMarker(123456);
    // This has to be an ASSERT: the loop below indexes both lists with the same counter and would
    // run past the end of a shorter one.
    ASSERT_EQ(cases.size(), frames.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(testpeer::hex(cases[i].expected), frames[i].value("hex", ""));
        EXPECT_TRUE(frames[i].value("len_ok", false));
    }
}

TEST(NetClientOutgoing, ThePeerReadsTheCommandsTheClientMeant)
{
    Session s;
    ASSERT_TRUE(s.connect());
    std::vector<std::wstring> local;
    // changeProperty also hands the new value to the handler registered locally under the
    // property's name. The check on local below expects exactly one such call.
    s.client.regJsonCallback(L"thirst", [&](const wchar_t* v) { local.push_back(v); });

    s.client.changeProperty(L"thirst", L"-3");
    // Quotes in the text stay inside the value instead of breaking the object.
    s.client.sendCmd(L"家园扩充", L"a\"b,\"val\":\"x");
    // A null value is sent as "0", not as an empty string.
    s.client.enterMap(L"MainMap", nullptr);
    auto frames = s.framesThroughMarker(1);
    ASSERT_EQ(3u, frames.size());

    EXPECT_EQ(std::vector<std::wstring>{L"-3"}, local);
    EXPECT_EQ("changeProperty", frames[0]["fields"]["cmdType"]);
    EXPECT_EQ("thirst", frames[0]["fields"]["context_json"]["key"]);
    EXPECT_EQ("-3", frames[0]["fields"]["context_json"]["val"]);
    EXPECT_EQ("home_area_expansion", frames[1]["fields"]["context_json"]["key"]);
    // Unescaped, this text would close the value early and add a second "val" member. Reading it
    // back whole shows that the quotes survived both levels of JSON.
    EXPECT_EQ("a\"b,\"val\":\"x", frames[1]["fields"]["context_json"]["val"]);
    EXPECT_EQ("MainMap", frames[2]["fields"]["context_json"]["key"]);
    EXPECT_EQ("0", frames[2]["fields"]["context_json"]["val"]);
}

TEST(NetClientOutgoing, TextsLongerThanTheirFieldsAreCutOnACharacterOrRefused)
{
    // Without a published player the chat line below would be refused and the frame count would
    // not match.
    OwnPlayer self(1);
    Session s;
    ASSERT_TRUE(s.connect());

    // Chat: one byte, then two-byte characters past the 1958-byte limit.
    std::string chat = "a";
    // The text comes to 1 + 1000 * 2 = 2001 bytes. The single leading byte puts character
    // boundaries at odd offsets, so a cut at 1958 would split a character.
    for (int i = 0; i < 1000; ++i)
        chat += gbk(L"中");
    message_talk talk;
    talk.text = chat.c_str();
    EXPECT_TRUE(s.client.sendChatLine(&talk));
    // Sign text: 600 bytes, and a run of two-byte characters cut to 478.
    EXPECT_TRUE(s.client.sendBillBoardContent({1, 1, 1}, std::wstring(600, L'x').c_str()));
    // After "ab" the characters end at even offsets, so the limit of 479 bytes that the plain text
    // reaches would split one. The cut falls back to 2 + 238 * 2 = 478.
    EXPECT_TRUE(s.client.sendBillBoardContent({1, 1, 1}, (L"ab" + std::wstring(300, L'中')).c_str()));

    // Refused, nothing sent.
    const std::int32_t entries[22 * 3] = {};
    // The array really holds 22 entries, so the count alone causes the refusal. 21 entries are
    // accepted below.
    EXPECT_FALSE(s.client.craftItem(1, 2, entries, 22));
    EXPECT_FALSE(s.client.craftItem(1, 2, nullptr, 1));
    EXPECT_FALSE(s.client.useUpHotbarItem(nullptr));
    // The fixed part of a giftCode command is 49 characters, so 230 more make 279, past the 255
    // that fit.
    EXPECT_FALSE(s.client.sendCmd(L"giftCode", std::wstring(230, L'x').c_str()));
    // The first coordinate is 0 while the others are ordinary values, and that is enough for the
    // cube to be refused.
    ins_cube atZero{0, 5, 5, 1, 0, 0, 0, 0};
    EXPECT_FALSE(s.client.insertCube(&atZero, EditSound::Heard));
    // The longest JSON text that fits: 255 characters.
    const std::wstring fits(255 - command(L"giftCode", L"").size(), L'y');
    EXPECT_TRUE(s.client.sendGiftCode(fits.c_str()));
    EXPECT_TRUE(s.client.craftItem(1, 2, entries, 21));

    auto frames = s.framesThroughMarker(2);
    // One chat line, two signs, one gift code and one craft request. A refused call that still
    // sent something would raise this count.
    ASSERT_EQ(5u, frames.size());
    EXPECT_EQ(30, frames[0]["id"]);
    EXPECT_EQ(1957, frames[0]["fields"]["text_bytes"]);
    EXPECT_EQ(1957 + 90, frames[0]["len"]);
    // The length field counts one more than the 1957 bytes of text kept after the cut.
    EXPECT_EQ(1958, frames[0]["fields"]["text_len_field"]);
    EXPECT_EQ(479, frames[1]["fields"]["n"]);
    // A sign has 20 bytes ahead of the text and one zero byte after it: 20 + 479 + 1 = 500.
    EXPECT_EQ(500, frames[1]["len"]);
    EXPECT_EQ(478, frames[2]["fields"]["n"]);
    EXPECT_EQ(21, frames[3]["id"]);
    EXPECT_EQ(512, frames[3]["len"]);
    EXPECT_EQ(179, frames[4]["id"]);
    EXPECT_EQ(12 + 12 * 21, frames[4]["len"]);
}

// The sender id comes from the published player record, not from the caller's message. The first
// send must run before a record exists, so OwnPlayer is created only halfway through.
TEST(NetClientOutgoing, AChatLineAlwaysCarriesThePlayersOwnId)
{
    Session s;
    ASSERT_TRUE(s.connect());
    message_talk talk;
    talk.senderId = 7; // someone else
    talk.channel = 2;
    talk.text = "hi";
    // Before the world knows who the player is, no chat line goes out.
    EXPECT_FALSE(s.client.sendChatLine(&talk));

    OwnPlayer self(42);
    ASSERT_TRUE(s.client.sendChatLine(&talk));
    auto frames = s.framesThroughMarker(1);
    // Only the second call may have produced a frame. The refused line was dropped, not kept for
    // sending once the player is known.
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(42, frames[0]["fields"]["sender"]);
    EXPECT_EQ(2, frames[0]["fields"]["channel"]);
    EXPECT_EQ("hi", frames[0]["fields"]["text"]);
    // EXPECT_EQ takes its arguments by reference, and a reference cannot bind to a packed field,
    // hence the local copy.
    const int recordSender = talk.senderId; // a packed field: read by value
    EXPECT_EQ(7, recordSender);             // the caller's record is left alone
}
