// The family records as the game server sends them (little-endian, packed),
// the 13-byte request most family messages carry, their orders and the GBK
// text fields they hold. Every reader takes the payload's length into
// account: a list has as many records as fit, a fixed record that does not
// fit is not read, and names are read within their field, never past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace family {

// A family member's post, most powerful first.
enum FamilyPost : int { Leader = 0, Elder = 1, Member = 2, Temporary = 3, Visitor = 4 };

// The player's own family (180 bytes).
struct FamilyInfo {
    std::int32_t id = 0; // 0 or less: no family
    std::string name;    // GBK, without the terminator
    std::int32_t memberCount = 0;
    std::int32_t memberMax = 0;
    std::int32_t leaderId = 0;
    std::string notice; // GBK
    std::int32_t territory = 0;
    static constexpr int kSize = 180;
};

// One family of the list of all families (172 bytes).
struct FamilyListEntry {
    std::int32_t id = 0;
    std::string name;
    std::int32_t memberCount = 0;
    std::int32_t memberMax = 0;
    std::string notice;
    static constexpr int kSize = 172;
};

// One member or applicant (45 bytes).
struct FamilyMember {
    std::int32_t playerId = 0;
    std::string name;
    std::int32_t level = 0;
    bool offline = false;
    std::int32_t post = Visitor;
    static constexpr int kSize = 45;
};

// One member's contributions (48 bytes).
struct FamilyMerit {
    std::int32_t playerId = 0;
    std::string name;
    std::int32_t current = 0, week = 0, total = 0;
    static constexpr int kSize = 48;
};

// One goods of the family store (16 bytes).
struct FamilyGoods {
    std::int32_t itemId = 0, goodsId = 0, count = 0, price = 0;
    static constexpr int kSize = 16;
};

// A material the territory expansion needs (8 bytes).
struct ExpandItem {
    std::int32_t itemId = 0, count = 0;
    static constexpr int kSize = 8;
};

// The family task (36 bytes).
struct FamilyTaskData {
    std::int32_t taskId = 0, itemId = 0, count = 0, reward = 0, refreshCost = 0, doneToday = 0, perDay = 0;
    static constexpr int kSize = 36;
};

// The state of one kind of donation (17 bytes).
struct DonationState {
    std::int32_t donationId = 0;
    bool open = false;
    static constexpr int kSize = 17;
};

// The localisation key of a post's name; null for a post outside 0 to 4.
inline const wchar_t* postKey(int post)
{
    static const wchar_t* const keys[] = {L"set.族长", L"set.长老", L"set.族员", L"set.临时", L"set.游客"};
    return post >= 0 && post < 5 ? keys[post] : nullptr;
}

// The 13-byte payload of the family requests: familyId, playerId, an unused
// int32 and a flag; every field a request does not name stays zero.
struct FamilyRequest {
    std::int32_t familyId = 0;
    std::int32_t playerId = 0;
    std::uint8_t flag = 0;
    static constexpr int kSize = 13;
    std::string bytes() const;
};

// The text of a GBK field of `size` bytes: up to its first zero byte, or the
// whole field when it holds none.
std::string gbkField(const unsigned char* field, std::size_t size);

// `text` as a zero-filled GBK field of `size` bytes, cut on a character
// boundary so that at least one zero byte ends it.
std::string gbkFieldBytes(const std::wstring& text, std::size_t size);

// Readers. A fixed record: false (nothing read) when len is shorter than it.
bool readInfo(const void* data, int len, FamilyInfo& out);
// Lists: n = len / record size records, trailing bytes ignored. The lists
// whose first id -1 means "none" come back empty then.
std::vector<FamilyListEntry> readFamilies(const void* data, int len);
std::vector<FamilyMember> readMembers(const void* data, int len);
std::vector<FamilyMerit> readMerits(const void* data, int len);
std::vector<FamilyGoods> readGoods(const void* data, int len);
std::vector<ExpandItem> readExpandItems(const void* data, int len);
std::vector<FamilyTaskData> readTasks(const void* data, int len);
std::vector<DonationState> readDonations(const void* data, int len);
// 128-byte GBK texts, each read within its field.
std::vector<std::string> readEvents(const void* data, int len);

// Orders the screen keeps its lists in.
// Families: larger memberMax first, then smaller id.
void sortFamilies(std::vector<FamilyListEntry>& families);
// Members: smaller post first, then online before offline, then higher level.
void sortMembers(std::vector<FamilyMember>& members);

// Whether a player of post `mine` (and id `me`) gets action buttons on a
// member's row: never on a leader or on oneself, only on a lower post, a
// member (2) not on a temporary (3), and a temporary or a visitor on nobody.
bool mayManage(int mine, int me, const FamilyMember& member);

} // namespace family
