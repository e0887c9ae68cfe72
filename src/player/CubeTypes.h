// Cube kinds the player's own movement rules look at.
#pragma once

namespace cubetype {
constexpr int Empty = 0;
constexpr int Water = 8;
constexpr int Ladder = 1006;
} // namespace cubetype
