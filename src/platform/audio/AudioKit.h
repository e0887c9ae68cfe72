// Our small audio kit: one mixing system with a fixed set of channels, sounds
// decoded whole from files, and channels with volume, loop mode and priority.
// It sits on OpenAL Soft (libsndfile decodes). Every call answers a Result;
// a failed call leaves its out value unchanged. Use from one thread.
//
// With no sound device the system still initialises, into a silent output:
// sounds load and "play" (they never advance), nothing is heard, nothing fails,
// and nothing is printed (OpenAL's log stays off unless ALSOFT_LOGLEVEL is set).
// Tests pick the loopback output and pull the mix with renderLoopback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

enum Result : int {
    OK = 0,
    ERR_INVALID_PARAM,       // null out pointer, value out of range
    ERR_INVALID_HANDLE,      // an empty channel, or one whose voice went to a newer sound
    ERR_UNINITIALIZED,       // the system was not (successfully) initialised
    ERR_INITIALIZED,         // init called twice
    ERR_FILE_NOT_FOUND,      // the file cannot be opened
    ERR_FILE_BAD,            // not a decodable sound, too many channels, or too long
    ERR_OUTPUT,              // the output backend failed
    ERR_CHANNEL_UNAVAILABLE, // every channel is busy with a more important sound
    ERR_UNSUPPORTED,         // e.g. renderLoopback on a device output
};

const char* resultText(Result r);

// Mode bits for channels.
enum : unsigned {
    MODE_DEFAULT = 0,
    MODE_LOOP_OFF = 0x1,
    MODE_LOOP_NORMAL = 0x2,
    // Never resume a dropped channel part-way through. Channels here are never
    // suspended (a dropped voice simply stops), so this always holds; it is kept
    // so callers can state it.
    MODE_PLAY_FROM_START = 0x80000000u,
};

// Channel priorities: 0 most important, 256 least; new channels get 128.
constexpr int kPriorityMost = 0;
constexpr int kPriorityDefault = 128;
constexpr int kPriorityLeast = 256;

// Volumes are gains: 1 plays the file as it is, 0 (or less) is silence; above 4
// is capped.
constexpr float kMaxVolume = 4.0f;

// Where new systems send their mix.
enum class Output {
    Device,   // the default sound device; silent when there is none
    Loopback, // nothing is played; the owner pulls the mix with renderLoopback
};
void setDefaultOutput(Output out); // process-wide; Device at start
Output defaultOutput();

// OpenAL devices (the sound card's or a loopback) open in this process: each
// system holds one from init until it is destroyed.
int openDeviceCount();

constexpr int kLoopbackRate = 44100; // stereo, 16-bit, interleaved L R

class System;
struct SystemState;

// A decoded sound, owned by its system until released.
class Sound {
public:
    // Stops any channel playing it and frees it. The pointer is dead afterwards.
    Result release();

    int frames() const { return frames_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    friend class System;
    friend struct SystemState;
    Sound() = default;
    std::weak_ptr<SystemState> state_;
    unsigned buffer_ = 0;
    int frames_ = 0;
    int rate_ = 0;
    int channels_ = 0;
};

// A handle to one play of a sound on one channel. A copy is cheap; a handle
// whose channel was taken by a newer play (or whose system is gone) answers
// ERR_INVALID_HANDLE.
class Channel {
public:
    Channel() = default;
    bool empty() const { return index_ < 0; }
    Result setVolume(float volume);
    Result setMode(unsigned mode);
    Result setPriority(int priority);
    Result isPlaying(bool* playing) const;

private:
    friend class System;
    std::weak_ptr<SystemState> state_;
    int index_ = -1;
    std::uint32_t generation_ = 0;
};

class System {
public:
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Opens the output and makes maxChannels channels (1..256). flags: none yet, pass 0.
    Result init(int maxChannels, unsigned flags);
    // Once a frame; cheap.
    Result update();
    // Decodes a whole file (UTF-8 path; WAV, OGG/Vorbis, FLAC; mono or stereo).
    Result createSound(const char* path, unsigned mode, Sound** out);
    // Starts a sound from its beginning on a free channel (or on the least
    // important busy one that is not more important than a new channel).
    Result playSound(Sound* sound, Channel* out);

    // Loopback output only: mixes the next `frames` stereo frames into out
    // (2 * frames int16 values); the playing channels advance by that much.
    Result renderLoopback(std::int16_t* out, int frames);
    // True when no device could be opened and the mix goes nowhere.
    bool isSilent() const;
    int channelCount() const;

private:
    friend Result createSystem(std::shared_ptr<System>* out);
    System();
    std::shared_ptr<SystemState> state_;
};

// Makes a new, uninitialised system.
Result createSystem(std::shared_ptr<System>* out);

} // namespace audio
