// The world's small rules, kept apart from the module so that each can be
// checked on its own: day light from the server clock, the chunk light of a
// day-light level, fall damage, the role name's GBK field, the purchase link.
#pragma once

#include <string>

namespace worldrules {

// The day-light level (0 to 100) of the server clock's hour text value t
// (0 to 72, three ticks an hour): a sine over the day, clipped to 0..100.
int serverTimeLevel(int t);

// The same curve for a simulated hour h (the developer clock).
int dayLevelAtHour(double h);

// The chunks' darkness (0 bright to 80) for a day-light level (6 to 100).
int chunkDarkness(int level);

// The HP a fall of `fall` engine units costs, given the current HP and the
// maximum HP of the player's level; 0 costs nothing.
int fallDamage(int fall, int currentHp, int maxHp);

// The role name as the 72-byte GBK field of the player's record: cut at a
// character boundary to at most 71 bytes and NUL-terminated.
void roleNameField(const std::wstring& name, char (&field)[72]);

// A link the "buy" command may hand on: an https link to a named host, with
// no blanks or control characters anywhere.
bool isHttpsLink(const std::wstring& link);

// A whole decimal number, optionally signed, and nothing else.
bool readInt(const wchar_t* text, int& out);

} // namespace worldrules
