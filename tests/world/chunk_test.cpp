/*
 * Tests a chunk on its own: the layout of its cubes, the two record formats it reads, its position
 * key, its reference count and its lists of nodes and extra records. Format 7 holds the cubes byte
 * for byte as the chunk does, behind a 7-byte header, so those tests compare raw memory; format 6
 * has smaller cubes whose bits are converted on reading. Extra records go in through setExtra and
 * come out by position or by a walk that extraBegin starts and extraNext continues. The last test
 * runs that walk while a second thread edits the same records.
 */
#include "world/BaseData.h"
#include "world/Chunk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Serializes into a buffer with 16 spare bytes, checks the reported size, then cuts the spare off
// so that the vector's size can serve as the record length given to deserialize.
std::vector<char> format7(const Chunk& src)
{
    std::vector<char> out(chunkfmt::Format7Size + 16);
    EXPECT_EQ(chunkfmt::Format7Size, const_cast<Chunk&>(src).serialize(out.data()));
    out.resize(chunkfmt::Format7Size);
    return out;
}

} // namespace

TEST(Chunk, CubeRecordFieldsSitWhereTheFormatPutsThem)
{
    Chunk c;
    oCube* q = c.getCube(3, 100, 7);
    // Cubes are 5 bytes each and run along z, then y, then x: 16 * 5 = 80 bytes per step in y and
    // 160 * 80 = 12800 per step in x. Cube (3, 100, 7) thus starts at 38400 + 8000 + 35 = 46435.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(c.getCube(0, 0, 0)) + 3 * 12800 + 100 * 80 + 7 * 5,
              reinterpret_cast<unsigned char*>(q));
    EXPECT_EQ(q, c.getCubeByPos({3, 100, 7}));
    q->setFlag(oCube::Present, true);
    q->setDirection(5);
    q->setType(0x1234);
    q->setSubId(0xB);
    q->setSkyLight(9);
    q->setBlockLight(3);
    // Byte 0 is direction 5 in the top three bits (0xA0) plus the present bit; the type follows
    // low byte first; byte 3 holds the sub-id; byte 4 has block light 3 in the high nibble and sky
    // light 9 in the low one. data() reads bytes 3 and 4 together, low byte first.
    const unsigned char expect[5] = {0xA1, 0x34, 0x12, 0x0B, 0x39};
    EXPECT_EQ(0, std::memcmp(expect, q->b, 5));
    EXPECT_EQ(0x390B, q->data());
}

TEST(Chunk, Format7WritesTheHeaderAndRoundTrips)
{
    Chunk a;
    a.setPos({3, 0, 7});
    a.getCube(15, 159, 15)->setType(77);
    a.getCube(0, 0, 0)->b[0] = 0xFF;
    auto bytes = format7(a);
    // The format number, then x, y and z as 16-bit values, low byte first.
    const unsigned char header[7] = {7, 3, 0, 0, 0, 7, 0};
    EXPECT_EQ(0, std::memcmp(header, bytes.data(), 7));
    EXPECT_EQ(0, std::memcmp(a.getCube(0, 0, 0), bytes.data() + 7, chunkfmt::CubeBytes));

    Chunk b;
    EXPECT_EQ(1, b.deserialize(bytes.data(), int(bytes.size())));
    EXPECT_EQ((pos_t<short>{3, 0, 7}), b.getPos());
    EXPECT_EQ((std::int64_t(3) << 32) + 7, b.getKey());
    EXPECT_EQ(0, std::memcmp(a.getCube(0, 0, 0), b.getCube(0, 0, 0), chunkfmt::CubeBytes));
}

TEST(Chunk, KeysOfNegativePositionsAreSignedSums)
{
    Chunk c;
    c.setPos({-1, 2, -3});
    // The key is a sum, x * 2^32 + y * 65536 + z, so a negative z borrows from the higher parts.
    // Joining the parts as bit fields would give another number.
    EXPECT_EQ(-(std::int64_t(1) << 32) + 2 * 65536 - 3, c.getKey());
}

TEST(Chunk, Format6ConvertsFlagsAndDropsLight)
{
    std::vector<unsigned char> rec(chunkfmt::Format6Size, 0);
    rec[0] = 6;
    rec[3] = 5; // x = 5
    rec[7] = 9; // z = 9
    struct Case {
        unsigned char oldFlags, oldData, newFlags, subId;
    } cases[] = {
        {0x7F, 0xAB, 0xF7, 0xB}, // everything but old bit 7: bit 3 of the new byte stays clear
        {0x01, 0x00, 0x01, 0x0}, // present only
        {0x02, 0x00, 0x04, 0x0}, // old bit 1 is directBeam
        {0x04, 0x00, 0x02, 0x0}, // old bit 2 is hasExtra
        {0x08, 0x00, 0x10, 0x0}, // old bit 3 is opaque
        {0x80, 0xF0, 0x00, 0x0}, // old bit 7 and the high data nibble are dropped
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A format 6 record has a 9-byte header and 4 bytes per cube, hence 16 * 4 = 64 per step
        // in y and 160 * 64 = 10240 per step in x. Each case gets its own x, and the first starts
        // at 9 + 1280 + 16 = 1305.
        const std::size_t at = 9 + std::size_t(i) * 10240 + 20 * 64 + 4 * 4; // local (i, 20, 4)
        rec[at] = cases[i].oldFlags;
        rec[at + 1] = 0x34;
        rec[at + 2] = 0x12;
        rec[at + 3] = cases[i].oldData;
    }
    Chunk c;
    c.getCube(0, 20, 4)->b[4] = 0xFF; // old light goes away
    ASSERT_EQ(1, c.deserialize(rec.data(), int(rec.size())));
    EXPECT_EQ((pos_t<short>{5, 0, 9}), c.getPos());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const oCube* q = c.getCube(int(i), 20, 4);
        EXPECT_EQ(cases[i].newFlags, q->b[0]);
        EXPECT_EQ(0x1234, q->type());
        EXPECT_EQ(cases[i].subId, q->subId());
        EXPECT_EQ(0, q->skyLight());
        EXPECT_EQ(0, q->blockLight());
    }
}

TEST(Chunk, RecordsOfUnknownFormatOrCutShortAreRejectedUnchanged)
{
    // The filler is not zero, so a rejected record that was copied even in part would show in the
    // position, key or cubes checked below.
    std::vector<unsigned char> big(chunkfmt::Format7Size, 0x11);
    struct Case {
        unsigned char format;
        int len;
    } cases[] = {
        {5, chunkfmt::Format7Size},
        {0, chunkfmt::Format7Size},
        {7, chunkfmt::Format7Size - 1},
        {7, 7},
        {6, chunkfmt::Format6Size - 1},
        {6, 1},
        {7, 0},
        {7, -5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.format) * 1000000 + k.len);
        big[0] = k.format;
        Chunk c;
        EXPECT_EQ(0, c.deserialize(big.data(), k.len));
        EXPECT_EQ((pos_t<short>{0, 0, 0}), c.getPos());
        EXPECT_EQ(0, c.getKey());
        EXPECT_EQ(0, c.getCube(0, 0, 0)->type());
        EXPECT_EQ(0, c.getCube(15, 159, 15)->b[0]);
    }
    Chunk c;
    EXPECT_EQ(0, c.deserialize(nullptr, chunkfmt::Format7Size));
    // A longer record still reads: only what the format holds is used.
    std::vector<char> longer(chunkfmt::Format7Size + 100, 0);
    longer[0] = 7;
    longer[1] = 2;
    EXPECT_EQ(1, c.deserialize(longer.data(), int(longer.size())));
    EXPECT_EQ(2, c.getPos().x);
}

TEST(Chunk, NodesAreListedNotOwned)
{
    Chunk c;
    // These addresses point at no real node. The test passes only as long as the chunk stores the
    // pointers without touching what they point to, for instance to count references.
    auto* n1 = reinterpret_cast<irr::scene::ISceneNode*>(0x10);
    auto* n2 = reinterpret_cast<irr::scene::ISceneNode*>(0x20);
    c.addNode(n1);
    c.addNode(n2);
    EXPECT_EQ(2, c.nodeCount());
    EXPECT_EQ(n2, c.getNode(1));
    EXPECT_EQ(nullptr, c.getNode(2));
    EXPECT_EQ(nullptr, c.getNode(-1));
    c.clearNodes();
    EXPECT_EQ(0, c.nodeCount());
}

TEST(Chunk, ReleaseDeletesAtZeroAndCountsLiveChunks)
{
    BaseData factory;
    EXPECT_EQ(1, factory.init());
    const int before = factory.chunkCount();
    I_Chunk* c = nullptr;
    ASSERT_EQ(1, factory.createChunk(&c));
    ASSERT_NE(nullptr, c);
    EXPECT_NE(0, static_cast<Chunk*>(c)->creationMs);
    EXPECT_EQ(before + 1, factory.chunkCount());
    // A created chunk starts with one reference: addRef makes two, the first release leaves one
    // and the chunk lives, the second reaches zero and deletes it.
    c->addRef();
    c->release();
    EXPECT_EQ(before + 1, factory.chunkCount());
    c->release();
    EXPECT_EQ(before, factory.chunkCount());

    I_Chunk* d = nullptr;
    factory.createChunk(&d);
    EXPECT_EQ(1, factory.destroyChunk(d));
    EXPECT_EQ(before + 1, factory.chunkCount()); // destroyChunk leaves the counter alone
    EXPECT_EQ(1, factory.destroyChunk(nullptr));
}

TEST(Chunk, ExtraRecordsAreKeyedByPosition)
{
    Chunk c;
    ChunkExtra e;
    e.x = 1600;
    e.y = 500;
    e.z = 300;
    e.state = 12;
    c.setExtra(&e);
    e.state = 13;
    // The same position again replaces the record instead of adding one, so extraBegin, which
    // returns the number of records, still gives 1.
    ChunkExtra* stored = c.setExtra(&e);
    EXPECT_EQ(13, stored->state);
    EXPECT_EQ(1, c.extraBegin());
    EXPECT_EQ(13, c.extraNext()->state);

    ChunkExtra out;
    EXPECT_TRUE(c.getExtra({1600, 500, 300}, &out));
    EXPECT_EQ(13, out.state);
    EXPECT_FALSE(c.getExtra({1600, 500, 400}, &out));

    EXPECT_TRUE(c.setExtraState({1600, 500, 300}, 0x7FFF0102));
    c.getExtra({1600, 500, 300}, &out);
    // The 32-bit state is split: the low half 0x0102 goes to state, the high half 0x7FFF to
    // stateHigh, low byte first.
    EXPECT_EQ(0x0102, out.state);
    EXPECT_EQ(0xFF, out.stateHigh[0]);
    EXPECT_EQ(0x7F, out.stateHigh[1]);
    EXPECT_FALSE(c.setExtraState({0, 0, 0}, 1));

    EXPECT_TRUE(c.removeExtra({1600, 500, 300}));
    EXPECT_FALSE(c.removeExtra({1600, 500, 300}));
    EXPECT_EQ(0, c.extraBegin());

    EXPECT_EQ((std::int64_t(1600) << 32) + 500 * 65536 + 300, extraKey(1600, 500, 300));
    EXPECT_EQ((std::int64_t(1) << 32) - 1, extraKey(1, 0, -1)); // z is sign-extended
}

TEST(Chunk, IterationWalksKeyOrderAndSurvivesConcurrentEdits)
{
    Chunk c;
    // Inserted from x = 300 down to 100, so coming back as 1, 2, 3 shows key order and not
    // insertion order.
    for (int i = 3; i >= 1; --i) {
        ChunkExtra e;
        e.x = i * 100;
        e.state = std::int16_t(i);
        c.setExtra(&e);
    }
    ASSERT_EQ(3, c.extraBegin());
    EXPECT_EQ(1, c.extraNext()->state);
    EXPECT_EQ(2, c.extraNext()->state);
    EXPECT_EQ(3, c.extraNext()->state);
    EXPECT_EQ(nullptr, c.extraNext());

    // One thread lists and removes records (as the light computation and the
    // cube operations do) while another walks them (as the mesh builder does).
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 50; ++i) {
                ChunkExtra e;
                e.x = i * 100;
                e.state = std::int16_t(i);
                c.setExtra(&e);
            }
            for (int i = 0; i < 50; i += 2)
                c.removeExtra({i * 100, 0, 0});
            c.clearExtras();
        }
        stop = true;
    });
    long seen = 0;
    while (!stop) {
        const int n = c.extraBegin();
        // The result of extraNext is used without a null check. That holds only if the walk keeps
        // to the records as they were at extraBegin, because the writer may remove or clear them
        // between two steps.
        for (int i = 0; i < n; ++i)
            seen += c.extraNext()->state >= 0;
        ChunkExtra out;
        c.getExtra({100, 0, 0}, &out);
        c.setExtraState({300, 0, 0}, 3);
    }
    writer.join();
    // How many records are seen depends on thread timing, so no number is demanded; what counts is
    // that both threads get to the end.
    EXPECT_GE(seen, 0);
}
