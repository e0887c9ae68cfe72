// The friend and team records as the game server sends them (little-endian,
// packed) and the orders and texts the contacts and team screens need. Every
// reader takes the payload's length into account: a list has as many records
// as fit, a fixed record that does not fit is not read, and names are read
// within their field, never past it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contacts {

// One friend (49 bytes; the integers are unaligned).
struct FriendInfo {
    bool online = false;
    std::int32_t playerId = 0;
    std::int32_t sex = 0; // 2 female, anything else male
    std::int32_t level = 0;
    std::int32_t place = 0;
    std::string name; // GBK, without the terminator
    static constexpr int kSize = 49;
};

// One friend request (36 bytes).
struct FriendApply {
    std::int32_t playerId = 0;
    std::string name; // GBK
    static constexpr int kSize = 36;
};

// One member slot of a team (36 bytes); playerId -1 is an empty slot.
struct TeamMember {
    std::int32_t playerId = -1;
    std::string name; // GBK
};

// One team (192 bytes): the leader's id, two unread fields, five slots.
struct TeamData {
    std::int32_t leaderId = 0;
    TeamMember members[5];
    static constexpr int kSize = 192;
    static constexpr int kSlots = 5;
    int memberCount() const;
    // The slot holding the leader; null when none does.
    const TeamMember* leader() const;
};

std::vector<FriendInfo> readFriends(const void* data, int len);
std::vector<FriendApply> readApplies(const void* data, int len);
std::vector<TeamData> readTeams(const void* data, int len);
// One whole team; false (nothing read) when len is shorter than a record.
bool readTeam(const void* data, int len, TeamData& out);

// Teams with room first, most members first; full teams last. Stable.
void sortTeams(std::vector<TeamData>& teams);

// The text of a friend's whereabouts; empty for place 4.
std::wstring placeText(int place);

// The localisation key of a result code of "好友操作状态机"; null outside 0 to 10.
const wchar_t* friendResultKey(int code);

// A typed player id: digits only (surrounding blanks allowed), a positive
// int32. 0 for anything else ("12ab", "-3", "0", "", too large).
std::int32_t parsePlayerId(const std::wstring& text);

} // namespace contacts
