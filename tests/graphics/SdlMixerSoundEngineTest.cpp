/*
 * Runs SdlMixerSoundEngine on short WAV files generated in memory, and checks what happens when no
 * audio device can be opened. The SdlMixerTest fixture picks SDL's dummy driver and writes the
 * sounds to a scratch content folder, so its tests need no hardware; they skip if even that driver
 * fails. The remaining tests force a failure through environment variables, then check that stderr
 * stays clean, that a CollectingLog receives one line, and that installing the services ends with
 * the silent engine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "LinuxPlatform.h"
#include "SdlMixerSoundEngine.h"

namespace {

// A mono 16-bit PCM WAV file of the given length, a quiet square wave.
std::vector<unsigned char> MakeWav(int milliseconds)
{
    // 100 ms gives 22050 * 100 / 1000 = 2205 samples, or 4410 bytes of data. The product is a
    // 32-bit unsigned value, so lengths beyond about 194 seconds would wrap.
    const unsigned int rate = 22050, samples = rate * unsigned(milliseconds) / 1000;
    const unsigned int dataSize = samples * 2;
    std::vector<unsigned char> wav;
    // WAV numbers are stored least significant byte first, so the shift grows with i.
    auto put32 = [&](unsigned int v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&](unsigned int v) {
        for (int i = 0; i < 2; ++i)
            wav.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts everything after itself: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    put32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    // Bytes per second: 22050 samples of 2 bytes. The two fields after it, bytes per frame and
    // bits per sample, must agree with it.
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataSize);
    // The sign flips every 50 samples, a period of 100 and so about 220 Hz. As signed 16-bit
    // values 0x0400 is 1024 and 0xFC00 is -1024.
    for (unsigned int i = 0; i < samples; ++i)
        put16((i / 50) % 2 ? 0x0400 : 0xFC00);
    return wav;
}

class SdlMixerTest : public ::testing::Test {
protected:
    SdlMixerTest() : dir("mixer")
    {
        // No sound card in CI: the dummy driver mixes into nothing.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir.Write("media/sound/jump.wav", MakeWav(100));
        // Three seconds of music, so a track does not run out while a test is still asking whether
        // it plays.
        dir.Write("media/sound/theme.wav", MakeWav(3000));
        dir.Write("media/sound/other.wav", MakeWav(3000));
        dir.Write("media/sound/broken.wav", std::string("RIFF nonsense"));
        gfxtest::UseContentFolder(dir.Path());
    }
    // The body runs before the members are destroyed, so the content folder is reset while the
    // scratch directory still exists.
    ~SdlMixerTest() override { gfxtest::UseContentFolder(""); }

    gfxtest::ScratchDir dir;
};

}  // namespace

TEST_F(SdlMixerTest, EffectsLoadPlayAndUnload)
{
    platform::SdlMixerSoundEngine engine;
    if (!engine.Open())
        GTEST_SKIP() << "no audio device, not even the dummy one";
    engine.PreloadEffect("media/sound/jump.wav");
    EXPECT_TRUE(engine.IsEffectLoaded("media/sound/jump.wav"));
    // Zero is the failure value of PlayEffect, as the missing files further down show.
    EXPECT_NE(0u, engine.PlayEffect("media/sound/jump.wav"));
    // Overlapping plays take other channels.
    EXPECT_NE(0u, engine.PlayEffect("media/sound/jump.wav"));
    // The 100 ms effect may still be sounding on both channels here, so unloading has to cope with
    // a sound in use.
    engine.UnloadEffect("media/sound/jump.wav");
    EXPECT_FALSE(engine.IsEffectLoaded("media/sound/jump.wav"));
    // Missing or undecodable files fail silently.
    EXPECT_EQ(0u, engine.PlayEffect("media/sound/none.wav"));
    EXPECT_EQ(0u, engine.PlayEffect("media/sound/broken.wav"));
    EXPECT_FALSE(engine.IsEffectLoaded("media/sound/broken.wav"));
    // Unloading something that was never loaded must simply return.
    engine.UnloadEffect("media/sound/none.wav");
}

TEST_F(SdlMixerTest, OneMusicChannelWithPauseAndResume)
{
    platform::SdlMixerSoundEngine engine;
    if (!engine.Open())
        GTEST_SKIP() << "no audio device, not even the dummy one";
    engine.PlayBackgroundMusic("media/sound/theme.wav", true);
    EXPECT_TRUE(engine.IsMusicPlaying());
    engine.PauseBackgroundMusic();
    EXPECT_TRUE(engine.IsMusicPaused());
    // Paused and playing exclude each other: paused music does not count as playing.
    EXPECT_FALSE(engine.IsMusicPlaying());
    engine.ResumeBackgroundMusic();
    EXPECT_TRUE(engine.IsMusicPlaying());
    // A second track starts without a stop in between and takes the place of the first.
    engine.PlayBackgroundMusic("media/sound/other.wav", false);
    EXPECT_TRUE(engine.IsMusicPlaying());
    engine.StopBackgroundMusic(false);
    EXPECT_FALSE(engine.IsMusicPlaying());
    engine.PlayBackgroundMusic("media/sound/none.ogg", true);
    EXPECT_FALSE(engine.IsMusicPlaying());
}

TEST_F(SdlMixerTest, InstalledWhenAskedForAndADeviceOpens)
{
    platform::InstallLinuxServices(platform::kSoundSdlMixer);
    platform::ISoundEngine* engine = platform::GetSoundEngine();
    // The cast yields null when the installation fell back to another engine. The answer is kept
    // in a bool because it is needed after the services are uninstalled.
    const bool mixer = dynamic_cast<platform::SdlMixerSoundEngine*>(engine) != nullptr;
    if (mixer) {
        engine->PlayBackgroundMusic("media/sound/theme.wav", true);
        EXPECT_TRUE(static_cast<platform::SdlMixerSoundEngine*>(engine)->IsMusicPlaying());
    }
    platform::UninstallLinuxServices();
    // GTEST_SKIP returns from the test, so it comes after the uninstall; skipping earlier would
    // leave the services installed for later tests.
    if (!mixer)
        GTEST_SKIP() << "no audio device: the silent engine was installed";
}

namespace {

// Stores each message as "priority tag: message" with the priority as a number, so one string
// comparison checks all three.
class CollectingLog : public platform::ILog {
public:
    std::vector<std::string> lines;
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        lines.push_back(std::to_string(int(priority)) + " " + tag + ": " + message);
    }
};

}  // namespace

// ALSA without a card (here: a card number no machine has) prints its
// configuration errors straight to stderr; none of that may reach the user,
// only one debug line in the log, and the player falls back to silence.
TEST(SdlMixerWithoutDevice, FailsQuietlyWithOneDebugLogLine)
{
    struct Case {
        const char* driver;
        const char* device;
    };
    for (const Case& c : {Case {"alsa", "hw:97,0"}, Case {"no-such-driver", "x"}}) {
        SCOPED_TRACE(c.driver);
        gfxtest::ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        gfxtest::ScopedEnv device("AUDIODEV", c.device);
        CollectingLog log;
        platform::SetLog(&log);
        // Capturing begins before the engine exists, so output from its construction counts too.
        testing::internal::CaptureStderr();
        platform::SdlMixerSoundEngine engine;
        const bool opened = engine.Open();
        // A marker written after Open. If the engine left stderr redirected it would be lost, and
        // if a library message leaked it would not stand alone.
        fprintf(stderr, "after\n");
        // Fetched before the early continue below, since GoogleTest aborts when a second capture
        // starts while one is active.
        const std::string err = testing::internal::GetCapturedStderr();
        // The log is a local of this loop round, so the global pointer must be cleared before it
        // goes out of scope.
        platform::SetLog(nullptr);
        if (opened) {
            engine.Close();
            continue;  // this machine has such a device after all
        }
        EXPECT_EQ("after\n", err) << "stderr is restored and holds nothing else";
        ASSERT_EQ(1u, log.lines.size());
        // A result of 0 means the line starts with this text; the reason in the brackets is left
        // open.
        EXPECT_EQ(0u, log.lines[0].find("3 sound: no audio device (")) << log.lines[0];
        EXPECT_FALSE(engine.IsOpen());
    }
}

// The host's log is in place before the engine looks for a device, so the
// one line about the missing device reaches it (and only it).
TEST(SdlMixerWithoutDevice, InstallFallsBackToTheSilentEngineAndTellsTheHostsLog)
{
    gfxtest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    CollectingLog log;
    testing::internal::CaptureStderr();
    platform::InstallLinuxServices(platform::kSoundSdlMixer, &log);
    // Both answers are read while the services are installed and checked only after uninstalling
    // and ending the capture, so a failed check cannot leave either behind.
    const bool silent = platform::GetSilentSoundEngine() != nullptr;
    const bool logInstalled = platform::GetLog() == &log;
    platform::UninstallLinuxServices();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(silent);
    EXPECT_TRUE(logInstalled);
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ(0u, log.lines[0].find("3 sound: no audio device (")) << log.lines[0];
}
