// Server messages fed straight into the game-server client's parser: the proc
// table, the typed registrations, batches, chat lines, chunk records and the
// size rules that drop malformed payloads.
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "support/ChunkDoubles.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using nettest::le16;
using nettest::le32;

namespace {

// Packs server messages byte by byte, pushes them through parseMsg and compares what the client's
// callbacks report with what was packed in. A test makes a client, calls init, installs callbacks
// that record what they get, feeds messages and then checks the record. Where the callbacks append
// to one shared list, the order of delivery is checked along with the decoded values. Records are
// packed back to back, so a wrong field offset or record stride shows up as a wrong number. The
// derived class makes the dispatcher reachable, so that a test can also listen to a raw payload.
class IncomingOpenClient : public NetClient {
public:
    using NetClient::dispatcher_;
    using NetClient::showTip_;
};

// Feeds one message; the buffer lives in the client's reach only for the call,
// as the transport's does.
void feed(NetClient& c, int id, const std::string& payload)
{
    // The message is gone when feed returns. A pointer kept by a callback may be read afterwards
    // only if it leads to the client's own copy, as with the map entry in the last test.
    std::string body = nettest::body(id, payload);
    c.parseMsg(body.data(), int(body.size()));
}

// The 12-byte position that the payloads below embed. Message 130 differs: it packs its
// coordinates as 16-bit values.
std::string pos(int x, int y, int z) { return le32(x) + le32(y) + le32(z); }

std::string insCube(int x, int y, int z, int type)
{
    // A cube record takes 23 bytes: 12 of position, 4 of type, 3 single bytes and 4 of data. With
    // this odd size, a reader that pads the record would miss the 77 and step to the wrong place
    // for the second cube of a batch.
    return pos(x, y, z) + le32(type) + std::string("\x01\x02\x03", 3) + le32(77);
}

std::string str(pos_t<int> p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// Deflates test data for message 129. compressBound gives the worst-case size, compress2
// overwrites n with the size really used, and the resize cuts the rest, which would otherwise
// travel as trailing zero bytes. The check is an EXPECT because gtest's ASSERT macros return
// without a value and so need a void function.
std::string compress(const std::string& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::string out(n, '\0');
    EXPECT_EQ(Z_OK, ::compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(raw.data()),
                                uLong(raw.size()), 1));
    out.resize(n);
    return out;
}

} // namespace

// The callbacks write to one list, so a message that reaches the wrong member, or two of them,
// changes the result. In message 133 the 999 between the id and the position must not turn up
// anywhere.
TEST(NetClientIncoming, EveryProcTableMessageReachesItsMemberDecoded)
{
    IncomingOpenClient c;
    c.init();
    std::vector<std::string> got;
    auto note = [&](const std::string& s) { got.push_back(s); };
    testsupport::ChunkSinkFns sink;
    sink.noChunk = [&](int x, int y, int z) { note("nochunk " + str({x, y, z})); };
    c.chunkSink = &sink;
    c.onPlayerPosSet = [&](pos_t<int> p, int id) { note("133 " + str(p) + " id " + std::to_string(id)); };
    c.onCubeInserted = [&](ins_cube q) {
        note("138 " + str({q.x, q.y, q.z}) + " t" + std::to_string(q.type) + " d" + std::to_string(q.data));
    };
    c.onCubeRemoved = [&](pos_t<int> p) { note("139 " + str(p)); };
    c.onFurnaceFire = [&](pos_t<int> p, int s) { note("140 " + str(p) + " " + std::to_string(s)); };
    // Reading the second cube proves the stride: its type lies 23 + 12 = 35 bytes after the count.
    c.onCubesInserted = [&](ins_cube* q, int n) {
        note("142 n" + std::to_string(n) + " second t" + std::to_string(q[1].type));
    };
    c.onShot = [&](shootArrowInfo s) { note("156 ammo " + std::to_string(s.ammoType)); };
    c.onAvatarState = [&](ObjStat s) {
        note("157 " + std::to_string(s.playerId) + "/" + std::to_string(s.current));
    };
    c.onPlayerHurt = [&](int id) { note("159 " + std::to_string(id)); };
    // A region takes 28 bytes, a leading value and two positions. The second region's max z is 10
    // + 1 = 11 and the first one's is 10, so a wrong stride cannot pass unnoticed.
    c.onProtectedLots = [&](const ProtectedLot* l) {
        note("176 n" + std::to_string(l->count) + " max z " + std::to_string(l->regions()[1].max[2]));
    };
    c.getShop()->onGiftCodeBack = [&](GiftCodeBackState s) { note("177 " + std::to_string(s)); };
    c.onMsgBack = [&](MsgBackCode code) { note("181 " + std::to_string(code)); };
    c.onPlayerDied = [&](Msg_player_die* d) {
        note("190 cause " + std::to_string(d->cause) + " killer " + std::to_string(d->killer));
    };
    c.onExperienceGained = [&](int v) { note("210 " + std::to_string(v)); };
    c.onOnlineRewards = [&](OnlineReward* r, int n) {
        note("230 n" + std::to_string(n) + " money " + std::to_string(r[1].money));
    };
    c.onOnlineRewardGranted = [&](int k) { note("231 " + std::to_string(k)); };
    // Message 191 arrives through the JSON callback of this name even with an empty payload. The
    // text is then empty but not null, since the callback reads its first character.
    c.regJsonCallback(L"服务器心跳",
                      [&](const wchar_t* t) { note(std::string("191 [") + (*t ? "text" : "") + "]"); });

    // The coordinates are signed 16-bit values; without sign extension the -1 would come out as
    // 65535.
    feed(c, 130, le16(-1) + le16(0) + le16(7));
    feed(c, 133, le32(42) + le32(999) + pos(1, -2, 3));
    feed(c, 138, insCube(5, 6, 7, 12));
    feed(c, 139, pos(8, 9, 10));
    feed(c, 140, pos(1, 1, 1) + le32(1));
    feed(c, 142, le32(2) + insCube(1, 1, 1, 3) + insCube(2, 2, 2, 4));
    feed(c, 156, std::string(40, '\0') + le32(6001));
    // The 100 belongs to a field other than current, which reads 0 here. A shift by one field
    // would give 9/100.
    feed(c, 157, le32(9) + le32(100) + le32(0) + le32(0));
    feed(c, 159, le32(13));
    std::string regions = le32(2);
    for (int r = 0; r < 2; ++r)
        regions += le32(r) + pos(0, 0, 0) + pos(10, 10, 10 + r);
    feed(c, 176, regions);
    feed(c, 177, le32(3));
    // 0x00010002 is 65538; a result of 2 would mean that the upper half of the code was lost.
    feed(c, 181, le32(0x00010002));
    // The killer is unsigned: 0xFFFFFFF0 prints as 4294967280, not as -16.
    feed(c, 190, le32(2) + le32(int(0xFFFFFFF0)));
    feed(c, 210, le32(250));
    std::string rows(131, '\0');
    // A reward row is 65 bytes with the money at offset 16, so this writes into the second row, at
    // byte 81.
    std::memcpy(&rows[65 + 16], le32(500).data(), 4);
    feed(c, 230, rows); // two whole rows, one byte left over
    feed(c, 231, le32(4));
    feed(c, 191, "");
    feed(c, 220, std::string(104, 'x')); // no member set: nothing

    EXPECT_EQ((std::vector<std::string>{"nochunk -1,0,7", "133 1,-2,3 id 42", "138 5,6,7 t12 d77", "139 8,9,10",
                                        "140 1,1,1 1", "142 n2 second t4", "156 ammo 6001", "157 9/0", "159 13",
                                        "176 n2 max z 11", "177 3", "181 65538", "190 cause 2 killer 4294967280",
                                        "210 250", "230 n2 money 500", "231 4", "191 []"}),
              got);

    int records = 0;
    c.onUnreadRecords = [&](const void*, int n) { records = n; };
    // 52 * 3 + 51 = 207 bytes hold 207 / 52 = 3 whole records; the incomplete fourth is not
    // counted.
    feed(c, 220, std::string(52 * 3 + 51, 'x'));
    EXPECT_EQ(3, records);
}

// Callbacks are registered on the client, on its back pack interface and on its scene interface,
// and messages fed to the client reach them whichever way they came in. Registrations for one
// message add up instead of replacing each other: both callbacks on 175 run, in the order they
// were made.
TEST(NetClientIncoming, TypedRegistrationsDecodeTheirMessagesInRegistrationOrder)
{
    IncomingOpenClient c;
    c.init();
    std::vector<std::string> got;
    auto note = [&](const std::string& s) { got.push_back(s); };
    I_BACK_PACK* pack = c.getBackPack();
    I_SCENE* scene = c.getScene();
    c.regOnCubeChanged([&](const modif_cube* m) {
        note("143 t" + std::to_string(m->type) + " dir" + std::to_string(m->direction));
    });
    c.regOnCubeChanged(nullptr); // registers nothing
    pack->regOnBoxInit([&](const BoxInfo* b) {
        note("182 " + std::to_string(b->containerId) + " chest " + std::to_string(b->chestState));
    });
    pack->regOnKnapsackProp(
        [&](const Prop* p) { note("161 kind " + std::to_string(p->kind) + " slot " + std::to_string(p->slot)); });
    pack->regOnPlayerCurEquipChange([&](int id, int slot, int item) {
        note("163 " + std::to_string(id) + "/" + std::to_string(slot) + "/" + std::to_string(item));
    });
    // The arguments do not follow the wire order: the id comes first in the payload but second
    // here.
    scene->regOnLocPlayerPos([&](pos_t<int> p, int id) { note("132 " + std::to_string(id) + " at " + str(p)); });
    scene->regOnLeapNewMap([&](pos_t<int> p) { note("169 " + str(p)); });
    scene->regOnCreateCopyMap(
        [&](bool ok, CopyMapInfo m) { note(std::string("170 ") + (ok ? "yes " : "no ") + str(m.pos)); });
    // The kind is the last field, at offset 80 behind the name area, so the expected value is 2
    // and not the leading 5.
    scene->regOnVisitorLog(
        [&](int kind, playerInfo* p) { note("184 kind " + std::to_string(kind) + " " + p->name); });
    // The layout is 4 bytes of id, 32 of name, 40 more, 4 of sex and 12 of position, 92 in all.
    // That puts the sex at offset 76 and the position at 80.
    scene->regOnPlayerEnter([&](playerEnterInfo p) {
        note("134 " + std::to_string(p.playerId) + " " + p.name + " sex " + std::to_string(p.sex) + " at " +
             str(p.pos));
    });
    scene->regOnPlayerLeave([&](int id) { note("136 " + std::to_string(id)); });
    scene->regOnRecvMulPos([&](playerPos* p, int n) {
        note("141 n" + std::to_string(n) + " last heading " + std::to_string(p[n - 1].heading));
    });
    scene->regOnSpiritEnter([&](int id, int type, pos_t<int> p) {
        note("164 " + std::to_string(id) + " type " + std::to_string(type) + " " + str(p));
    });
    scene->regOnSpiritLeave([&](int id) { note("165 " + std::to_string(id)); });
    scene->regOnRecvMulSpiritMove(
        [&](SpriteMove* m, int n) { note("166 n" + std::to_string(n) + " speed " + std::to_string(m[0].speed)); });
    scene->regOnSpiritDied(
        [&](SpiritDied d) { note("168 " + std::to_string(d.id) + " by " + std::to_string(d.killerId)); });
    scene->regOnOffLine([&](int id) { note("158 " + std::to_string(id)); });
    // The text follows a 20-byte head and has no terminator, so its end has to come from the
    // length field.
    scene->regOnBillBoardContentInit([&](const BillBoardContent* b) {
        note("185 " + str(b->cube) + " " + std::string(b->text(), std::size_t(b->length)));
    });
    pack->regOnItemDrop([&](DropItem d) { note("175a " + std::to_string(d.dropId)); });
    pack->regOnItemDrop([&](DropItem d) { note("175b " + std::to_string(d.itemId)); });

    feed(c, 143, pos(1, 2, 3) + le32(55) + "\x05" + le32(0));
    // The record has 32 bytes, and the chest state is in the last four, at offset 28.
    feed(c, 182, le32(71) + le32(5) + std::string(20, '\0') + le32(3));
    feed(c, 161, le16(1) + le16(5) + le32(0) + le32(0) + le32(0) + le32(0));
    feed(c, 163, le32(8) + le32(-1) + le32(5001));
    feed(c, 132, le32(7) + le32(0) + pos(100, 200, 300));
    feed(c, 169, pos(4, 5, 6));
    // The flag shares its four bytes with three junk bytes; the position starts at offset 8.
    feed(c, 170, std::string("\x01\xAA\xBB\xCC", 4) + le32(0) + pos(9, 8, 7) + std::string(64, '\0'));
    feed(c, 184, le32(5) + "guest" + std::string(71, '\0') + le32(2));
    feed(c, 134, le32(3) + "bob" + std::string(29, '\0') + std::string(40, '\0') + le32(1) + pos(1, 2, 3));
    feed(c, 136, le32(3));
    // Three records of 32 bytes follow the count. The first two are the 64 zero bytes, and the 270
    // is at offset 24 of the third.
    feed(c, 141, le32(3) + std::string(64, '\0') + std::string(24, '\0') + le32(270) + le32(0));
    feed(c, 164, le32(20) + le32(4) + pos(7, 7, 7));
    feed(c, 165, le32(20));
    // One record of 44 bytes: four 32-bit fields with the speed at offset 12, then 28 zero bytes.
    feed(c, 166, le32(1) + le32(20) + le32(0) + le32(1) + le32(35) + std::string(28, '\0'));
    feed(c, 168, le32(20) + le32(7) + le32(0));
    feed(c, 158, le32(3));
    feed(c, 185, le32(0) + pos(2, 3, 4) + le32(5) + "hello");
    feed(c, 175, le32(31) + pos(0, 0, 0) + le32(4001) + le32(1) + le32(0));

    EXPECT_EQ((std::vector<std::string>{"143 t55 dir5", "182 71 chest 3", "161 kind 1 slot 5", "163 8/-1/5001",
                                        "132 7 at 100,200,300", "169 4,5,6", "170 yes 9,8,7", "184 kind 2 guest",
                                        "134 3 bob sex 1 at 1,2,3", "136 3", "141 n3 last heading 270",
                                        "164 20 type 4 7,7,7", "165 20", "166 n1 speed 35", "168 20 by 7", "158 3",
                                        "185 2,3,4 hello", "175a 31", "175b 4001"}),
              got);
}

// The client splits a batch and passes its records one by one to the callbacks that also serve
// single records. Within a batch the order goes by record: both drop callbacks see drop 1 before
// either sees drop 2.
TEST(NetClientIncoming, BatchesDeliverEachRecordToTheSingleRecordRegistrations)
{
    IncomingOpenClient c;
    c.init();
    std::vector<std::string> got;
    c.regOnKnapsackProp([&](const Prop* p) { got.push_back("prop " + std::to_string(p->itemId)); });
    c.regOnItemDrop([&](DropItem d) { got.push_back("first " + std::to_string(d.dropId)); });
    c.regOnItemDrop([&](DropItem d) { got.push_back("second " + std::to_string(d.dropId)); });
    // This handler gets the undivided payload, after the records have been handed out. Its length
    // leaves out the message id: 4 bytes of count and two 20-byte records make 44.
    c.dispatcher_.on(ServerMsg::ItemRecords,
                     [&](void*, int len) { got.push_back("whole 162 of " + std::to_string(len)); });
    auto prop = [](int item) { return le16(0) + le16(0) + le32(0) + le32(item) + le32(1) + le32(0); };
    auto drop = [](int id) { return le32(id) + std::string(24, '\0'); };

    feed(c, 162, le32(2) + prop(10) + prop(11));
    feed(c, 180, le32(2) + drop(1) + drop(2));
    feed(c, 162, le32(0));
    // Neither zero nor a negative count yields a record, yet the payload still goes to the
    // whole-message handler, hence the two closing lines with length 4.
    feed(c, 162, le32(-3));
    EXPECT_EQ((std::vector<std::string>{"prop 10", "prop 11", "whole 162 of 44", "first 1", "second 1", "first 2",
                                        "second 2", "whole 162 of 4", "whole 162 of 4"}),
              got);
}

TEST(NetClientIncoming, AChatLineCarriesItsTextPointerAndItsTextEndsInsideThePayload)
{
    IncomingOpenClient c;
    c.init();
    std::string text, name;
    const char* pointer = nullptr;
    // Both strings are copied during the call because the message does not outlive it. The saved
    // pointer is later compared with null but not read.
    c.onTalk = [&](message_talk* m) {
        pointer = m->text;
        text = m->text;
        name = m->name;
        const char* slot = m->text; // packed: read by value
        EXPECT_EQ(reinterpret_cast<const char*>(m) + 88, slot);
    };
    // The head is 2 + 4 + 4 + 4 + 2 = 16 bytes, so the 64-byte name field runs from 16 to 79.
    const std::string head = std::string(2, '\0') + le32(9) + le32(0) + le32(1) + le16(6);
    // These junk bytes fill offsets 80 to 87, just ahead of the text. The handler must still get
    // the address of offset 88, whatever the wire carried here.
    const std::string garbage(8, '\xEE');
    feed(c, 173, head + "ann" + std::string(61, '\0') + garbage + "hello" + std::string(1, '\0'));
    ASSERT_NE(nullptr, pointer);
    EXPECT_EQ("hello", text);
    EXPECT_EQ("ann", name);

    // No NUL anywhere: the name is cut within its field, the text at the
    // payload's end and before a split two-byte character (0xC4 0xE3 is one).
    std::string noNul = head + std::string(64, 'N') + garbage + "ab\xC4\xE3" + "c\xC4";
    feed(c, 173, noNul);
    // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
    // the escape before it. Five of the six text bytes remain; the lone 0xC4 at the end is
    // dropped.
    EXPECT_EQ("ab\xC4\xE3"
              "c",
              text);
    // The field holds 64 letters, and the last place goes to the terminator.
    EXPECT_EQ(std::string(63, 'N'), name);
}

// Five payloads go in and two records come out. A stream that inflates to too much, is no zlib
// data or ends early is dropped whole, so the sink sees no partial chunk.
TEST(NetClientIncoming, ChunkRecordsInflateIntoTheBufferUpToItsSizeAndNoFurther)
{
    IncomingOpenClient c;
    c.init();
    std::vector<int> sizes;
    const void* buffer = nullptr;
    std::string firstBytes;
    testsupport::ChunkSinkFns sink;
    sink.record = [&](const char* data, int len) {
        sizes.push_back(len);
        buffer = data;
        firstBytes.assign(data, 3);
    };
    c.chunkSink = &sink;
    std::string chunk(204807, '\0');
    chunk[0] = 7;
    chunk[1] = 3;
    feed(c, 129, compress(chunk));
    // Runs of one letter shrink to a small payload, so the compressed length does not tell whether
    // the result fits. The limit has to be applied to the inflated size.
    feed(c, 129, compress(std::string(NetClient::kChunkBufferSize, 'z')));     // exactly fills the buffer
    feed(c, 129, compress(std::string(NetClient::kChunkBufferSize + 1, 'z'))); // one byte too many
    feed(c, 129, "this is not zlib");
    std::string truncated = compress(chunk);
    // Half a stream starts out valid and only fails at its end, after some bytes may already have
    // been inflated.
    truncated.resize(truncated.size() / 2);
    feed(c, 129, truncated);
    EXPECT_EQ((std::vector<int>{204807, NetClient::kChunkBufferSize}), sizes);
    // The three dropped messages did not call the sink, so the remembered bytes are still those of
    // the record that filled the buffer.
    EXPECT_EQ("zzz", firstBytes);
    ASSERT_NE(nullptr, buffer);
}

TEST(NetClientIncoming, MalformedPayloadsOfEveryKindReachNoOneAndTheNextMessageIsHandled)
{
    IncomingOpenClient c;
    c.init();
    int calls = 0;
    // A generic variadic lambda converts to each callback signature used below. It counts through
    // a reference, so the copies stored in the client raise the same counter.
    auto any = [&](auto&&...) { ++calls; };
    testsupport::ChunkSinkFns sink;
    sink.record = any;
    sink.noChunk = any;
    c.chunkSink = &sink;
    c.onFurnaceFire = any;
    c.onCubeRemoved = any;
    c.onCubeInserted = any;
    c.onCubesInserted = any;
    c.onProtectedLots = any;
    c.onPlayerPosSet = any;
    c.onAvatarState = any;
    c.onShot = any;
    c.onPlayerHurt = any;
    c.onTalk = any;
    c.onMsgBack = any;
    c.onExperienceGained = any;
    c.onUnreadRecords = any;
    c.onPlayerDied = any;
    c.onOnlineRewards = any;
    c.onOnlineRewardGranted = any;
    c.getShop()->onGiftCodeBack = any;
    c.regOnCubeChanged(any);
    c.regOnBoxInit(any);
    c.regOnItemDrop(any);
    c.regOnKnapsackProp(any);
    c.regOnPlayerCurEquipChange(any);
    c.regOnLocPlayerPos(any);
    c.regOnLeapNewMap(any);
    c.regOnCreateCopyMap(any);
    c.regOnVisitorLog(any);
    c.regOnPlayerEnter(any);
    c.regOnPlayerLeave(any);
    c.regOnRecvMulPos(any);
    c.regOnSpiritEnter(any);
    c.regOnSpiritLeave(any);
    c.regOnRecvMulSpiritMove(any);
    c.regOnSpiritDied(any);
    c.regOnOffLine(any);
    c.regOnBillBoardContentInit(any);
    c.regOnEnterMapInfo(any);
    // This name is the one carried by the last message 38 below, so a parser that believed its
    // false length would find a callback to run.
    c.regNetCallback(L"n", any, 0);
    std::vector<std::string> sent;
    c.regJsonCallback(L"x", [&](const wchar_t*) { ++calls; });

    // Each record one byte short, and empty (a null payload).
    const std::vector<std::pair<int, int>> records = {
        {5, 4},    {29, 4},   {129, 1},  {130, 6},   {133, 20}, {138, 23}, {139, 12}, {140, 16}, {156, 44},
        {157, 16}, {159, 4},  {173, 89}, {177, 4},   {181, 4},  {190, 8},  {210, 4},  {220, 52}, {231, 4},
        {132, 20}, {134, 92}, {136, 4},   {141, 4},  {142, 4},  {143, 21}, {158, 4},  {161, 20},
        {162, 4},  {163, 12}, {164, 20}, {165, 4},   {166, 4},  {168, 12}, {169, 12}, {170, 84}, {175, 28},
        {176, 4},  {180, 4},  {182, 32}, {183, 140}, {184, 84}, {185, 20}, {38, 13},  {160, 2}};
    // A pair holds a message id and the smallest payload it accepts: 138 needs 23 bytes and gets
    // 22. For batches that is the 4-byte count, for 173 the 88 bytes before the text plus one, for
    // 160 a single 16-bit unit. Message 230 is absent because a short list is still delivered, and
    // 191 because an empty payload is valid there.
    for (const auto& r : records) {
        feed(c, r.first, std::string(std::size_t(r.second - 1), '\x01'));
        feed(c, r.first, "");
    }
    // Counts that claim more records than the payload holds, or fewer than none.
    feed(c, 141, le32(2) + std::string(32, '\0'));
    feed(c, 142, le32(-1));
    // The count has to be checked without 32-bit overflow: 0x7FFFFFFF * 44 wraps to -44, which
    // would look as if it fitted.
    feed(c, 166, le32(0x7FFFFFFF) + std::string(44, '\0'));
    feed(c, 176, le32(1) + std::string(27, '\0'));
    // Two whole records are present but three are claimed. The batch is refused as a whole, so not
    // even those two are delivered.
    feed(c, 162, le32(3) + std::string(40, '\0'));
    feed(c, 180, le32(1) + std::string(27, '\0'));
    feed(c, 185, le32(0) + pos(0, 0, 0) + le32(6) + "hello");
    feed(c, 185, le32(0) + pos(0, 0, 0) + le32(-1) + "hello");
    // Named messages whose lengths lie.
    feed(c, 38, le32(-5) + std::string(20, '\0'));
    // At 15 bytes this passes the 13-byte minimum, so it is the claimed length of 100, with one
    // byte left, that must stop it.
    feed(c, 38, le32(1) + "n" + std::string(5, '\0') + le32(100) + "x");
    EXPECT_EQ(0, calls);

    // A valid message to the same client shows that the dropped ones left the parser usable and
    // that the counter works.
    feed(c, 159, le32(1));
    EXPECT_EQ(1, calls);

    // An online-reward list shorter than one row is an empty list: nothing is due.
    std::vector<int> counts;
    // This replaces the counting callback. It leaves the row pointer alone, because with a count
    // of 0 there is no row to read.
    c.onOnlineRewards = [&](OnlineReward*, int n) { counts.push_back(n); };
    feed(c, 230, std::string(64, '\x01'));
    feed(c, 230, "");
    EXPECT_EQ((std::vector<int>{0, 0}), counts);
}

TEST(NetClientIncoming, TheMapEntryIsSavedAndHandedOnAsTheSavedCopy)
{
    IncomingOpenClient c;
    c.init();
    const MapInitInfor* seen = nullptr;
    // Only the pointer is kept. The fed buffer is destroyed before the comparison, so the bytes
    // can still be read only because the client hands out its own copy.
    c.regOnEnterMapInfo([&](const MapInitInfor* m) { seen = m; });
    // 4 + 4 + 132 = 140 bytes is the full record; the first value is the map type.
    std::string entry = le32(1) + le32(3021) + std::string(132, '\x5A');
    feed(c, 183, entry);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, std::memcmp(seen, entry.data(), 140)); // still valid after the call
    EXPECT_EQ(1, seen->mapType);
}
