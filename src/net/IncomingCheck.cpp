/*
 * Decides whether a received payload may go on to the handlers. checkIncoming first compares the
 * length with the fixed minimum of the message, then checks that a counted message holds all its
 * records, or ends the text fields of three messages in place. Because the minimum is tested
 * first, the later steps can use fixed offsets without testing them again. Nothing is kept between
 * calls.
 */
#include "net/IncomingCheck.h"

#include "net/GbkCut.h"
#include "net/WireReader.h"

#include <cstring>

namespace {

// A count at offset 0 followed by `count` records of `size` bytes.
bool countFits(const char* p, int len, int size)
{
    WireReader r(p, len);
    // The count is widened to 64 bits so that n * size cannot overflow for a huge count. With size
    // 32, a count of 2 needs 4 + 64 = 68 bytes; bytes after the last record are accepted.
    const std::int64_t n = r.i32();
    return !r.bad() && n >= 0 && 4 + n * size <= len;
}

// Fixed minimum sizes of the catalogue, 0 where the message has its own rule
// or no size (the named message checks its own lengths).
int minimumSize(ServerMsg id)
{
    switch (id) {
    case ServerMsg::LoginReply:
    case ServerMsg::ReconnectReply:
    case ServerMsg::PlayerLeave:
    case ServerMsg::PlayerOffline:
    case ServerMsg::PlayerHurt:
    case ServerMsg::CreatureLeave:
    case ServerMsg::GiftCodeResult:
    case ServerMsg::ResultCode:
    case ServerMsg::ExperienceGained:
    case ServerMsg::OnlineRewardGranted:
        return 4;
    case ServerMsg::ChunkData:
        return 1;
    case ServerMsg::NoChunk:
        return 6;
    case ServerMsg::SetPlayerPos:
    case ServerMsg::CreatureEnter:
        return 20;
    case ServerMsg::CubePlaced:
        return 23;
    case ServerMsg::CubeRemoved:
    case ServerMsg::LeapToPos:
    case ServerMsg::HeldItemChanged:
    case ServerMsg::CreatureDied:
        return 12;
    case ServerMsg::FurnaceFire:
    case ServerMsg::AvatarState:
        return 16;
    case ServerMsg::CubeChanged:
        return 21;
    case ServerMsg::ArrowShot:
        return 44;
    case ServerMsg::ItemRecord:
        return 20;
    case ServerMsg::CopyMapCreated:
    case ServerMsg::VisitorLog:
        return 84;
    case ServerMsg::ChatLine:
        return 89; // header and at least the text's NUL
    case ServerMsg::DroppedItem:
        return 28;
    case ServerMsg::ContainerState:
        return 32;
    case ServerMsg::MapEntry:
        return 140;
    case ServerMsg::SignText:
        return 20;
    case ServerMsg::PlayerDied:
        return 8;
    case ServerMsg::UnreadRecords:
        return 52;
    case ServerMsg::LocalPlayerPos:
        return 20;
    case ServerMsg::PlayerEnter:
        return 92;
    case ServerMsg::PlayerMoves:
    case ServerMsg::CubesPlaced:
    case ServerMsg::ItemRecords:
    case ServerMsg::CreatureMoves:
    case ServerMsg::ProtectedLots:
    case ServerMsg::DroppedItems:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void terminateGbkField(char* field, int size)
{
    // The size test comes first because a negative size would become a huge std::size_t in memchr.
    // A field that already holds a NUL is left untouched.
    if (size <= 0 || std::memchr(field, 0, std::size_t(size)))
        return;
    field[gbkCutLength(field, std::size_t(size), std::size_t(size - 1))] = '\0';
}

bool checkIncoming(ServerMsg id, char* p, int len)
{
    if (len < minimumSize(id))
        return false;
    switch (id) {
    case ServerMsg::PlayerMoves:
        return countFits(p, len, 32);
    case ServerMsg::CubesPlaced:
        return countFits(p, len, 23);
    case ServerMsg::CreatureMoves:
        return countFits(p, len, 44);
    case ServerMsg::ProtectedLots:
        return countFits(p, len, 28);
    case ServerMsg::ItemRecords:
    case ServerMsg::DroppedItems: {
        // n < 1 is a valid empty batch; a positive count must fit.
        WireReader r(p, len);
        const std::int32_t n = r.i32();
        return n < 1 || countFits(p, len, id == ServerMsg::ItemRecords ? 20 : 28);
    }
    case ServerMsg::SignText: {
        WireReader r(p, len);
        r.skip(16);
        // The text length stands at offset 16 and the text starts at 20, so a length of 5 needs at
        // least 25 bytes.
        const std::int64_t n = r.i32();
        return n >= 0 && 20 + n <= len;
    }
    case ServerMsg::PlayerEnter:
        terminateGbkField(p + 4, 32);
        return true;
    case ServerMsg::VisitorLog:
        terminateGbkField(p + 4, 76);
        return true;
    case ServerMsg::ChatLine:
        terminateGbkField(p + 16, 64);
        // The text runs from offset 88 to the end of the payload. The minimum of 89 makes this
        // size at least 1, so there is room for the NUL.
        terminateGbkField(p + 88, len - 88);
        return true;
    default:
        return true;
    }
}
