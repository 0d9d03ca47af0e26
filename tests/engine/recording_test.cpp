/*
 * Feeds made-up samples to the recorder in place of a microphone and checks the level, the pitch
 * and the WAV file that come out. Samples pass through a process-wide input that has to be
 * switched on first; a recorder takes them in while it is started, and an update turns them into
 * tuner readings. The finished file is then loaded and played by the audio service in its virtual
 * mode, where time moves only by the amounts the test passes.
 */
#include "engine/recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/audio.h"
#include "engine/log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The length is cut down to whole samples: at 22050 a second, 100 ms gives 2205.
std::vector<float> sine(double hz, double amplitude, double ms) {
    std::vector<float> s(static_cast<size_t>(Recording::kSampleRate * ms / 1000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * M_PI * hz * i / Recording::kSampleRate));
    return s;
}

void feed(const std::vector<float>& s) { recording::test::feed(s.data(), s.size()); }

class RecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        audio::init(audio::Mode::Virtual);
        logcapture::clear();
        // The process id keeps test processes running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("kidsapp_rec_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The switch outlives the test, and UnavailableHeadless needs it off.
        recording::test::useFedInput(false);
        audio::shutdown();
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(RecordingTest, UnavailableHeadless) {
    EXPECT_FALSE(Recording::available());
    Recording r((dir / "voice.wav").string());
    EXPECT_FALSE(r.startRecording());
    EXPECT_FALSE(r.isRecording());
    EXPECT_FALSE(r.startTuner());
    EXPECT_EQ(r.tunerLevel(), 0);
    EXPECT_FALSE(fs::exists(dir / "voice.wav"));
    EXPECT_TRUE(logcapture::contains("[RECORDER] recording unavailable"));
}

TEST_F(RecordingTest, TunerGivesLevelAndPitchOfFedSamples) {
    recording::test::useFedInput(true);
    Recording tuner;  // no file: the tuner alone
    EXPECT_FALSE(tuner.startRecording());
    ASSERT_TRUE(tuner.startTuner());
    struct Case {
        double hz, amplitude;
    };
    for (Case c : {Case{440, 0.5}, Case{110, 0.9}, Case{1500, 0.05}, Case{220, 0.2}}) {
        SCOPED_TRACE(c.hz);
        feed(sine(c.hz, c.amplitude, 200));
        Recording::updateAll();
        // The level is the root mean square, which for a sine is its amplitude over the square
        // root of 2: 0.5 gives about 0.354.
        EXPECT_NEAR(tuner.tunerLevel(), c.amplitude / std::sqrt(2.0), 0.01 * c.amplitude);
        EXPECT_NEAR(tuner.tunerFrequency(), c.hz, c.hz * 0.01);
    }
    feed(std::vector<float>(4096, 0.0f));
    tuner.update();
    EXPECT_EQ(tuner.tunerLevel(), 0);
    EXPECT_EQ(tuner.tunerFrequency(), 0);
    // Noise has a level but no pitch.
    std::vector<float> noise(4096);
    // A fixed seed gives the same noise every run. Fifteen bits of each step, 0 to 32767, become
    // values from -1 to just under 1, whose level is near 0.58, well over the 0.3 asked for.
    unsigned seed = 12345;
    for (auto& v : noise)
        v = float(((seed = seed * 1103515245 + 12345) >> 16 & 0x7fff) / 16384.0 - 1);
    feed(noise);
    tuner.update();
    EXPECT_GT(tuner.tunerLevel(), 0.3);
    EXPECT_EQ(tuner.tunerFrequency(), 0);
    tuner.stopTuner();
    // A loud tone fed after the stop must not show, and the noise's level must not linger.
    feed(sine(440, 0.5, 100));
    tuner.update();
    EXPECT_EQ(tuner.tunerLevel(), 0);
}

TEST_F(RecordingTest, RecordsAWavThatTheAudioServicePlays) {
    recording::test::useFedInput(true);
    std::string path = (dir / "voice.wav").string();
    Recording r(path);
    feed(sine(440, 0.5, 100));  // before the start: not recorded
    ASSERT_TRUE(r.startRecording());
    EXPECT_TRUE(r.isRecording());
    feed(sine(440, 0.5, 600));
    r.update();
    EXPECT_FALSE(fs::exists(path));  // complete files only
    feed(sine(440, 0.5, 400));
    // The last 400 ms were fed with no update after them, so stopping has to take in what is still
    // waiting to reach 1000 ms.
    r.stopRecording();
    EXPECT_FALSE(r.isRecording());
    EXPECT_NEAR(r.recordedMs(), 1000, 1);
    // A 44-byte header, then one second of single-channel samples at two bytes each: 44144 bytes.
    EXPECT_EQ(fs::file_size(path), 44u + 2u * 22050u);

    audio::update(0);
    auto s = audio::loadSound(path);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->durationMs(), 1000, 1);
    bool ended = false;
    audio::PlayOptions o;
    o.onComplete = [&](const audio::Completion& c) { ended = c.completed; };
    audio::play(s, o);
    // One millisecond past the sound's end, so that it completes.
    audio::update(1001);
    EXPECT_TRUE(ended);

    // A new recording replaces the file.
    ASSERT_TRUE(r.startRecording());
    feed(sine(440, 0.5, 200));
    r.stopRecording();
    // 200 ms is 4410 samples. The file is shorter than the first one, so nothing of the old
    // recording is left at its end.
    EXPECT_EQ(fs::file_size(path), 44u + 2u * 4410u);

    // Input is still being fed, so the start fails because of the path alone: missing folders are
    // not created.
    Recording bad((dir / "no" / "such" / "dir.wav").string());
    EXPECT_FALSE(bad.startRecording());
    EXPECT_TRUE(logcapture::contains("[RECORDER] cannot record to"));
}

}  // namespace
