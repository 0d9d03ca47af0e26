/*
 * Checks the engine's audio through its public calls, with time supplied by the tests: update()
 * receives absolute milliseconds, and sounds end when that clock passes their length. The fixture
 * writes small WAV files once for the suite, starts audio in Virtual mode before each test and
 * shuts it down after it. Plays made with recordTo() append their completions to a shared list,
 * from which the tests read order, channel and whether the sound ran to its end. Further tests go
 * through the SDL mixer, the choice of mode at start, and lengths compared with a full FFmpeg
 * decode.
 */
#include "engine/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/avlib.h"
#include "engine/log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// WAV numbers are little-endian, so the low byte goes first whatever the byte order of the host.
void put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); }
void put32(std::ofstream& f, uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM WAV of a 440 Hz tone.
void writeWav(const fs::path& p, double ms, int rate = 22050) {
    // Samples, not bytes: 500 ms at 22050 Hz gives 11025 samples, which take 22050 bytes of data.
    uint32_t n = static_cast<uint32_t>(rate * ms / 1000.0);
    std::ofstream f(p, std::ios::binary);
    f.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 bytes of header (4 for WAVE, 24 for the fmt
    // chunk, 8 for the data chunk's head) plus two bytes a sample.
    put32(f, 36 + n * 2);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    // From here the fmt chunk's fields must keep this order: PCM, one channel, sample rate, bytes
    // per second, bytes per sample frame, bits per sample.
    put16(f, 1);
    put16(f, 1);
    put32(f, rate);
    put32(f, rate * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, n * 2);
    // The sine goes through int16_t first, because converting a negative double straight to an
    // unsigned type is undefined; the second cast keeps the bit pattern.
    for (uint32_t i = 0; i < n; ++i)
        put16(f, uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate))));
}

class AudioTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running side by side from writing to, or removing,
        // each other's folder.
        dir() = fs::temp_directory_path() / ("kidsapp_audio_" + std::to_string(getpid()));
        fs::create_directories(dir());
        writeWav(dir() / "half.wav", 500);
        writeWav(dir() / "long.wav", 2000);
        // Starts with the RIFF tag but has no valid chunks after it, so a check of the first four
        // bytes alone would let it through.
        std::ofstream(dir() / "garbage.wav") << "RIFF this is not a sound at all";
    }
    static void TearDownTestSuite() { fs::remove_all(dir()); }
    // Returned by reference so that SetUpTestSuite can assign it; the local static is built on
    // first use.
    static fs::path& dir() {
        static fs::path d;
        return d;
    }
    static std::string file(const char* n) { return (dir() / n).string(); }

    void SetUp() override {
        audio::init(audio::Mode::Virtual);
        // Puts the clock at 0, so a play before a test's next update starts at 0 and its end time
        // equals its length.
        audio::update(0);
        logcapture::clear();
    }
    void TearDown() override { audio::shutdown(); }

    std::vector<audio::Completion> done;
    // Channel 0 leaves the choice to play(), which takes the lowest free one. The callback holds a
    // pointer to the fixture, so it may only run while the test object lives; TearDown shuts audio
    // down before that object is destroyed.
    audio::PlayOptions recordTo(int loops = 0, int channel = 0) {
        audio::PlayOptions o;
        o.loops = loops;
        o.channel = channel;
        o.onComplete = [this](const audio::Completion& c) { done.push_back(c); };
        return o;
    }
};

TEST_F(AudioTest, LoadGivesDecodedLengthAndNothingForBadFiles) {
    auto s = audio::loadSound(file("half.wav"));
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->durationMs(), 500, 1);
    EXPECT_FALSE(s->isStream());
    auto st = audio::loadStream(file("long.wav"));
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->isStream());
    EXPECT_NEAR(st->durationMs(), 2000, 1);

    // A failed load gives an empty pointer, not an exception; the log names the path that failed.
    EXPECT_FALSE(audio::loadSound(file("missing.wav")));
    EXPECT_FALSE(audio::loadSound(file("garbage.wav")));
    EXPECT_FALSE(audio::loadSound(""));
    EXPECT_TRUE(logcapture::contains("[SOUND] cannot load " + file("missing.wav")));
    EXPECT_TRUE(logcapture::contains("[SOUND] cannot load " + file("garbage.wav")));
}

TEST_F(AudioTest, LoadsByBaseFolderAndRefusesPathsLeavingIt) {
    files::configure(dir().string(), (dir() / "data").string());
    auto s = audio::loadSound("half.wav", BaseDir::Resources);
    ASSERT_TRUE(s);
    EXPECT_EQ(fs::path(s->path()), dir() / "half.wav");
    EXPECT_FALSE(audio::loadStream("../half.wav", BaseDir::Documents));
    // The suite writes half.wav only into the resources folder, so an empty result shows that one
    // base folder does not fall back to another.
    EXPECT_FALSE(audio::loadSound("half.wav", BaseDir::Caches));
}

TEST_F(AudioTest, PlayEndsAfterItsLengthOnTheClock) {
    auto s = audio::loadSound(file("half.wav"));
    int ch = audio::play(s, recordTo());
    EXPECT_EQ(ch, 1);
    EXPECT_TRUE(audio::isChannelPlaying(ch));
    EXPECT_TRUE(audio::isPlaying(s));
    EXPECT_TRUE(audio::isPlaying(file("half.wav")));
    EXPECT_EQ(audio::findFreeChannel(), 2);
    // The sound is 500 ms long and began at 0: 480 must still be silent about its end and 520 must
    // report it. The margin leaves room for the 1 ms tolerance on lengths.
    audio::update(480);
    EXPECT_TRUE(done.empty());
    audio::update(520);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].completed);
    EXPECT_EQ(done[0].channel, ch);
    EXPECT_EQ(done[0].sound, s);
    EXPECT_FALSE(audio::isChannelActive(ch));
    EXPECT_FALSE(audio::isPlaying(file("half.wav")));
}

TEST_F(AudioTest, LoopsRepeatTheLengthAndEndlessLoopsNeverEnd) {
    auto s = audio::loadSound(file("half.wav"));
    audio::play(s, recordTo(2));  // three runs: 1500 ms
    int endless = audio::play(s, recordTo(-1));
    audio::update(1490);
    EXPECT_TRUE(done.empty());
    audio::update(1510);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].completed);
    // One big step far beyond many repeats adds no completion for the endless play.
    audio::update(100000);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(audio::isChannelPlaying(endless));
    // The completion arrives inside stop() itself; no update() is needed to deliver it.
    audio::stop(endless);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[1].completed);
    EXPECT_EQ(done[1].channel, endless);
}

TEST_F(AudioTest, StopGivesANotCompletedCompletionAtOnce) {
    auto s = audio::loadSound(file("long.wav"));
    int ch = audio::play(s);
    audio::update(300);
    // The channel is free inside the callback, so the callback can start the next sound.
    int again = -1;
    audio::PlayOptions o;
    o.onComplete = [&](const audio::Completion& c) {
        done.push_back(c);
        // Uses recordTo() and not o, so the stop() of every channel further down ends this sound
        // without the callback starting yet another.
        again = audio::play(s, recordTo());
    };
    audio::stop(ch);  // no completion was asked for on this play
    EXPECT_TRUE(done.empty());
    ch = audio::play(s, o);
    audio::stop(ch);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].completed);
    EXPECT_EQ(again, ch);
    EXPECT_TRUE(audio::isChannelPlaying(again));
    audio::stop();  // every channel
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[1].completed);
    EXPECT_EQ(audio::findFreeChannel(), 1);

    // A completion that throws stops neither the other channels nor their completions.
    audio::PlayOptions throwing;
    throwing.onComplete = [](const audio::Completion&) { throw std::runtime_error("x"); };
    audio::play(s, throwing);
    // The throwing play holds channel 1 and this one channel 2, so the list growing from two to
    // three shows that stop() went on past the exception.
    audio::play(s, recordTo());
    audio::stop();
    EXPECT_EQ(done.size(), 3u);
    EXPECT_EQ(audio::findFreeChannel(), 1);
    EXPECT_FALSE(audio::isChannelActive(2));
}

TEST_F(AudioTest, PauseHoldsTheClockAndResumeGoesOn) {
    auto s = audio::loadSound(file("half.wav"));
    int ch = audio::play(s, recordTo());
    audio::update(200);
    audio::pause(ch);
    EXPECT_TRUE(audio::isChannelPaused(ch));
    EXPECT_FALSE(audio::isChannelPlaying(ch));
    EXPECT_TRUE(audio::isChannelActive(ch));
    audio::update(5000);
    EXPECT_TRUE(done.empty());
    audio::resume(ch);
    // 200 ms were played before the pause, so 300 remain on resuming at 5000 and the end falls at
    // 5300, between this update and the next.
    audio::update(5290);
    EXPECT_TRUE(done.empty());
    audio::update(5310);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].completed);
}

TEST_F(AudioTest, FadeOutStopsAtItsEndAndKeepsTheChannelVolume) {
    auto s = audio::loadSound(file("long.wav"));
    int ch = audio::play(s, recordTo());
    audio::setVolume(0.6, ch);
    audio::update(100);
    audio::fadeOut(ch, 400);
    // The fade began at 100 and lasts 400 ms, so it stops the sound at 500, well before its own
    // end at 2000; hence completed is false.
    audio::update(490);
    EXPECT_TRUE(done.empty());
    audio::update(510);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].completed);
    EXPECT_DOUBLE_EQ(audio::getVolume(ch), 0.6);
    // A fade longer than what is left: the sound simply ends.
    audio::play(s, recordTo(0, ch));
    audio::fadeOut(ch, 5000);
    // This play began at 510 and ends at 2510, while its fade would run until 5510. The sound's
    // own end comes first, so it counts as completed.
    audio::update(2600);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1].completed);
}

TEST_F(AudioTest, GivenChannelIsTakenOverAndCompletionsComeInEndOrder) {
    auto shortS = audio::loadSound(file("half.wav"));
    auto longS = audio::loadSound(file("long.wav"));
    EXPECT_EQ(audio::play(longS, recordTo(0, 5)), 5);
    EXPECT_EQ(audio::play(shortS, recordTo(0, 5)), 5);  // stops the long one first
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].sound, longS);
    EXPECT_FALSE(done[0].completed);
    audio::play(longS, recordTo(0, 2));
    audio::play(shortS, recordTo(0, 9));
    // A single update passes three ends: channels 5 and 9 at 500 and channel 2 at 2000.
    // Completions follow the end times, not the channel numbers, so channel 2 comes last although
    // it started before channel 9.
    audio::update(3000);
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[1].channel, 5);
    EXPECT_EQ(done[2].channel, 9);
    EXPECT_EQ(done[3].channel, 2);
    // A channel number out of range and a null sound are both refused with 0, which is no valid
    // channel for a sound.
    EXPECT_EQ(audio::play(shortS, recordTo(0, 33)), 0);
    EXPECT_EQ(audio::play(nullptr), 0);
}

TEST_F(AudioTest, AllChannelsBusyAndDispose) {
    auto s = audio::loadSound(file("long.wav"));
    for (int i = 1; i <= audio::kChannels; ++i) EXPECT_EQ(audio::play(s, recordTo()), i);
    EXPECT_EQ(audio::findFreeChannel(), 0);
    EXPECT_EQ(audio::play(s), 0);
    // Disposing stops every channel playing the sound, each with its own completion. The pointer
    // stays valid, but the sound can no longer be played.
    audio::dispose(s);
    EXPECT_TRUE(s->disposed());
    EXPECT_EQ(done.size(), size_t(audio::kChannels));
    for (auto& c : done) EXPECT_FALSE(c.completed);
    EXPECT_EQ(audio::play(s), 0);
    EXPECT_FALSE(audio::isPlaying(s));
}

TEST_F(AudioTest, VolumesAreClampedAndMasterIsChannelZero) {
    audio::setVolume(0.25);
    EXPECT_DOUBLE_EQ(audio::getVolume(), 0.25);
    audio::setVolume(3, 4);
    EXPECT_DOUBLE_EQ(audio::getVolume(4), 1.0);
    audio::setVolume(-1, 4);
    EXPECT_DOUBLE_EQ(audio::getVolume(4), 0.0);
    // The master volume of 0.25 does not show in a channel's own volume.
    EXPECT_DOUBLE_EQ(audio::getVolume(1), 1.0);
}

}  // namespace

namespace {

// The mixer path, on SDL's dummy driver (nothing is heard).
TEST(AudioDeviceTest, MixerPathLoadsPlaysAndStops) {
    // Must come before init(), since SDL picks its driver when audio is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path d = fs::temp_directory_path() / ("kidsapp_audiodev_" + std::to_string(getpid()));
    fs::create_directories(d);
    writeWav(d / "tone.wav", 1000);
    audio::init(audio::Mode::Device);
    if (audio::mode() != audio::Mode::Device) {
        // GTEST_SKIP returns from the test, so the cleanup has to be done before it.
        audio::shutdown();
        fs::remove_all(d);
        GTEST_SKIP() << "no mixer on the dummy driver";
    }
    auto s = audio::loadSound((d / "tone.wav").string());
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->durationMs(), 1000, 2);
    EXPECT_FALSE(audio::loadSound((d / "none.wav").string()));
    std::vector<bool> done;
    audio::PlayOptions o;
    // An endless play cannot finish by itself, so the one completion expected below can only come
    // from stop().
    o.loops = -1;
    o.onComplete = [&](const audio::Completion& c) { done.push_back(c.completed); };
    int ch = audio::play(s, o);
    EXPECT_GE(ch, 1);
    audio::setVolume(0.5, ch);
    audio::setVolume(0.8);
    audio::pause(ch);
    EXPECT_TRUE(audio::isChannelPaused(ch));
    audio::resume(ch);
    audio::update(10);
    EXPECT_TRUE(audio::isChannelPlaying(ch));
    audio::stop(ch);
    EXPECT_EQ(done, std::vector<bool>{false});
    audio::dispose(s);
    audio::shutdown();
    unsetenv("SDL_AUDIODRIVER");
    fs::remove_all(d);
}

}  // namespace

// The program's start asks for the device in Auto mode: a window opens it (here the
// disk driver stands in for a sound card), headless and a missing device stay virtual;
// each with one log line.
TEST_F(AudioTest, AutoStartOpensTheDeviceOrSaysWhyNot) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards `before` only
    // tells whether the variable was set.
    const std::string saved = before ? before : "";
    const std::string raw = file("out.raw");
    // The disk driver writes its output to this file, which lies in the suite's folder and is
    // removed with it.
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    struct Case {
        const char* driver;
        audio::Mode mode;
        const char* line;
    } cases[] = {
        {"disk", audio::Mode::Device, "[SOUND] sounds play on the audio device (driver \"disk\")"},
        {"dummy", audio::Mode::Virtual, "[SOUND] audio driver \"dummy\" (headless)"},
        {"no_such_driver", audio::Mode::Virtual, "sounds are not mixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        // Cleared before each init() so that the count of exactly one line covers this start
        // alone.
        logcapture::clear();
        audio::init(audio::Mode::Auto);
        EXPECT_EQ(audio::mode(), c.mode);
        ASSERT_EQ(logcapture::lines().size(), 1u);
        EXPECT_NE(logcapture::lines()[0].find(c.line), std::string::npos) << logcapture::lines()[0];
        audio::shutdown();
    }
    // The environment belongs to the whole process, so later tests must find the driver as it was,
    // unset included.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

namespace {

// Samples a decoder gives for the file, as milliseconds (what playing it lasts).
double decodedMs(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    // A file that does not open gives -1, which no real length matches within the caller's
    // tolerance of 1 ms.
    if (::avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return -1;
    ::avformat_find_stream_info(fmt, nullptr);
    int si = ::av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* codec = ::avcodec_find_decoder(fmt->streams[si]->codecpar->codec_id);
    AVCodecContext* dec = ::avcodec_alloc_context3(codec);
    ::avcodec_parameters_to_context(dec, fmt->streams[si]->codecpar);
    ::avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = ::av_packet_alloc();
    AVFrame* frame = ::av_frame_alloc();
    std::int64_t samples = 0;
    auto drain = [&] {
        // One packet may yield no frame or several, so frames are taken until the decoder has none
        // ready.
        while (::avcodec_receive_frame(dec, frame) == 0) {
            samples += frame->nb_samples;
            ::av_frame_unref(frame);
        }
    };
    while (::av_read_frame(fmt, pkt) >= 0) {
        // Packets of other streams, such as a cover picture in an MP3, are read but not decoded.
        if (pkt->stream_index == si) ::avcodec_send_packet(dec, pkt);
        drain();
        ::av_packet_unref(pkt);
    }
    ::avcodec_send_packet(dec, nullptr);
    // The null packet before this puts the decoder into draining; without it, frames it still
    // holds would be missing from the count.
    drain();
    // nb_samples counts per channel, so stereo needs no halving: 11025 samples at 22050 Hz are 500
    // ms.
    double ms = 1000.0 * double(samples) / dec->sample_rate;
    ::av_frame_free(&frame);
    ::av_packet_free(&pkt);
    ::avcodec_free_context(&dec);
    ::avformat_close_input(&fmt);
    return ms;
}

}  // namespace

// Without a device, the sounds of the sample product (MP3s with and without an
// info frame, mono and stereo, WAVs) are measured from their headers as long as a
// decoder plays them, and FFmpeg is not opened for them.
TEST_F(AudioTest, SoundsAreMeasuredFromTheirHeadersAsLongAsTheyPlay) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(KIDSAPP_TEST_RESOURCES))
        if (e.path().extension() == ".mp3" || e.path().extension() == ".wav")
            files.push_back(e.path());
    // Directory iteration has no set order; sorting makes the selection below the same on each
    // run.
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 20u);
    std::vector<fs::path> some;
    // Takes about twenty files spread over the list: 45 files give a step of 2 and 23 files. The
    // assertion above also keeps the step from being 0, which would loop forever.
    for (size_t i = 0; i < files.size(); i += files.size() / 20) some.push_back(files[i]);
    some.push_back(file("half.wav"));
    for (const fs::path& p : some) {
        SCOPED_TRACE(p.string());
        auto s = audio::loadSound(p.string());
        ASSERT_TRUE(s);
        // Asked right after loading and before this file is decoded for comparison.
        EXPECT_FALSE(av::loaded());
        EXPECT_NEAR(s->durationMs(), decodedMs(p.string()), 1.0);
    }
    // A folder where a sound was expected (a voice of an empty name) is no sound.
    EXPECT_FALSE(audio::loadSound(dir().string()));
}
