/*
 * Turns the server's byte payloads into records and builds the bytes sent back. A list reader goes
 * through readList, which counts the whole records and hands each one's start to a small function
 * that picks fields at fixed offsets with i32At and gbkField. Events have no record type and are
 * cut up directly. The sorts and mayManage work on the finished records. Nothing here keeps state
 * between calls.
 */
#include "social/FamilyRecords.h"

#include "core/text/TextConv.h"
#include "net/GbkCut.h"
#include "net/WireReader.h"

#include <algorithm>
#include <cstring>

namespace family {

namespace {

// Checks no bounds; the callers compare the length first.
const unsigned char* bytesAt(const void* data, int offset)
{
    return static_cast<const unsigned char*>(data) + offset;
}

// How many records of `size` bytes the payload holds.
int countOf(const void* data, int len, int size) { return data && len > 0 ? len / size : 0; }

// T supplies kSize, and read must stay within that many bytes. A payload of 100 bytes with 45-byte
// records gives 2 records and leaves 10 bytes unread; null data or a length of 0 or less gives an
// empty list.
template <class T, class Read>
std::vector<T> readList(const void* data, int len, Read read)
{
    std::vector<T> out;
    const int n = countOf(data, len, T::kSize);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(read(bytesAt(data, i * T::kSize)));
    return out;
}

// Reads from single bytes, so the offset need not be a multiple of 4, as with the post at 41.
std::int32_t i32At(const unsigned char* p, int offset)
{
    WireReader r(p + offset, 4);
    return r.i32();
}

FamilyMember memberAt(const unsigned char* p)
{
    FamilyMember m;
    m.playerId = i32At(p, 0);
    m.name = gbkField(p + 4, 32);
    m.level = i32At(p, 36);
    // One byte, and only the value 1 means offline. The post follows directly at 41 and ends the
    // record at 45.
    m.offline = p[40] == 1;
    m.post = i32At(p, 41);
    return m;
}

} // namespace

// Shifting writes the low byte first on any host: familyId 300 becomes 2C 01 00 00 in hex. Bytes 8
// to 11 stay zero.
std::string FamilyRequest::bytes() const
{
    std::string out(kSize, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((static_cast<std::uint32_t>(familyId) >> (8 * i)) & 0xFF);
        out[4 + i] = static_cast<char>((static_cast<std::uint32_t>(playerId) >> (8 * i)) & 0xFF);
    }
    out[12] = static_cast<char>(flag);
    return out;
}

// A zero byte never occurs inside a GBK character, so stopping at the first one cannot split a
// character.
std::string gbkField(const unsigned char* field, std::size_t size)
{
    const void* end = std::memchr(field, 0, size);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::string gbkFieldBytes(const std::wstring& text, std::size_t size)
{
    std::string out(size, '\0');
    // Without this return, size - 1 would wrap around to a huge limit.
    if (size == 0)
        return out;
    const std::string gbk = wideToGbk(text);
    // For size 32 the limit is 31 bytes: sixteen two-byte characters are cut to fifteen, 30 bytes,
    // and two zeros follow.
    const std::size_t n = gbkCutLength(gbk.data(), gbk.size(), size - 1);
    std::memcpy(&out[0], gbk.data(), n);
    return out;
}

// On false, out keeps its old content. A longer payload is accepted and its extra bytes ignored.
bool readInfo(const void* data, int len, FamilyInfo& out)
{
    if (!data || len < FamilyInfo::kSize)
        return false;
    const unsigned char* p = bytesAt(data, 0);
    out.id = i32At(p, 0);
    out.name = gbkField(p + 4, 32);
    out.memberCount = i32At(p, 36);
    out.memberMax = i32At(p, 40);
    out.leaderId = i32At(p, 44);
    out.notice = gbkField(p + 48, 128);
    out.territory = i32At(p, 176);
    return true;
}

std::vector<FamilyListEntry> readFamilies(const void* data, int len)
{
    auto out = readList<FamilyListEntry>(data, len, [](const unsigned char* p) {
        FamilyListEntry e;
        e.id = i32At(p, 0);
        e.name = gbkField(p + 4, 32);
        e.memberCount = i32At(p, 36);
        e.memberMax = i32At(p, 40);
        e.notice = gbkField(p + 44, 128);
        return e;
    });
    // Only the first record is tested; an id of -1 there empties the whole list.
    if (!out.empty() && out.front().id == -1)
        out.clear();
    return out;
}

std::vector<FamilyMember> readMembers(const void* data, int len)
{
    auto out = readList<FamilyMember>(data, len, memberAt);
    if (!out.empty() && out.front().playerId == -1)
        out.clear();
    return out;
}

std::vector<FamilyMerit> readMerits(const void* data, int len)
{
    return readList<FamilyMerit>(data, len, [](const unsigned char* p) {
        FamilyMerit m;
        m.playerId = i32At(p, 0);
        m.name = gbkField(p + 4, 32);
        // The payload has current before week, while the ranking page shows the week first.
        m.current = i32At(p, 36);
        m.week = i32At(p, 40);
        m.total = i32At(p, 44);
        return m;
    });
}

std::vector<FamilyGoods> readGoods(const void* data, int len)
{
    return readList<FamilyGoods>(data, len, [](const unsigned char* p) {
        // The values fill the struct in the order its fields are declared, so reordering
        // FamilyGoods would mix them up.
        return FamilyGoods{i32At(p, 0), i32At(p, 4), i32At(p, 8), i32At(p, 12)};
    });
}

std::vector<ExpandItem> readExpandItems(const void* data, int len)
{
    return readList<ExpandItem>(data, len, [](const unsigned char* p) { return ExpandItem{i32At(p, 0), i32At(p, 4)}; });
}

std::vector<FamilyTaskData> readTasks(const void* data, int len)
{
    return readList<FamilyTaskData>(data, len, [](const unsigned char* p) {
        FamilyTaskData t;
        t.taskId = i32At(p, 0);
        t.itemId = i32At(p, 4);
        t.count = i32At(p, 8);
        // The offsets are not continuous: bytes 12 to 15 and 20 to 23 are not read.
        t.reward = i32At(p, 16);
        t.refreshCost = i32At(p, 24);
        t.doneToday = i32At(p, 28);
        t.perDay = i32At(p, 32);
        return t;
    });
}

std::vector<DonationState> readDonations(const void* data, int len)
{
    return readList<DonationState>(data, len, [](const unsigned char* p) {
        // Only the lowest bit of byte 16 counts: 3 means open, 2 does not. Bytes 4 to 15 are not
        // read.
        return DonationState{i32At(p, 0), (p[16] & 1) != 0};
    });
}

std::vector<std::string> readEvents(const void* data, int len)
{
    std::vector<std::string> out;
    const int n = countOf(data, len, 128);
    for (int i = 0; i < n; ++i)
        out.push_back(gbkField(bytesAt(data, i * 128), 128));
    return out;
}

void sortFamilies(std::vector<FamilyListEntry>& families)
{
    std::stable_sort(families.begin(), families.end(), [](const FamilyListEntry& a, const FamilyListEntry& b) {
        if (a.memberMax != b.memberMax)
            return a.memberMax > b.memberMax;
        return a.id < b.id;
    });
}

// Members equal in post, presence and level keep the order they arrived in, because the sort is
// stable.
void sortMembers(std::vector<FamilyMember>& members)
{
    std::stable_sort(members.begin(), members.end(), [](const FamilyMember& a, const FamilyMember& b) {
        if (a.post != b.post)
            return a.post < b.post;
        if (a.offline != b.offline)
            return !a.offline;
        return a.level > b.level;
    });
}

bool mayManage(int mine, int me, const FamilyMember& member)
{
    if (member.post == Leader || member.playerId == me)
        return false;
    // Temporaries and visitors manage nobody, whatever the member's post.
    if (mine >= Temporary || !(mine < member.post))
        return false;
    // A member (2) passes the test above against a temporary (3), since 2 < 3, and is refused
    // here; against a visitor (4) the result is true.
    return !(member.post == Temporary && mine == Member);
}

} // namespace family
