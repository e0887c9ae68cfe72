// The user's options, "user_option.xml" in the writable directory, live in one
// SaveOption for the whole program, published as svc::UserOption. Every module
// reads and changes that instance and saves through it (the file is replaced
// atomically), so no module writes an older copy over another module's change.
#pragma once

#include <vector>

class I_SaveOption;

namespace useroptions {

// Keys whose values have a range the game can be played with.
constexpr const wchar_t* kMusicVolume = L"set.背景声音";
constexpr const wchar_t* kSoundVolume = L"set.游戏声音";
constexpr const wchar_t* kVisibility = L"set.visibility";
constexpr const wchar_t* kViewSpeed = L"set.视角速度";
constexpr int kVisibilityMin = 3, kVisibilityMax = 11;

struct Range {
    const wchar_t* key;
    int minimum, maximum; // maximum below minimum: no range known
};

// The ranged keys (the turning speed's from the resources' "config/option.xml").
// A loaded file whose value lies outside, or lacks a key of the shipped
// "config/user_option.xml", takes the shipped value.
std::vector<Range> ranges();

// The published store. When nothing is published yet (a module used on its
// own), or the store was opened for another writable directory, opens it.
// Null without a plug context.
I_SaveOption* get();

// Creates a store, loads the file of the current writable directory and
// publishes it, freeing the one opened before. Start-up calls it once, before
// any module reads an option.
I_SaveOption* open();

// Unpublishes and frees the store (the end of the program, after the modules).
void close();

// Whether the store's load read the file (false when it is missing, damaged
// or unreadable: the store then starts empty).
bool loaded();

} // namespace useroptions
