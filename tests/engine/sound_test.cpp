#include "core/EngineBlock.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/sound/FModSound.h"
#include "engine/sound/I_StepSound.h"
#include "base/Platform.h"
#include "platform/audio/AudioKit.h"
#include "support/ChildRun.h"
#include "support/ManualClock.h"
#include "support/TestSounds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

using testsupport::channelRms;
using testsupport::nonZeroSamples;

namespace {

// Each test sound is a sine of its own pitch, so the mix tells which file played.
double pitchOf(const std::vector<std::int16_t>& mix)
{
    size_t frames = mix.size() / 2, ups = 0;
    for (size_t i = 1; i < frames; ++i)
        ups += mix[(i - 1) * 2] < 0 && mix[i * 2] >= 0;
    return double(ups) * audio::kLoopbackRate / double(frames);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        audio::setDefaultOutput(audio::Output::Loopback);
        savedRoot_ = platform::resourceRoot();
        root_ = testsupport::makeTempDir() + "/";
        platform::setResourceRoot(root_);
        // The user's options live in a writable folder of our own.
        docs_ = testsupport::makeTempDir() + "/";
        PlugContext* ctx = Plug::context();
        std::wcsncpy(savedDocs_, ctx->writableDir, 511);
        std::wstring wdocs = utf8ToWide(docs_);
        std::wcsncpy(ctx->writableDir, wdocs.c_str(), 511);
        savedTimers_ = Plug::find(svc::TimerFactory);
        Plug::publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers));
    }
    void TearDown() override
    {
        sound_.reset();
        Plug::publish(svc::TimerFactory, savedTimers_);
        std::wcsncpy(Plug::context()->writableDir, savedDocs_, 511);
        platform::setResourceRoot(savedRoot_);
        audio::setDefaultOutput(audio::Output::Device);
    }

    // A short OGG/Vorbis sine under the resource root.
    void put(const std::string& rel, double pitch, int frames = 4410)
    {
        testsupport::Tone t;
        t.rate = 22050;
        t.frames = frames;
        t.freq = pitch;
        t.left = 0.3;
        t.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        ASSERT_TRUE(testsupport::writeTone(root_ + rel, t)) << rel;
    }

    // "user_option.xml" with the two volumes; a negative value leaves its key out.
    void writeOptions(int sounds, int music)
    {
        std::ofstream f(docs_ + "user_option.xml");
        f << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set>\n  <language>cn</language>\n";
        if (sounds >= 0)
            f << "  <游戏声音>" << sounds << "</游戏声音>\n";
        if (music >= 0)
            f << "  <背景声音>" << music << "</背景声音>\n";
        f << "</set>\n";
        f.close();
        useroptions::open(); // start-up reads the file once, before any module
    }

    SoundHooks hooks()
    {
        SoundHooks h;
        h.seedRandom = [] {};
        h.random = [this] {
            if (randoms.empty())
                return 0;
            int r = randoms.front();
            randoms.pop_front();
            return r;
        };
        return h;
    }

    FModSound& make()
    {
        writeOptions(optSound, optMusic);
        sound_ = std::make_unique<FModSound>(hooks());
        return *sound_;
    }

    std::vector<std::int16_t> render(int frames)
    {
        std::vector<std::int16_t> mix(size_t(frames) * 2);
        EXPECT_EQ(audio::OK, sound_->audioSystem()->renderLoopback(mix.data(), frames));
        return mix;
    }

    // The opening of what starts now, then the rest drained so the next starts clean.
    std::vector<std::int16_t> hear(const std::function<void()>& start)
    {
        start();
        auto mix = render(4410);
        render(44100);
        return mix;
    }

    double pitch(const std::function<void()>& start) { return pitchOf(hear(start)); }

    int optSound = 50;
    int optMusic = 50;
    std::deque<int> randoms;
    testsupport::ManualClock clock;
    TimerFactory timers;
    std::string root_;
    std::string docs_;
    wchar_t savedDocs_[512] = {0};
    I_TimerFactory* savedTimers_ = nullptr;
    std::string savedRoot_;
    std::unique_ptr<FModSound> sound_;
};

} // namespace

// Starting the sound reads the user's options and leaves the file as it was.
TEST_F(SoundTest, OptionsAreOnlyRead)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- mine -->\n<set><游戏声音> 40 </游戏声音>"
                             "<背景声音>75</背景声音><x>1</x></set>\n";
    const std::string path = docs_ + "user_option.xml";
    sound_ = std::make_unique<FModSound>(hooks()); // without writeOptions
    EXPECT_FLOAT_EQ(0.0f, sound_->soundVolume()) << "no file: both volumes 0";
    EXPECT_FLOAT_EQ(0.0f, sound_->musicVolume());

    std::ofstream(path) << text;
    useroptions::open(); // as start-up does: the options are read once, before the modules
    struct stat before {};
    ASSERT_EQ(0, ::stat(path.c_str(), &before));
    sound_ = std::make_unique<FModSound>(hooks());
    sound_->init();
    EXPECT_FLOAT_EQ(0.8f, sound_->soundVolume());
    EXPECT_FLOAT_EQ(1.5f, sound_->musicVolume());
    std::string after;
    ASSERT_TRUE(platform::readWholeFile(path, after));
    EXPECT_EQ(text, after);
    struct stat now {};
    ASSERT_EQ(0, ::stat(path.c_str(), &now));
    EXPECT_EQ(before.st_ino, now.st_ino) << "not replaced by a rewrite";
    EXPECT_EQ(before.st_mtim.tv_nsec, now.st_mtim.tv_nsec);
}

TEST_F(SoundTest, VolumesComeFromTheOptionsAndScaleTheEffects)
{
    put("media/sound/random/pop.ogg", 600);
    optSound = 50;
    optMusic = 100;
    FModSound& s = make();
    EXPECT_FLOAT_EQ(1.0f, s.soundVolume());
    EXPECT_FLOAT_EQ(2.0f, s.musicVolume());

    double full = channelRms(hear([&] { s.playById(4); }), 0);
    EXPECT_GT(full, 1000.0);
    s.setSoundVolume(25);
    double half = channelRms(hear([&] { s.playById(4); }), 0);
    EXPECT_NEAR(0.5, half / full, 0.05);
    s.setSoundVolume(100);
    double twice = channelRms(hear([&] { s.playById(4); }), 0);
    EXPECT_NEAR(2.0, twice / full, 0.1);
}

// Every kind of effect stays silent when the effect volume is 0 (an absent
// option reads 0); hits used to ignore the volume.
TEST_F(SoundTest, MutedEffectsStaySilent)
{
    put("media/sound/random/pop.ogg", 600);
    for (int i = 1; i <= 4; ++i)
        put("media/sound/GameSound/打击/打击" + std::to_string(i) + ".ogg", 400);
    put("media/sound/dig/gravel2.ogg", 500);
    put("media/sound/dig/stone4.ogg", 500);
    put("media/sound/dig/wood1.ogg", 500);
    put("media/sound/step/grass1.ogg", 500);
    put("media/sound/step/grass2.ogg", 500);
    put("media/file.ogg", 500);
    optSound = -1; // an absent key reads 0
    FModSound& s = make();
    EXPECT_FLOAT_EQ(0.0f, s.soundVolume());
    I_StepSound* steps = nullptr;
    ASSERT_EQ(1, s.initStepSound(&steps));

    std::wstring file = utf8ToWide(root_ + "media/file.ogg");
    const std::pair<const char*, std::function<void()>> plays[] = {
        {"playById", [&] { s.playById(4); }},
        {"playHit", [&] { s.playHit(); }},
        {"playDig", [&] { s.playDig(-1); }},
        {"playDigWood", [&] { s.playDigWood(); }},
        {"playFile", [&] { s.playFile(file.c_str()); }},
        {"playStep", [&] { EXPECT_TRUE(steps->playStep(2)); }},
    };
    for (const auto& p : plays)
        EXPECT_EQ(0u, nonZeroSamples(hear(p.second))) << p.first;

    // The same calls are heard once the volume is up.
    s.setSoundVolume(50);
    clock.advanceMs(1000);
    for (const auto& p : plays)
        EXPECT_GT(nonZeroSamples(hear(p.second)), 1000u) << p.first;
}

TEST_F(SoundTest, HitsTakeTurnsAtTheEffectVolume)
{
    for (int i = 1; i <= 4; ++i)
        put("media/sound/GameSound/打击/打击" + std::to_string(i) + ".ogg", 200.0 * i);
    FModSound& s = make();
    const double want[] = {200, 400, 600, 800, 200};
    for (double w : want)
        EXPECT_NEAR(w, pitch([&] { s.playHit(); }), 25.0);

    double full = channelRms(hear([&] { s.playHit(); }), 0);
    s.setSoundVolume(25);
    double half = channelRms(hear([&] { s.playHit(); }), 0);
    EXPECT_NEAR(0.5, half / full, 0.05);
}

TEST_F(SoundTest, NumberedEffectsPickOneVariantForTheWholeRun)
{
    put("media/sound/GameSound/鸡/声音1.ogg", 300);
    put("media/sound/GameSound/鸡/声音2.ogg", 600);
    put("media/sound/GameSound/鸡/声音3.ogg", 900);
    put("media/sound/damage/siwang.ogg", 450);
    put("media/sound/GameSound/吃东西/eat1.ogg", 700);
    FModSound& s = make();

    // The shuffle draws j = r % (i + 1) for i = 2, 1: [1 2 3] -> [3 2 1] -> [2 3 1].
    randoms = {0, 0};
    EXPECT_NEAR(600, pitch([&] { s.playById(6); }), 25.0);
    randoms = {2, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(600, pitch([&] { s.playById(6); }), 25.0);

    EXPECT_NEAR(450, pitch([&] { s.playById(2); }), 25.0);
    // Eating: only the first variant exists here; with no draws left the
    // shuffle leaves eat1 first.
    EXPECT_NEAR(700, pitch([&] { s.playById(21); }), 25.0);

    for (int id : {22, -1, 1000})
        EXPECT_EQ(0u, nonZeroSamples(hear([&] { s.playById(id); }))) << id;
}

TEST_F(SoundTest, DigPlaceAndFileSounds)
{
    put("media/sound/dig/gravel2.ogg", 300);
    put("media/sound/dig/stone4.ogg", 600);
    put("media/sound/dig/wood1.ogg", 900);
    put("media/音效/门.ogg", 450);
    FModSound& s = make();
    EXPECT_EQ(1, s.playDig(-1));
    render(44100);
    EXPECT_NEAR(600, pitch([&] { s.playDig(-1); }), 25.0);
    EXPECT_NEAR(300, pitch([&] { s.playDig(0); }), 25.0);
    EXPECT_NEAR(300, pitch([&] { s.playDig(7); }), 25.0);
    EXPECT_NEAR(900, pitch([&] { s.playDigWood(); }), 25.0);

    // A path with Chinese folder names is opened as UTF-8, and is loaded once:
    // it still plays after the file is gone.
    std::string path = root_ + "media/音效/门.ogg";
    std::wstring wide = utf8ToWide(path);
    EXPECT_NEAR(450, pitch([&] { s.playFile(wide.c_str()); }), 25.0);
    std::remove(path.c_str());
    EXPECT_NEAR(450, pitch([&] { s.playFile(wide.c_str()); }), 25.0);
    EXPECT_EQ(0u, nonZeroSamples(hear([&] { s.playFile(L"/no/such/file.ogg"); })));
    s.playFile(nullptr);
}

TEST_F(SoundTest, EffectsOverlapOnTheirOwnChannels)
{
    put("media/sound/dig/gravel2.ogg", 300, 22050);
    put("media/sound/dig/stone4.ogg", 900, 22050);
    FModSound& s = make();
    s.playDig(0);
    double alone = channelRms(render(2205), 0);
    s.playDig(-1);
    double both = channelRms(render(2205), 0);
    EXPECT_NEAR(std::sqrt(2.0), both / alone, 0.1);
}

TEST_F(SoundTest, MusicFolderIsWalkedForOggFilesAndEveryTrackCanBePicked)
{
    put("media/sound/bgm/a.ogg", 300);
    put("media/sound/bgm/夜/b.ogg", 600);
    put("media/sound/bgm/c.OGG", 900);
    std::ofstream(root_ + "media/sound/bgm/notes.txt") << "x";
    FModSound& s = make();

    randoms = {1};
    s.playBgm();
    ASSERT_EQ(2u, s.musicFiles().size());
    EXPECT_EQ(utf8ToWide(root_ + "media/sound/bgm/a.ogg"), s.musicFiles()[0]);
    EXPECT_EQ(utf8ToWide(root_ + "media/sound/bgm/夜/b.ogg"), s.musicFiles()[1]);
    // The last track of the list is reachable.
    EXPECT_EQ(s.musicFiles()[1], s.currentMusic());
    EXPECT_NEAR(600, pitchOf(render(4410)), 25.0);
}

TEST_F(SoundTest, MusicMovesToTheNextTrackWhenOneEnds)
{
    put("media/sound/bgm/a.ogg", 300, 22050);
    put("media/sound/bgm/b.ogg", 600, 22050);
    optMusic = 25;
    FModSound& s = make();
    randoms = {0};
    s.playBgm();
    EXPECT_NEAR(300, pitchOf(render(4410)), 25.0);

    // While the track plays the timer leaves it alone.
    randoms = {1};
    clock.advanceMs(3000);
    timers.update();
    EXPECT_NEAR(300, pitchOf(render(4410)), 25.0);
    EXPECT_EQ(1u, randoms.size());

    render(44100); // past the end of the track
    EXPECT_EQ(0u, nonZeroSamples(render(1000)));
    // The timer looks every 3000 ms from its last run.
    clock.advanceMs(2999);
    timers.update();
    EXPECT_EQ(0u, nonZeroSamples(render(1000)));
    clock.advanceMs(1);
    timers.update();
    auto mix = render(4410);
    EXPECT_NEAR(600, pitchOf(mix), 25.0);
    EXPECT_EQ(s.musicFiles()[1], s.currentMusic());
    double quiet = channelRms(mix, 0);

    // The music volume applies at once.
    s.setMusicVolume(50);
    render(100); // the gain change is smoothed over a few samples
    double full = channelRms(render(4410), 0);
    EXPECT_NEAR(2.0, full / quiet, 0.1);
}

TEST_F(SoundTest, MusicVolumeStartsMusicOnlyAfterATrackEnded)
{
    put("media/sound/bgm/a.ogg", 300, 2205);
    FModSound& s = make();
    s.setMusicVolume(40);
    EXPECT_FLOAT_EQ(0.8f, s.musicVolume());
    EXPECT_EQ(0u, nonZeroSamples(render(4410)));
    clock.advanceMs(3000);
    timers.update(); // no timer yet either
    EXPECT_EQ(0u, nonZeroSamples(render(4410)));

    s.playBgm();
    render(44100);
    s.setMusicVolume(50); // the track ended: the next one starts
    EXPECT_GT(nonZeroSamples(render(2000)), 1000u);
}

TEST_F(SoundTest, MusicSurvivesABurstOfEffects)
{
    put("media/sound/bgm/a.ogg", 300, 22050);
    put("media/sound/random/pop.ogg", 900, 22050);
    FModSound& s = make();
    s.setSoundVolume(0);
    s.playBgm();
    for (int i = 0; i < 3 * FModSound::kChannels; ++i)
        s.playById(4);
    EXPECT_NEAR(300, pitchOf(render(4410)), 25.0);
}

// Without a sound device the module goes on silently: one log line, nothing
// on the terminal. OpenAL decides its backend once per process: a child runs it.
TEST_F(SoundTest, NoSoundDeviceIsOneLogLineAndNothingOnTheTerminal)
{
    if (testsupport::inChildTest()) {
        audio::setDefaultOutput(audio::Output::Device);
        std::vector<std::wstring> logged;
        EngineBlock block;
        block.log = [&](const wchar_t* text) { logged.emplace_back(text); };
        PlugContext* ctx = Plug::context();
        EngineBlock* saved = ctx->engineBlock;
        ctx->engineBlock = &block;
        FModSound& s = make();
        ctx->engineBlock = saved;
        ASSERT_NE(s.audioSystem(), nullptr);
        if (!s.audioSystem()->isSilent())
            GTEST_SKIP() << "this machine has a sound device";
        ASSERT_EQ(1u, logged.size());
        EXPECT_NE(std::wstring::npos, logged[0].find(L"no sound device")) << wideToUtf8(logged[0]);
        s.playHit();
        s.playBgm();
        return;
    }
    // ALSA with a card that does not exist fails as a machine without one does.
    const testsupport::ChildResult r = testsupport::runChildTest(
        {{"ALSOFT_DRIVERS", "alsa"}, {"ALSA_CARD", "cubeclient_no_such_card"}}, {"ALSOFT_LOGLEVEL"});
    EXPECT_EQ(0, r.exitCode) << r.out;
    EXPECT_EQ("", r.err);
}

TEST_F(SoundTest, NothingToPlayIsQuiet)
{
    FModSound& s = make(); // an empty resource tree
    I_StepSound* steps = nullptr;
    s.initStepSound(&steps);
    s.playBgm();
    s.playById(5);
    s.playHit();
    s.playDig(0);
    s.playDigWood();
    EXPECT_TRUE(steps->playStep(2));
    EXPECT_TRUE(s.musicFiles().empty());
    clock.advanceMs(3000);
    timers.update();
    EXPECT_EQ(0u, nonZeroSamples(render(4410)));
}

namespace {

class FootstepTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        const std::pair<const char*, int> banks[] = {{"grass", 6},  {"stone", 6}, {"sand", 5}, {"wood", 6},
                                                     {"gravel", 4}, {"water", 4}, {"snow", 4}};
        int k = 0;
        for (const auto& b : banks)
            for (int n = 1; n <= b.second; ++n)
                put(std::string("media/sound/step/") + b.first + std::to_string(n) + ".ogg", pitchFor(k++));
        make().initStepSound(&steps);
        ASSERT_NE(nullptr, steps);
    }

    // Step file k (0..34, banks in order) plays at its own pitch.
    static double pitchFor(int k) { return 200.0 + 60.0 * k; }

    // Plays a step at the given clock and returns the heard pitch (0 if silent).
    double stepAt(std::int64_t ms, int type, bool* accepted = nullptr)
    {
        clock.advanceMs(ms - elapsedMs_);
        elapsedMs_ = ms;
        bool ok = false;
        double p = pitchOf(hear([&] { ok = steps->playStep(type); }));
        if (accepted)
            *accepted = ok;
        return p;
    }

    I_StepSound* steps = nullptr;
    std::int64_t elapsedMs_ = 0; // of the manual clock since the test began
};

const int kSandFirst = 12; // grass 6 + stone 6
const int kWoodFirst = 17;
const int kStoneFirst = 6;

} // namespace

TEST_F(FootstepTest, StepsAreSpacedAtLeast400ms)
{
    bool ok = false;
    EXPECT_NEAR(pitchFor(0), stepAt(10000, 2, &ok), 25.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(0.0, stepAt(10399, 2, &ok));
    EXPECT_FALSE(ok);
    EXPECT_NEAR(pitchFor(1), stepAt(10400, 2, &ok), 25.0);
    EXPECT_TRUE(ok);

    // A type without footsteps still uses up the interval.
    EXPECT_EQ(0.0, stepAt(11000, 6, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0.0, stepAt(11399, 2, &ok));
    EXPECT_FALSE(ok);
    EXPECT_NEAR(pitchFor(2), stepAt(11400, 2, &ok), 25.0);
}

// The spacing is real time: setting the time of day back an hour does not
// silence the steps, and setting it ahead does not let them come early.
TEST_F(FootstepTest, SpacingIgnoresTheTimeOfDay)
{
    testsupport::ManualWallClock wall;
    bool ok = false;
    stepAt(10000, 2, &ok);
    ASSERT_TRUE(ok);
    wall.stepSeconds(-3600);
    EXPECT_NEAR(pitchFor(1), stepAt(10400, 2, &ok), 25.0);
    EXPECT_TRUE(ok);
    wall.stepSeconds(7200);
    EXPECT_EQ(0.0, stepAt(10500, 2, &ok));
    EXPECT_FALSE(ok);
}

TEST_F(FootstepTest, BanksPlayTheirFilesInTurnAndAreSharedByTheirTypes)
{
    const int sand[] = {0, 1, 2, 3, 4, 0, 1};
    std::int64_t t = 20000;
    for (int n : sand) {
        EXPECT_NEAR(pitchFor(kSandFirst + n), stepAt(t, 12), 25.0);
        t += 400;
    }
    EXPECT_NEAR(pitchFor(kWoodFirst), stepAt(t += 400, 3041), 25.0);
    EXPECT_NEAR(pitchFor(kStoneFirst), stepAt(t += 400, 4), 25.0);
    EXPECT_NEAR(pitchFor(kStoneFirst + 1), stepAt(t += 400, 53), 25.0);
    EXPECT_NEAR(pitchFor(kSandFirst + 2), stepAt(t += 400, 13), 25.0);
}

TEST_F(FootstepTest, StepsPlayAtTheEffectVolumeFromThePlayersOwnPlace)
{
    clock.advanceMs(50000);
    std::vector<std::int16_t> full = hear([&] { steps->playStep(7); });
    sound_->setSoundVolume(25);
    clock.advanceMs(400);
    std::vector<std::int16_t> half = hear([&] { steps->playStep(7); });
    EXPECT_GT(channelRms(full, 0), 1000.0);
    EXPECT_NEAR(0.5, channelRms(half, 0) / channelRms(full, 0), 0.05);
    // Footsteps are not placed in space: both ears hear them alike.
    EXPECT_NEAR(channelRms(full, 0), channelRms(full, 1), 1.0);
}

// The generated resource tree has every file the module and the footsteps
// name, in a form the kit plays.
TEST_F(SoundTest, GeneratedSoundsCoverEverythingTheModuleNames)
{
    std::string tree = testsupport::resourceDir();
    if (tree.empty())
        tree = platform::getResourceDir(); // the build's own tree
    platform::setResourceRoot(tree + "/");
    FModSound& s = make();
    for (int id = 0; id <= 21; ++id)
        EXPECT_GT(nonZeroSamples(hear([&] { s.playById(id); })), 1000u) << "id " << id;
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(nonZeroSamples(hear([&] { s.playHit(); })), 1000u) << "hit " << i;
    EXPECT_GT(nonZeroSamples(hear([&] { s.playDig(-1); })), 1000u);
    EXPECT_GT(nonZeroSamples(hear([&] { s.playDig(0); })), 1000u);
    EXPECT_GT(nonZeroSamples(hear([&] { s.playDigWood(); })), 1000u);

    I_StepSound* steps = nullptr;
    s.initStepSound(&steps);
    const std::pair<int, int> banks[] = {{2, 6}, {4, 6}, {12, 5}, {5, 6}, {3, 4}, {8, 4}, {7, 4}};
    for (const auto& bank : banks) {
        const int type = bank.first;
        for (int n = 0; n < bank.second; ++n) {
            clock.advanceMs(400);
            EXPECT_GT(nonZeroSamples(hear([&] { steps->playStep(type); })), 500u)
                << "type " << type << " step " << n;
        }
    }

    s.playBgm();
    EXPECT_GE(s.musicFiles().size(), 3u);
    EXPECT_GT(nonZeroSamples(render(44100)), 40000u);
}
