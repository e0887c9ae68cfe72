/*
 * Decodes the server's packed friend, request and team records into plain structures, orders teams
 * for display and turns codes and typed ids into values for the screens. The list readers take the
 * number of whole records from count() and then read each one at fixed offsets through i32At() and
 * the family text reader. Each reader copies what it needs, so the payload may go once the call
 * returns.
 */
#include "social/ContactRecords.h"

#include "social/FamilyRecords.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace contacts {

namespace {

const unsigned char* bytes(const void* data) { return static_cast<const unsigned char*>(data); }

std::int32_t i32At(const unsigned char* p)
{
    // Built byte by byte because the fields may be unaligned; unsigned shifts keep the top byte
    // from overflowing a signed value.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Null data and a length of zero or less count as no records. A partial record at the end is
// dropped: 100 bytes of 49-byte records give 2.
std::size_t count(const void* data, int len, int size) { return data && len > 0 ? std::size_t(len / size) : 0; }

TeamData teamAt(const unsigned char* p)
{
    // Reads 192 bytes without a check, so callers must have made sure of them. The slots begin at
    // 12, after the leader's id and 8 bytes left unread, and end at 12 + 5 * 36 = 192.
    TeamData t;
    t.leaderId = i32At(p);
    for (int s = 0; s < TeamData::kSlots; ++s) {
        const unsigned char* slot = p + 12 + 36 * s;
        t.members[s].playerId = i32At(slot);
        t.members[s].name = family::gbkField(slot + 4, 32);
    }
    return t;
}

} // namespace

int TeamData::memberCount() const
{
    return int(std::count_if(std::begin(members), std::end(members),
                             [](const TeamMember& m) { return m.playerId != -1; }));
}

const TeamMember* TeamData::leader() const
{
    for (const TeamMember& m : members)
        if (m.playerId != -1 && m.playerId == leaderId)
            return &m;
    return nullptr;
}

std::vector<FriendInfo> readFriends(const void* data, int len)
{
    std::vector<FriendInfo> out;
    const std::size_t n = count(data, len, FriendInfo::kSize);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* p = bytes(data) + i * FriendInfo::kSize;
        FriendInfo f;
        f.online = p[0] != 0;
        f.playerId = i32At(p + 1);
        f.sex = i32At(p + 5);
        f.level = i32At(p + 9);
        f.place = i32At(p + 13);
        // The flag byte and four integers take 17 bytes, and the 32-byte name ends the record at
        // 49.
        f.name = family::gbkField(p + 17, 32);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<FriendApply> readApplies(const void* data, int len)
{
    std::vector<FriendApply> out;
    const std::size_t n = count(data, len, FriendApply::kSize);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* p = bytes(data) + i * FriendApply::kSize;
        out.push_back({i32At(p), family::gbkField(p + 4, 32)});
    }
    return out;
}

std::vector<TeamData> readTeams(const void* data, int len)
{
    std::vector<TeamData> out;
    const std::size_t n = count(data, len, TeamData::kSize);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(teamAt(bytes(data) + i * TeamData::kSize));
    return out;
}

bool readTeam(const void* data, int len, TeamData& out)
{
    // On false, out keeps what it held; bytes beyond the first record are ignored.
    if (!data || len < TeamData::kSize)
        return false;
    out = teamAt(bytes(data));
    return true;
}

void sortTeams(std::vector<TeamData>& teams)
{
    std::stable_sort(teams.begin(), teams.end(), [](const TeamData& a, const TeamData& b) {
        const int na = a.memberCount(), nb = b.memberCount();
        const bool fullA = na >= TeamData::kSlots, fullB = nb >= TeamData::kSlots;
        // Member counts of 5, 2, 4, 5 become 4, 2, 5, 5. Two full teams compare as equal, so they
        // keep their order of arrival.
        if (fullA != fullB)
            return fullB;
        return !fullA && na > nb;
    });
}

std::wstring placeText(int place)
{
    switch (place) {
    case 0: return L"世界";
    case 1: return L"家园";
    case 2: return L"副本";
    case 3: return L"家族";
    case 4: return L"";
    default: return L"未知";
    }
}

const wchar_t* friendResultKey(int code)
{
    static const wchar_t* const keys[] = {
        L"set.好友满了",         L"set.希望添加你为好友的人好友满了", L"set.该玩家没有申请成为你的好友",
        L"set.没有这个玩家数据", L"set.保存好友出现异常",           L"set.添加好友成功",
        L"set.被添加的玩家已经是你的好友了", L"set.删除好友成功",   L"set.删除好友失败",
        L"set.对方不在线",       L"set.已经成功将申请发送给对方",
    };
    // The bound must follow the table of 11 keys; the result is a key to look up, not text to
    // show.
    return code >= 0 && code <= 10 ? keys[code] : nullptr;
}

std::int32_t parsePlayerId(const std::wstring& text)
{
    std::size_t b = text.find_first_not_of(L" \t");
    if (b == std::wstring::npos)
        return 0;
    const std::size_t e = text.find_last_not_of(L" \t");
    long long v = 0;
    for (std::size_t i = b; i <= e; ++i) {
        const wchar_t c = text[i];
        // Blanks inside the number end up here too, so "12 34" gives 0.
        if (c < L'0' || c > L'9')
            return 0;
        v = v * 10 + (c - L'0');
        // Tested after each digit, so v cannot outgrow its type however long the text:
        // "2147483647" passes, "2147483648" gives 0.
        if (v > INT_MAX)
            return 0;
    }
    return static_cast<std::int32_t>(v);
}

} // namespace contacts
