/*
 * Plays effects, footsteps and background music through one audio system. Effects are loaded when
 * first needed, apart from the hit sounds that init loads, and go through startEffect, which gives
 * them the current effect level. Music has its own channel, and a timer calls playBgm again to
 * start another track once one has ended. Both volumes live in one levels record that the footstep
 * players are given as well. Without an audio system the calls still return normally, but load
 * yields null and nothing plays.
 */
#include "engine/sound/FModSound.h"

#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/sound/StepSound.h"
#include "base/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

PLUG_REGISTER_MODULE(FModSound, I_FModSound)

namespace {

// Option values are percentages of "twice as loud": 50 is the file's own level.
float volumeFromOption(int value) { return float(value) / 50.0f; }

// The full path is root, folder and file name joined, so an empty folder lets the file carry its
// whole path, as entry 4 does.
struct TableEntry {
    int id;
    const wchar_t* folder;
    std::initializer_list<const wchar_t*> files;
};

// The numbered effects: arrows, death, item pop, animal and savage calls (5-10),
// their cries when hit (11-16), attacks (17-18), doors and eating.
const TableEntry kTable[] = {
    {0, L"media/sound/damage/", {L"sheji.ogg"}},
    {1, L"media/sound/damage/", {L"jian.ogg"}},
    {2, L"media/sound/damage/", {L"siwang.ogg"}},
    {3, L"media/sound/damage/", {L"shejian.ogg"}},
    {4, L"", {L"media/sound/random/pop.ogg"}},
    {5, L"media/sound/GameSound/", {L"狼/嚎叫1.ogg", L"狼/嚎叫2.ogg"}},
    {6, L"media/sound/GameSound/", {L"鸡/声音1.ogg", L"鸡/声音2.ogg", L"鸡/声音3.ogg"}},
    {7, L"media/sound/GameSound/", {L"羊/声音1.ogg", L"羊/声音2.ogg", L"羊/声音3.ogg"}},
    {8, L"media/sound/GameSound/", {L"猪/声音.ogg"}},
    {9, L"media/sound/GameSound/", {L"牛/声音.ogg"}},
    {10, L"media/sound/GameSound/", {L"野人/声音.ogg"}},
    {11, L"media/sound/GameSound/", {L"狼/被打声1.ogg", L"狼/被打声2.ogg", L"狼/被打声3.ogg"}},
    {12, L"media/sound/GameSound/", {L"鸡/被打声1.ogg", L"鸡/被打声2.ogg"}},
    {13, L"media/sound/GameSound/", {L"羊/被打声1.ogg", L"羊/被打声2.ogg"}},
    {14, L"media/sound/GameSound/", {L"猪/被打声.ogg"}},
    {15, L"media/sound/GameSound/", {L"牛/被打声1.ogg", L"牛/被打声2.ogg", L"牛/被打声3.ogg"}},
    {16, L"media/sound/GameSound/", {L"野人/被打声.ogg"}},
    {17, L"media/sound/GameSound/", {L"狼/攻击1.ogg", L"狼/攻击2.ogg", L"狼/攻击3.ogg"}},
    {18, L"media/sound/GameSound/", {L"野人/攻击声.ogg"}},
    {19, L"media/sound/GameSound/", {L"门声/开门声.ogg"}},
    {20, L"media/sound/GameSound/", {L"门声/关门声.ogg"}},
    {21, L"media/sound/GameSound/", {L"吃东西/eat1.ogg", L"吃东西/eat2.ogg", L"吃东西/eat3.ogg"}},
};

const wchar_t* const kHitFiles[] = {
    L"media/sound/GameSound/打击/打击1.ogg", L"media/sound/GameSound/打击/打击2.ogg",
    L"media/sound/GameSound/打击/打击3.ogg", L"media/sound/GameSound/打击/打击4.ogg"};

std::wstring wideRoot() { return utf8ToWide(platform::resourceRoot()); }

} // namespace

SoundHooks defaultSoundHooks()
{
    // Either hook may be left empty: without random, playById takes the first file listed and
    // playBgm the first track in sorted order.
    SoundHooks h;
    h.seedRandom = [] { std::srand(unsigned(std::time(nullptr))); };
    h.random = [] { return std::rand(); };
    return h;
}

FModSound::FModSound() : FModSound(defaultSoundHooks()) {}

FModSound::FModSound(SoundHooks hooks) : hooks_(std::move(hooks))
{
    createResult_ = audio::createSystem(&system_);
    if (createResult_ != audio::OK) {
        system_.reset();
        return; // the module lives on without sound
    }
    // A failed open is only logged. system_ stays set, so the options, the hit sounds and the
    // table are still set up below.
    const audio::Result opened = system_->init(kChannels, 0);
    if (opened != audio::OK)
        log(L"FModSound: no sound output (" + utf8ToWide(audio::resultText(opened)) + L"); sound is off");
    else if (system_->isSilent())
        log(L"FModSound: no sound device; sound is off");
    init();
    buildTable();
}

void FModSound::log(const std::wstring& text)
{
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->log)
        ctx->engineBlock->log(text.c_str());
}

// Sounds stay loaded for the life of the process; the kit frees them with the
// system once the last footstep player lets go of it.
FModSound::~FModSound() = default;

void FModSound::buildTable()
{
    std::wstring root = wideRoot();
    for (const TableEntry& e : kTable) {
        // Only paths are stored here; playById loads a sound the first time its number is asked
        // for.
        Numbered n;
        for (const wchar_t* f : e.files)
            n.files.push_back(root + e.folder + f);
        table_[e.id] = std::move(n);
    }
}

audio::Sound* FModSound::load(const std::wstring& path)
{
    audio::Sound* sound = nullptr;
    if (system_)
        system_->createSound(wideToUtf8(path).c_str(), audio::MODE_DEFAULT, &sound);
    return sound;
}

void FModSound::init()
{
    // Only read the user's options here: nothing in them changes.
    int sounds = 0, music = 0;
    // Without an options store both values stay 0, which means silence.
    if (I_SaveOption* opt = useroptions::get()) {
        sounds = opt->getInt(L"set.游戏声音");
        music = opt->getInt(L"set.背景声音");
    }
    setMusicVolume(music);
    setSoundVolume(sounds);

    std::wstring root = wideRoot();
    // The hit sounds sit in slots 1 to 4, the range playHit steps through.
    for (int i = 0; i < 4; ++i)
        hits_[i + 1] = load(root + kHitFiles[i]);
}

void FModSound::startEffect(audio::Sound* sound)
{
    if (!system_)
        return;
    // effectChannel_ follows only the latest effect, since playSound points it at the new one. A
    // later volume change therefore reaches the next effect, not those already sounding.
    bool playing = false;
    if (effectChannel_.isPlaying(&playing) == audio::OK && playing)
        system_->update();
    // The earlier effect keeps sounding on its own channel.
    if (system_->playSound(sound, &effectChannel_) == audio::OK)
        effectChannel_.setVolume(levels_->sound);
}

int FModSound::initStepSound(I_StepSound** out)
{
    if (!system_)
        init();
    // The player stays owned by stepPlayers_; the caller gets a plain pointer it must not delete.
    // Moving the unique_ptr into the list leaves the object where it is, so that pointer stays
    // good.
    auto player = std::make_unique<StepSound>(system_, platform::resourceRoot(), levels_);
    if (out)
        *out = player.get();
    stepPlayers_.push_back(std::move(player));
    return 1;
}

void FModSound::loadDigSounds()
{
    // Each sound is loaded once. One that failed to load is still null and is tried again at the
    // next dig.
    std::wstring dig = wideRoot() + L"media/sound/dig/";
    if (!digGravel_)
        digGravel_ = load(dig + L"gravel2.ogg");
    if (!digStone_)
        digStone_ = load(dig + L"stone4.ogg");
    if (!digWood_)
        digWood_ = load(dig + L"wood1.ogg");
}

int FModSound::playDig(int kind)
{
    if (!system_)
        init();
    loadDigSounds();
    // Only -1 selects stone; every other kind sounds like gravel.
    startEffect(kind == -1 ? digStone_ : digGravel_);
    return 1;
}

int FModSound::playDigWood()
{
    if (!system_)
        init();
    loadDigSounds();
    startEffect(digWood_);
    return 1;
}

void FModSound::playById(int id)
{
    if (!system_)
        init();
    auto it = table_.find(id);
    if (it == table_.end())
        return;
    Numbered& n = it->second;
    if (!n.sound) {
        // One of the variants, chosen once, serves for the rest of the run.
        if (n.files.size() >= 2 && hooks_.random) {
            // Shuffles from the back. With three files and random values 7 and 4, 7 % 3 = 1 swaps
            // the last two, then 4 % 2 = 0 swaps the first two, so the third file ends up in front
            // and is loaded. If loading fails, the next call shuffles again and may pick another
            // variant.
            for (size_t i = n.files.size() - 1; i > 0; --i)
                std::swap(n.files[i], n.files[size_t(hooks_.random()) % (i + 1)]);
        }
        n.sound = load(n.files.front());
    }
    startEffect(n.sound);
}

void FModSound::playHit()
{
    // Cycles 1, 2, 3, 4 and back to 1, so successive hits differ.
    hitIndex_ = hitIndex_ < 4 ? hitIndex_ + 1 : 1;
    startEffect(hits_[hitIndex_]);
}

void FModSound::playFile(const wchar_t* path)
{
    if (!path)
        return;
    std::wstring key(path);
    // The result is cached under the exact path, even a null one, so a file that failed to load is
    // not tried again.
    auto it = fileSounds_.find(key);
    if (it == fileSounds_.end())
        it = fileSounds_.emplace(key, load(key)).first;
    startEffect(it->second);
}

void FModSound::collectMusic()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::path(platform::resourceRoot()) / "media/sound/bgm/";
    // A missing folder sets ec and ends the loop at once, leaving the list empty; playBgm then has
    // nothing to start.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".ogg")
            musicFiles_.push_back(utf8ToWide(it->path().string()));
    }
    // Directory order is arbitrary; a sorted list keeps runs comparable.
    std::sort(musicFiles_.begin(), musicFiles_.end());
}

void FModSound::playBgm()
{
    // The timer calls this repeatedly, so a track still playing must end the call here, before
    // another is chosen.
    bool playing = false;
    if (musicChannel_.isPlaying(&playing) == audio::OK && playing)
        return;

    if (!musicCollected_) {
        // Set before the scan so that the folder is read and the timer created only once, even if
        // no music was found.
        musicCollected_ = true;
        collectMusic();
        // Checks every few seconds whether the track ended, for the rest of the run.
        if (auto* timers = Plug::find(svc::TimerFactory)) {
            bgmTimer_ = timers->createTimer();
            bgmTimer_->setInterval(kBgmCheckMs);
            bgmTimer_->setCallback([this] { playBgm(); }, "bgm");
            bgmTimer_->start();
        }
    }
    if (!system_)
        init();
    if (musicFiles_.empty())
        return;

    size_t index = 0;
    if (musicFiles_.size() >= 2 && hooks_.random) {
        if (hooks_.seedRandom)
            hooks_.seedRandom();
        // With five tracks a random value of 13 picks index 3. The same track may come up twice in
        // a row.
        index = size_t(hooks_.random()) % musicFiles_.size();
    }

    // The check at the top has ruled out a track still playing, so the old sound can be released
    // before the next is loaded. This keeps at most one track in memory.
    if (music_) {
        music_->release();
        music_ = nullptr;
    }
    currentMusic_ = musicFiles_[index];
    // If this load fails, music_ stays null and the next timer tick picks again.
    music_ = load(currentMusic_);
    if (!system_ || !music_)
        return;
    if (system_->playSound(music_, &musicChannel_) != audio::OK)
        return;
    // These settings belong to the channel that playSound has just filled in, so they must follow
    // it and be repeated for every track.
    musicChannel_.setMode(audio::MODE_PLAY_FROM_START);
    musicChannel_.setVolume(levels_->music);
    musicChannel_.setPriority(audio::kPriorityMost);
}

// An option value of 50 gives 1.0 and 100 gives 2.0. startEffect reads the level as each effect
// starts.
void FModSound::setSoundVolume(int value) { levels_->sound = volumeFromOption(value); }

void FModSound::setMusicVolume(int value)
{
    // The level is stored first because playBgm, which may be called below, reads it for the new
    // track.
    levels_->music = volumeFromOption(value);
    musicChannel_.setVolume(levels_->music);
    // Before any music the handle is empty, the answer stays "playing" and
    // nothing starts.
    bool playing = true;
    musicChannel_.isPlaying(&playing);
    if (!playing)
        playBgm();
}
