/*
 * Plays sounds through OpenAL, either on the sound device or on a loopback device whose mix the
 * program pulls itself. After init, createSound decodes a file into an OpenAL buffer and playSound
 * starts it on one of a fixed set of sources. Device, context, sources and sounds sit in one
 * SystemState, which sounds and channels reach by locking state_, so a channel that outlives its
 * system gets an error instead of touching freed objects. A channel names its slot by index and
 * generation, and goes stale once the slot is used for another start.
 */
#include "platform/audio/AudioKit.h"
#include "platform/audio/SoundDecoder.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace audio {

namespace {

// Read by System::init, so a change reaches only the systems initialised after it.
std::atomic<Output> g_defaultOutput{Output::Device};

// Extension functions looked up at run time; ok() must hold before one of them is called.
struct LoopbackApi {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    bool ok() const { return open && supported && render; }
};

// The lookups pass a null device because no device exists yet: the function that opens one is
// itself among them. Without the extension the pointers stay null and ok() is false.
LoopbackApi loopbackApi()
{
    LoopbackApi api;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return api;
    api.open =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    api.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    api.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return api;
}

// A missing sound device is no error here (the silent output takes over), but
// OpenAL Soft reports it on the terminal. Its log is off unless the user set a
// level; it reads the setting once, at its first call.
void quietOpenAlLog()
{
    static std::once_flag once;
    std::call_once(once, [] { ::setenv("ALSOFT_LOGLEVEL", "0", 0); });
}

// OpenAL Soft loads ALSA at run time, and ALSA prints every step of a failed
// open (no card) on the terminal. While we open the device its reports go
// nowhere; afterwards ALSA reports as usual. Without ALSA there is nothing to do.
class AlsaReportsMuted {
public:
    AlsaReportsMuted()
    {
        // The dynamic loader hands out one shared copy of a library per process, so the handler
        // set here also applies to the ALSA that OpenAL Soft loads.
        lib_ = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (lib_)
            setHandler_ = reinterpret_cast<SetHandler>(::dlsym(lib_, "snd_lib_error_set_handler"));
        if (setHandler_)
            setHandler_(&ignore);
    }
    // The handler is reset before dlclose, as the function pointer came from that library and may
    // not be called once it is unloaded.
    ~AlsaReportsMuted()
    {
        if (setHandler_)
            setHandler_(nullptr); // ALSA's own reporter again
        if (lib_)
            ::dlclose(lib_);
    }
    // A copy would reset the handler and close the library a second time.
    AlsaReportsMuted(const AlsaReportsMuted&) = delete;
    AlsaReportsMuted& operator=(const AlsaReportsMuted&) = delete;

private:
    // snd_lib_error_handler_t and snd_lib_error_set_handler, from <alsa/error.h>.
    using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}

    void* lib_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

// Counts open devices across the systems of the process: raised right after a successful open,
// lowered in shutdown when the device is closed.
std::atomic<int> g_openDevices{0};

} // namespace

int openDeviceCount() { return g_openDevices.load(); }

void setDefaultOutput(Output out) { g_defaultOutput = out; }
Output defaultOutput() { return g_defaultOutput; }

// Returns string literals, so the caller frees nothing. A value outside the listed codes leaves
// the switch and gives "unknown result".
const char* resultText(Result r)
{
    switch (r) {
    case OK:
        return "ok";
    case ERR_INVALID_PARAM:
        return "invalid parameter";
    case ERR_INVALID_HANDLE:
        return "invalid or stolen channel";
    case ERR_UNINITIALIZED:
        return "system not initialised";
    case ERR_INITIALIZED:
        return "system already initialised";
    case ERR_FILE_NOT_FOUND:
        return "file not found";
    case ERR_FILE_BAD:
        return "unreadable sound file";
    case ERR_OUTPUT:
        return "output failed";
    case ERR_CHANNEL_UNAVAILABLE:
        return "no channel available";
    case ERR_UNSUPPORTED:
        return "not supported by this output";
    }
    return "unknown result";
}

// One OpenAL source and what it was last started with. playSound raises the generation at each
// start: a handle made with generation 1 gets ERR_INVALID_HANDLE after the slot is started again
// and holds 2.
struct ChannelSlot {
    ALuint source = 0;
    std::uint32_t generation = 0;
    int priority = kPriorityDefault;
    unsigned mode = MODE_DEFAULT;
    std::uint64_t startedSeq = 0; // order of starts, to drop the oldest among equals
    const Sound* sound = nullptr;
};

// Owns the OpenAL objects of one system. There is no destructor to release them, so shutdown has
// to run before the state goes away.
struct SystemState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false; // the mix is pulled by renderLoopback
    bool silent = false;   // no device: a loopback nobody pulls
    LoopbackApi api;
    std::vector<ChannelSlot> slots;
    std::vector<std::unique_ptr<Sound>> sounds;
    std::uint64_t seq = 0;

    bool ready() const { return context != nullptr; }

    // Several systems may live in one process (tests); AL calls go to the
    // current context, so make ours current first.
    void bind() const
    {
        if (context && alcGetCurrentContext() != context)
            alcMakeContextCurrent(context);
    }

    // Needs our context to be current, so callers go through bind or slotFor first. The preset
    // AL_STOPPED makes a failed query count as not playing.
    bool slotPlaying(const ChannelSlot& s) const
    {
        ALint st = AL_STOPPED;
        alGetSourcei(s.source, AL_SOURCE_STATE, &st);
        return st == AL_PLAYING;
    }

    // Turns a channel's index and generation into its slot, or null if the handle is stale or the
    // system is not ready. It also makes the context current, so callers can make AL calls on the
    // result at once. A sound that has merely ended keeps its handle valid until the slot is
    // reused.
    ChannelSlot* slotFor(int index, std::uint32_t generation)
    {
        if (!ready() || index < 0 || size_t(index) >= slots.size())
            return nullptr;
        ChannelSlot& s = slots[index];
        if (s.generation != generation)
            return nullptr;
        bind();
        return &s;
    }

    // Stopping comes first because OpenAL refuses to change the buffer of a playing source.
    // Clearing the buffer then lets it be deleted, which OpenAL refuses while a source still holds
    // it.
    void detach(ChannelSlot& s)
    {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        s.sound = nullptr;
    }

    // Takes things down in dependency order: sources, the buffers they held, the context, then the
    // device. It copes with a half-finished init, since each part is released only if it exists,
    // and a second call finds nothing to do. The sounds are destroyed too, so pointers from
    // createSound must not be used afterwards.
    void shutdown()
    {
        if (context) {
            bind();
            for (auto& s : slots) {
                alSourceStop(s.source);
                alSourcei(s.source, AL_BUFFER, 0);
                alDeleteSources(1, &s.source);
            }
            for (auto& snd : sounds)
                alDeleteBuffers(1, &snd->buffer_);
            if (alcGetCurrentContext() == context)
                alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        slots.clear();
        sounds.clear();
        if (device) {
            alcCloseDevice(device);
            --g_openDevices;
        }
        context = nullptr;
        device = nullptr;
    }

    // A failure after the device is opened leaves it open and counted; init then calls shutdown,
    // which closes it.
    Result openLoopback()
    {
        api = loopbackApi();
        if (!api.ok())
            return ERR_OUTPUT;
        device = api.open(nullptr);
        if (!device)
            return ERR_OUTPUT;
        ++g_openDevices;
        // Mixed as float: 16-bit output would be dithered, and silence must
        // come out as zeros.
        if (!api.supported(device, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            return ERR_OUTPUT;
        // No HRTF: tests read the left and right channels as plain panning.
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          kLoopbackRate,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          0};
        context = alcCreateContext(device, attrs);
        return context ? OK : ERR_OUTPUT;
    }

    Result openDevice()
    {
        {
            // The inner block ends the muting as soon as the open returns, before the context is
            // created.
            AlsaReportsMuted muted;
            device = alcOpenDevice(nullptr);
        }
        if (!device)
            return ERR_OUTPUT;
        ++g_openDevices;
        context = alcCreateContext(device, nullptr);
        return context ? OK : ERR_OUTPUT;
    }
};

// Silences the slots that use this sound before deleting its buffer, as a buffer still attached to
// a source cannot be deleted. Erasing the owning pointer destroys this object, so no member may be
// touched after it; st is a local and stays valid. The affected channels keep valid handles and
// simply report not playing.
Result Sound::release()
{
    auto st = state_.lock();
    if (!st)
        return ERR_INVALID_HANDLE;
    st->bind();
    for (auto& s : st->slots)
        if (s.sound == this)
            st->detach(s);
    alDeleteBuffers(1, &buffer_);
    auto it = std::find_if(st->sounds.begin(), st->sounds.end(),
                           [this](const std::unique_ptr<Sound>& p) { return p.get() == this; });
    if (it != st->sounds.end())
        st->sounds.erase(it); // deletes this
    return OK;
}

Result Channel::setVolume(float volume)
{
    auto st = state_.lock();
    ChannelSlot* s = st ? st->slotFor(index_, generation_) : nullptr;
    if (!s)
        return ERR_INVALID_HANDLE;
    // NaN is refused by hand because std::clamp would let it through: its comparisons with NaN are
    // false. Other values are pulled into range, so -1 becomes 0.
    if (std::isnan(volume))
        return ERR_INVALID_PARAM;
    alSourcef(s->source, AL_GAIN, std::clamp(volume, 0.0f, kMaxVolume));
    return OK;
}

Result Channel::setMode(unsigned mode)
{
    auto st = state_.lock();
    ChannelSlot* s = st ? st->slotFor(index_, generation_) : nullptr;
    if (!s)
        return ERR_INVALID_HANDLE;
    // Contradictory flags are refused before anything changes. With neither flag set, looping is
    // turned off.
    if ((mode & MODE_LOOP_OFF) && (mode & MODE_LOOP_NORMAL))
        return ERR_INVALID_PARAM;
    s->mode = mode;
    alSourcei(s->source, AL_LOOPING, (mode & MODE_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
    return OK;
}

// A lower number means a more important channel. The value matters only when playSound looks for a
// busy slot to take over, and the next start in the slot resets it to the default.
Result Channel::setPriority(int priority)
{
    auto st = state_.lock();
    ChannelSlot* s = st ? st->slotFor(index_, generation_) : nullptr;
    if (!s)
        return ERR_INVALID_HANDLE;
    if (priority < kPriorityMost || priority > kPriorityLeast)
        return ERR_INVALID_PARAM;
    s->priority = priority;
    return OK;
}

Result Channel::isPlaying(bool* playing) const
{
    if (!playing)
        return ERR_INVALID_PARAM;
    auto st = state_.lock();
    ChannelSlot* s = st ? st->slotFor(index_, generation_) : nullptr;
    if (!s)
        return ERR_INVALID_HANDLE;
    *playing = st->slotPlaying(*s);
    return OK;
}

System::System() : state_(std::make_shared<SystemState>()) {}

// Explicit, because handles hold the state only weakly and the state does not release its OpenAL
// objects by itself.
System::~System() { state_->shutdown(); }

Result createSystem(std::shared_ptr<System>* out)
{
    if (!out)
        return ERR_INVALID_PARAM;
    *out = std::shared_ptr<System>(new System());
    return OK;
}

Result System::init(int maxChannels, unsigned flags)
{
    (void)flags;
    SystemState& st = *state_;
    if (st.ready())
        return ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > 256)
        return ERR_INVALID_PARAM;
    // Has to precede the open calls below, the first OpenAL calls made here.
    quietOpenAlLog();

    Result r = ERR_OUTPUT;
    if (defaultOutput() == Output::Loopback) {
        r = st.openLoopback();
        // Set only when loopback was asked for. The silent fallback leaves it false, so
        // renderLoopback answers ERR_UNSUPPORTED there.
        st.loopback = r == OK;
    } else {
        r = st.openDevice();
        if (r != OK) {
            // No sound device: keep working into a mix nobody hears.
            st.shutdown();
            r = st.openLoopback();
            st.silent = r == OK;
        }
    }
    if (r != OK) {
        st.shutdown();
        return r;
    }

    st.bind();
    // Drops any older error, so that the checks in the loop see only failures of alGenSources.
    alGetError();
    for (int i = 0; i < maxChannels; ++i) {
        ChannelSlot slot;
        alGenSources(1, &slot.source);
        if (alGetError() != AL_NO_ERROR)
            break; // fewer voices than asked: still usable
        // Plain channels: no 3-D placement, no distance fade, gains above 1 allowed.
        alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(slot.source, AL_POSITION, 0.f, 0.f, 0.f);
        alSourcef(slot.source, AL_ROLLOFF_FACTOR, 0.f);
        alSourcef(slot.source, AL_MAX_GAIN, kMaxVolume);
        st.slots.push_back(slot);
    }
    // At least one voice is required; with none the system goes back to its uninitialised state.
    if (st.slots.empty()) {
        st.shutdown();
        return ERR_OUTPUT;
    }
    return OK;
}

Result System::update() { return state_->ready() ? OK : ERR_UNINITIALIZED; }

// Decodes first, so a bad file fails before any OpenAL object exists. The system keeps ownership
// of the sound; the caller gets a plain pointer, written only on success and valid until
// Sound::release or the end of the system.
Result System::createSound(const char* path, unsigned mode, Sound** out)
{
    SystemState& st = *state_;
    if (!out || !path)
        return ERR_INVALID_PARAM;
    if (!st.ready())
        return ERR_UNINITIALIZED;
    (void)mode; // sounds are always decoded whole
    DecodedSound pcm;
    Result r = decodeSoundFile(path, pcm);
    if (r != OK)
        return r;

    st.bind();
    alGetError();
    std::unique_ptr<Sound> snd(new Sound());
    alGenBuffers(1, &snd->buffer_);
    if (alGetError() != AL_NO_ERROR)
        return ERR_OUTPUT;
    // The decoder lets through one or two channels only, so two formats are enough. The size is in
    // bytes: 1000 stereo frames are 2000 samples, or 4000 bytes. OpenAL copies the data, so pcm
    // may go away afterwards.
    alBufferData(snd->buffer_, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.samples.data(),
                 ALsizei(pcm.samples.size() * sizeof(std::int16_t)), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        // The sound is not in the list yet, so shutdown would not delete this buffer.
        alDeleteBuffers(1, &snd->buffer_);
        return ERR_FILE_BAD;
    }
    snd->state_ = state_;
    snd->frames_ = pcm.frames();
    snd->rate_ = pcm.rate;
    snd->channels_ = pcm.channels;
    *out = snd.get();
    st.sounds.push_back(std::move(snd));
    return OK;
}

Result System::playSound(Sound* sound, Channel* out)
{
    SystemState& st = *state_;
    if (!sound || !out)
        return ERR_INVALID_PARAM;
    if (!st.ready())
        return ERR_UNINITIALIZED;
    // Refuses a sound from another system, whose buffer name means nothing in this context.
    if (sound->state_.lock() != state_)
        return ERR_INVALID_PARAM;
    st.bind();

    // A free channel, else the least important busy one (the oldest among
    // equals), as long as it is not more important than a new channel.
    int pick = -1;
    for (size_t i = 0; i < st.slots.size() && pick < 0; ++i)
        if (!st.slotPlaying(st.slots[i]))
            pick = int(i);
    if (pick < 0) {
        for (size_t i = 0; i < st.slots.size(); ++i) {
            const ChannelSlot& s = st.slots[i];
            // Channels more important than the default are never taken over; if all busy ones are,
            // the call fails with ERR_CHANNEL_UNAVAILABLE.
            if (s.priority < kPriorityDefault)
                continue;
            // With busy slots at default+10 (start 4), default+10 (start 2) and default (start 1),
            // the second is taken: the first two are less important than the third, and the second
            // started earlier.
            if (pick < 0 || s.priority > st.slots[pick].priority ||
                (s.priority == st.slots[pick].priority && s.startedSeq < st.slots[pick].startedSeq))
                pick = int(i);
        }
    }
    if (pick < 0)
        return ERR_CHANNEL_UNAVAILABLE;

    ChannelSlot& s = st.slots[pick];
    st.detach(s);
    // Makes handles to the slot's earlier sound stale, so they cannot change the new one.
    ++s.generation;
    s.priority = kPriorityDefault;
    s.mode = MODE_DEFAULT;
    s.startedSeq = ++st.seq;
    s.sound = sound;
    // The source keeps its gain and looping from the earlier sound, so both are reset before it
    // plays.
    alSourcef(s.source, AL_GAIN, 1.0f);
    alSourcei(s.source, AL_LOOPING, AL_FALSE);
    alSourcei(s.source, AL_BUFFER, ALint(sound->buffer_));
    alSourcePlay(s.source);

    Channel ch;
    ch.state_ = state_;
    ch.index_ = pick;
    ch.generation_ = s.generation;
    *out = ch;
    return OK;
}

// Advances the mix by the given number of frames and writes them as interleaved stereo, so out
// needs room for frames * 2 samples.
Result System::renderLoopback(std::int16_t* out, int frames)
{
    SystemState& st = *state_;
    if (!out || frames < 0)
        return ERR_INVALID_PARAM;
    if (!st.ready())
        return ERR_UNINITIALIZED;
    if (!st.loopback)
        return ERR_UNSUPPORTED;
    st.bind();
    std::vector<float> mix(size_t(frames) * 2);
    st.api.render(st.device, mix.data(), frames);
    // Clamping before scaling keeps loud mixes from wrapping around: 1.5 becomes 1.0 and gives
    // 32767, while -1.0 gives -32767.
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = std::int16_t(std::lrint(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
    return OK;
}

bool System::isSilent() const { return state_->silent; }

// May be lower than the number passed to init, if OpenAL ran out of sources.
int System::channelCount() const { return int(state_->slots.size()); }

} // namespace audio
