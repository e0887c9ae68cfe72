/*
 * Plays generated tones through the audio kit and judges the result by the samples of the rendered
 * mix, by channel states and by result codes. The fixture selects loopback output and creates a
 * system, but each test calls init() itself with the channel count its case needs. From there a
 * test writes a tone, loads it, plays it on a channel and moves playback on by rendering frames.
 * The two tests outside the fixture use the device output instead, the last of them in child
 * processes with their own environment.
 */
#include "platform/audio/AudioKit.h"
#include "support/ChildRun.h"
#include "support/TestSounds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using testsupport::channelRms;
using testsupport::nonZeroSamples;
using testsupport::Tone;
using testsupport::writeTone;

namespace {

// The system is handed over created but not initialised, so a test can pick a small channel count
// to force voices to be reused, or check what calls answer before init().
class AudioKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loopback is chosen before the system exists, so neither its creation nor its init() can
        // meet the device output.
        audio::setDefaultOutput(audio::Output::Loopback);
        dir_ = testsupport::makeTempDir();
        ASSERT_EQ(audio::OK, audio::createSystem(&sys_));
    }
    void TearDown() override
    {
        sys_.reset();
        // The default outlives the fixture. The AudioKitDevice tests choose no output themselves
        // and rely on finding the device here.
        audio::setDefaultOutput(audio::Output::Device);
    }

    // Writes the tone into the test's own directory and returns its path. A failed write is
    // recorded but the path still comes back, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::string tone(const std::string& name, const Tone& t = Tone())
    {
        std::string p = dir_ + "/" + name;
        EXPECT_TRUE(writeTone(p, t));
        return p;
    }

    // A failed load records the failure and returns null, since createSound leaves its out value
    // alone when it fails.
    audio::Sound* load(const std::string& path)
    {
        audio::Sound* s = nullptr;
        EXPECT_EQ(audio::OK, sys_->createSound(path.c_str(), audio::MODE_DEFAULT, &s));
        return s;
    }

    std::vector<std::int16_t> render(int frames)
    {
        // The mix is interleaved stereo, two samples per frame: render(4410) returns 8820 samples,
        // left at even indices and right at odd ones.
        std::vector<std::int16_t> mix(size_t(frames) * 2);
        EXPECT_EQ(audio::OK, sys_->renderLoopback(mix.data(), frames));
        return mix;
    }

    std::string dir_;
    std::shared_ptr<audio::System> sys_;
};

} // namespace

TEST_F(AudioKit, PlayedSoundComesOutCentredAtItsVolume)
{
    ASSERT_EQ(audio::OK, sys_->init(32, 0));
    EXPECT_EQ(32, sys_->channelCount());
    EXPECT_FALSE(sys_->isSilent());
    audio::Sound* s = load(tone("a.wav", Tone{44100, 1, 44100}));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(44100, s->frames());

    // Silence before anything plays.
    EXPECT_EQ(0u, nonZeroSamples(render(2000)));

    double rms[4];
    // The first entry is the reference for the others. 2.0 shows that volumes above one amplify
    // instead of being capped, and -1.0 that a negative volume is accepted and mutes.
    const float volumes[4] = {1.0f, 0.5f, 2.0f, -1.0f};
    for (int i = 0; i < 4; ++i) {
        audio::Channel ch;
        ASSERT_EQ(audio::OK, sys_->playSound(s, &ch));
        // The volume is set before any frame of this sound is rendered, so the measured mix holds
        // no samples at the starting volume.
        ASSERT_EQ(audio::OK, ch.setVolume(volumes[i]));
        auto mix = render(4410);
        if (volumes[i] > 0)
            EXPECT_GT(nonZeroSamples(mix), mix.size() / 2);
        // Plain channels: a mono sound sits in the middle.
        EXPECT_NEAR(channelRms(mix, 0), channelRms(mix, 1), 1.0);
        rms[i] = channelRms(mix, 0);
        bool playing = false;
        ASSERT_EQ(audio::OK, ch.isPlaying(&playing));
        EXPECT_TRUE(playing);
        // The sound is 44100 frames long and 4410 are already out, so this runs it to its end.
        // Otherwise its tail would mix into the next round and spoil that round's level.
        render(44100); // past its end

        ASSERT_EQ(audio::OK, ch.isPlaying(&playing));
        EXPECT_FALSE(playing);
    }
    // The reference level must be clearly audible first, or the ratios below would divide by
    // almost nothing.
    EXPECT_GT(rms[0], 1000.0);
    EXPECT_NEAR(0.5, rms[1] / rms[0], 0.03);
    EXPECT_NEAR(2.0, rms[2] / rms[0], 0.06);
    EXPECT_EQ(0.0, rms[3]) << "a volume below zero is silence";
}

TEST_F(AudioKit, StereoFilesKeepTheirSides)
{
    ASSERT_EQ(audio::OK, sys_->init(4, 0));
    Tone leftOnly{22050, 2, 22050};
    leftOnly.right = 0.0;
    // The lambda copies the tone just to change its format, so this case also covers decoding a
    // compressed file.
    audio::Sound* s = load(tone("left.ogg", [&] {
        Tone t = leftOnly;
        t.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        return t;
    }()));
    ASSERT_NE(nullptr, s);
    audio::Channel ch;
    ASSERT_EQ(audio::OK, sys_->playSound(s, &ch));
    auto mix = render(8820);
    EXPECT_GT(channelRms(mix, 0), 1000.0);
    // Vorbis is lossy, so the silent right side need not decode to exact zeros; up to a twentieth
    // of the left side's level is allowed.
    EXPECT_LT(channelRms(mix, 1), channelRms(mix, 0) / 20);
}

TEST_F(AudioKit, EndedChannelStaysReadableUntilItsVoiceIsReused)
{
    // With a single voice, the second playSound has to take the one the first channel used.
    ASSERT_EQ(audio::OK, sys_->init(1, 0));
    audio::Sound* s = load(tone("short.wav", Tone{44100, 1, 441}));
    audio::Channel first, second;
    ASSERT_EQ(audio::OK, sys_->playSound(s, &first));
    render(1000);
    // Starts as true so that the false checked below must have been written by the call.
    bool playing = true;
    ASSERT_EQ(audio::OK, first.isPlaying(&playing));
    EXPECT_FALSE(playing);

    ASSERT_EQ(audio::OK, sys_->playSound(s, &second));
    playing = true;
    EXPECT_EQ(audio::ERR_INVALID_HANDLE, first.isPlaying(&playing));
    EXPECT_TRUE(playing) << "a failed call leaves its out value alone";
    EXPECT_EQ(audio::ERR_INVALID_HANDLE, first.setVolume(1.0f));
    EXPECT_EQ(audio::OK, second.isPlaying(&playing));
    EXPECT_TRUE(playing);

    // A channel that was never played holds no voice and answers like a stale one.
    EXPECT_EQ(audio::ERR_INVALID_HANDLE, audio::Channel().isPlaying(&playing));
}

TEST_F(AudioKit, LoopingChannelOutlivesItsSound)
{
    ASSERT_EQ(audio::OK, sys_->init(2, 0));
    audio::Sound* s = load(tone("loop.wav", Tone{44100, 1, 441}));
    audio::Channel ch;
    ASSERT_EQ(audio::OK, sys_->playSound(s, &ch));
    ASSERT_EQ(audio::OK, ch.setMode(audio::MODE_LOOP_NORMAL));
    // Ten times the sound's 441 frames, so a channel that did not loop would have ended long
    // before.
    auto mix = render(4410);
    bool playing = false;
    ASSERT_EQ(audio::OK, ch.isPlaying(&playing));
    EXPECT_TRUE(playing);
    // The last 400 samples are 200 stereo frames. Measuring just those shows that sound is still
    // coming out at the end, not merely that the channel reports playing.
    EXPECT_GT(channelRms(std::vector<std::int16_t>(mix.end() - 400, mix.end()), 0), 1000.0);
    // Changing the mode of a running channel ends its loop; it must stop within the next 1000
    // frames, over twice the sound's length.
    EXPECT_EQ(audio::OK, ch.setMode(audio::MODE_PLAY_FROM_START));
    render(1000);
    ASSERT_EQ(audio::OK, ch.isPlaying(&playing));
    EXPECT_FALSE(playing);
}

TEST_F(AudioKit, BusyChannelsGoToTheLeastImportantOldestSound)
{
    ASSERT_EQ(audio::OK, sys_->init(2, 0));
    audio::Sound* s = load(tone("long.wav", Tone{44100, 1, 44100}));
    audio::Channel music, a, b;
    ASSERT_EQ(audio::OK, sys_->playSound(s, &music));
    // Priority is set after the sound has started, so it protects a running channel against later
    // playSound calls.
    ASSERT_EQ(audio::OK, music.setPriority(audio::kPriorityMost));
    ASSERT_EQ(audio::OK, sys_->playSound(s, &a));
    ASSERT_EQ(audio::OK, sys_->playSound(s, &b)); // takes a's voice, not the music's
    bool playing = false;
    EXPECT_EQ(audio::ERR_INVALID_HANDLE, a.isPlaying(&playing));
    ASSERT_EQ(audio::OK, music.isPlaying(&playing));
    EXPECT_TRUE(playing);

    // Both voices now rank above the priority a new sound starts with, so the next playSound finds
    // none to take and is refused. Before this call b had that same starting priority and could
    // have been replaced, as a was.
    ASSERT_EQ(audio::OK, b.setPriority(10));
    audio::Channel c;
    EXPECT_EQ(audio::ERR_CHANNEL_UNAVAILABLE, sys_->playSound(s, &c));
    EXPECT_TRUE(c.empty());
}

TEST_F(AudioKit, ReleasingASoundStopsItsChannels)
{
    ASSERT_EQ(audio::OK, sys_->init(4, 0));
    audio::Sound* s = load(tone("r.wav", Tone{44100, 1, 44100}));
    audio::Channel ch;
    ASSERT_EQ(audio::OK, sys_->playSound(s, &ch));
    ASSERT_EQ(audio::OK, s->release());
    bool playing = true;
    // The handle stays valid after the release, unlike that of a reused voice: the call succeeds
    // and reports a stopped channel.
    ASSERT_EQ(audio::OK, ch.isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(0u, nonZeroSamples(render(1000)));
}

TEST_F(AudioKit, FailuresAnswerTheirCodesAndLeaveOutValues)
{
    audio::Sound* s = nullptr;
    std::string good = tone("g.wav");
    // Before init.
    EXPECT_EQ(audio::ERR_UNINITIALIZED, sys_->update());
    EXPECT_EQ(audio::ERR_UNINITIALIZED, sys_->createSound(good.c_str(), 0, &s));
    // A refused channel count leaves the system uninitialised, so the init(4, 0) below still
    // succeeds.
    EXPECT_EQ(audio::ERR_INVALID_PARAM, sys_->init(0, 0));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, sys_->init(257, 0));

    ASSERT_EQ(audio::OK, sys_->init(4, 0));
    EXPECT_EQ(audio::ERR_INITIALIZED, sys_->init(4, 0));
    // The refused second init() has not disturbed the running system.
    EXPECT_EQ(audio::OK, sys_->update());

    // The temporary stream closes at the end of this statement, so the text is on disk before
    // createSound opens the file.
    std::ofstream(dir_ + "/junk.ogg") << "not a sound at all";
    Tone quad;
    quad.channels = 4;
    std::string bad4 = tone("quad.wav", quad);
    struct Case {
        std::string path;
        audio::Result want;
    } cases[] = {
        {dir_ + "/missing.ogg", audio::ERR_FILE_NOT_FOUND},
        {dir_, audio::ERR_FILE_NOT_FOUND},
        {dir_ + "/junk.ogg", audio::ERR_FILE_BAD},
        {bad4, audio::ERR_FILE_BAD},
        {"", audio::ERR_INVALID_PARAM},
    };
    for (const auto& c : cases) {
        // The address of the table serves as a marker that is neither null nor a real sound. It is
        // compared but never dereferenced, and shows that a failed load does not even reset the
        // out value to null.
        audio::Sound* keep = reinterpret_cast<audio::Sound*>(&cases);
        EXPECT_EQ(c.want, sys_->createSound(c.path.c_str(), 0, &keep)) << c.path;
        EXPECT_EQ(reinterpret_cast<audio::Sound*>(&cases), keep);
    }
    EXPECT_EQ(audio::ERR_INVALID_PARAM, sys_->createSound(nullptr, 0, &s));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, sys_->playSound(nullptr, nullptr));

    s = load(good);
    audio::Channel ch;
    ASSERT_EQ(audio::OK, sys_->playSound(s, &ch));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, ch.setVolume(std::nanf("")));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, ch.setPriority(257));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, ch.setPriority(-1));
    // The two loop flags contradict each other, so the combination is refused.
    EXPECT_EQ(audio::ERR_INVALID_PARAM, ch.setMode(audio::MODE_LOOP_OFF | audio::MODE_LOOP_NORMAL));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, ch.isPlaying(nullptr));

    // A sound of another system is refused.
    std::shared_ptr<audio::System> other;
    ASSERT_EQ(audio::OK, audio::createSystem(&other));
    ASSERT_EQ(audio::OK, other->init(1, 0));
    EXPECT_EQ(audio::ERR_INVALID_PARAM, other->playSound(s, &ch));

    // Channels of a released system go stale instead of dangling.
    sys_.reset();
    bool playing = false;
    EXPECT_EQ(audio::ERR_INVALID_HANDLE, ch.isPlaying(&playing));
    EXPECT_STREQ("file not found", audio::resultText(audio::ERR_FILE_NOT_FOUND));
}

TEST(AudioKitDevice, DeviceOutputPlaysWithoutLoopback)
{
    // ctest runs with the null backend, which stands for a real sound card.
    std::string dir = testsupport::makeTempDir();
    std::string path = dir + "/d.wav";
    ASSERT_TRUE(writeTone(path, Tone()));
    std::shared_ptr<audio::System> sys;
    ASSERT_EQ(audio::OK, audio::createSystem(&sys));
    ASSERT_EQ(audio::OK, sys->init(8, 0));
    audio::Sound* s = nullptr;
    ASSERT_EQ(audio::OK, sys->createSound(path.c_str(), 0, &s));
    audio::Channel ch;
    ASSERT_EQ(audio::OK, sys->playSound(s, &ch));
    bool playing = false;
    ASSERT_EQ(audio::OK, ch.isPlaying(&playing));
    EXPECT_TRUE(playing);
    // The silence check applies just when a backend was chosen through the environment; a run
    // without that setting may be on a machine with no sound card.
    if (std::getenv("ALSOFT_DRIVERS"))
        EXPECT_FALSE(sys->isSilent());
    // Room for 8 stereo frames, so the refusal is due to the output mode and not to the buffer.
    std::int16_t buf[16];
    EXPECT_EQ(audio::ERR_UNSUPPORTED, sys->renderLoopback(buf, 8));
}

// Without any sound device the kit still initialises, every call succeeds,
// and nothing reaches the terminal (OpenAL's and ALSA's reports of the failed
// open included). OpenAL reads its backend list once per process, so each
// case runs in a child.
TEST(AudioKitDevice, NoSoundDeviceMeansSilenceNotFailure)
{
    // The same test body plays both roles: the parent skips this block and starts one child per
    // environment, and the child runs it and returns before it could start children of its own.
    if (testsupport::inChildTest()) {
        std::string dir = testsupport::makeTempDir();
        std::string path = dir + "/s.wav";
        ASSERT_TRUE(writeTone(path, Tone()));
        std::shared_ptr<audio::System> sys;
        ASSERT_EQ(audio::OK, audio::createSystem(&sys));
        ASSERT_EQ(audio::OK, sys->init(2, 0));
        // A skipped child still exits with 0, so a backend that does open a device does not fail
        // the parent.
        if (!sys->isSilent())
            GTEST_SKIP() << "this machine has a sound device for that backend";
        audio::Sound* s = nullptr;
        ASSERT_EQ(audio::OK, sys->createSound(path.c_str(), 0, &s));
        // Five plays on two channels, so voices also have to be reused while the system is silent.
        for (int i = 0; i < 5; ++i) {
            audio::Channel ch;
            ASSERT_EQ(audio::OK, sys->playSound(s, &ch));
            EXPECT_EQ(audio::OK, ch.setVolume(1.0f));
            bool playing = false;
            EXPECT_EQ(audio::OK, ch.isPlaying(&playing));
        }
        EXPECT_EQ(audio::OK, sys->update());
        return;
    }
    // ALSA with a card that does not exist fails the way a machine without
    // any sound card does (where ALSA is installed at all).
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"ALSOFT_DRIVERS", "no-such-backend"}},
        {{"ALSOFT_DRIVERS", "alsa"}, {"ALSA_CARD", "cubeclient_no_such_card"}},
    };
    for (const auto& env : cases) {
        SCOPED_TRACE(env.back().second);
        const testsupport::ChildResult r = testsupport::runChildTest(env, {"ALSOFT_LOGLEVEL"});
        // The exit code carries the child's failed checks, and its standard error must be empty,
        // which is how stray library messages are caught.
        EXPECT_EQ(0, r.exitCode) << r.out;
        EXPECT_EQ("", r.err);
    }
}
