/*
 * Runs the shared audio manager on short generated tones, with advance moving the clock on so that
 * sounds end and completions fire. Two ways of playing are covered: the voice queue, which plays
 * one voice after another, and direct play, which can skip paths recorded as played in a file
 * under Documents. Fade-out, unloading and core sounds then decide what is still loaded. A sound
 * has to be preloaded before it can get a channel; without that its completion runs at once.
 */
#include "corelib/tools/audioManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/kit_fixture.h"
#include "engine/files.h"
#include "engine/log.h"

using corelib::AudioManager;
using corelib::audioManager;
using engine::BaseDir;
using engine::Value;

namespace {

// Starts each test with three ordinary sounds loaded, of lengths 500, 300 and 200. Tests that need
// a sound to outlast a fade write a longer one themselves.
class AudioManagerTest : public kittest::KitFixture {
  protected:
    void SetUp() override {
        KitFixture::SetUp();
        writeTone("sfx/a.wav", 500);
        writeTone("sfx/b.wav", 300);
        writeTone("sfx/c.wav", 200);
        for (auto p : {"sfx/a.wav", "sfx/b.wav", "sfx/c.wav"})
            audioManager().preloadSound(p, BaseDir::Caches);
    }
    // Wraps a plain callback as the onComplete option. A table passed as extra keeps its own
    // fields, such as force; anything else is replaced by a new table.
    static Value opts(std::function<void()> done, Value extra = Value()) {
        Value o = extra.isTable() ? extra : Value(engine::Table::make());
        o.set("onComplete", Value([done](const engine::Args&) {
                  done();
                  return Value();
              }));
        return o;
    }
};

TEST_F(AudioManagerTest, VoicesPlayInOrderEachCompletionAfterTheNextStarted) {
    auto& am = audioManager();
    std::vector<std::string> events;
    auto voice = [&](const std::string& p) {
        // The completion notes which paths are active and how long the queue is at the moment it
        // runs. The path is captured by value because the parameter is gone by the time the sound
        // ends.
        am.playVoice(p, opts([&, p] {
                         std::string now;
                         for (auto q : {"sfx/a.wav", "sfx/b.wav", "sfx/c.wav"})
                             if (am.isActive(q)) now += q;
                         events.push_back("done " + p + " while [" + now + "] queue " +
                                          std::to_string(am.voiceQueueSize()));
                     }));
    };
    voice("sfx/a.wav");
    voice("sfx/b.wav");
    voice("sfx/c.wav");
    EXPECT_TRUE(am.isActive("sfx/a.wav"));
    EXPECT_FALSE(am.isActive("sfx/b.wav"));
    // The playing voice counts as queued: one playing and two waiting make 3.
    EXPECT_EQ(am.voiceQueueSize(), 3u);
    // 500 + 300 + 200 = 1000, so 1200 is enough for all three.
    advance(1200);
    ASSERT_EQ(events.size(), 3u);
    // When the completion of a runs, a has already left the queue and b has started, hence b
    // active and 2 left. The last completion sees an empty queue.
    EXPECT_EQ(events[0], "done sfx/a.wav while [sfx/b.wav] queue 2");
    EXPECT_EQ(events[1], "done sfx/b.wav while [sfx/c.wav] queue 1");
    EXPECT_EQ(events[2], "done sfx/c.wav while [] queue 0");
    EXPECT_FALSE(am.voicePlaying());
}

TEST_F(AudioManagerTest, RepeatedVoicesAreDroppedUnlessForcedAndNeverWhilePlaying) {
    auto& am = audioManager();
    int doneA = 0, doneB = 0;
    am.playVoice("sfx/a.wav", opts([&] { ++doneA; }));
    am.playVoice("sfx/a.wav", opts([&] { ++doneA; }), true);  // playing: dropped even forced
    am.playVoice("sfx/b.wav", opts([&] { ++doneB; }));
    am.playVoice("sfx/b.wav", opts([&] { ++doneB; }));  // last in the queue: dropped
    EXPECT_EQ(am.voiceQueueSize(), 2u);
    // b is waiting, not playing, so force lets it in again and the queue becomes a, b, b.
    am.playVoice("sfx/b.wav", opts([&] { ++doneB; }), true);  // forced double
    EXPECT_EQ(am.voiceQueueSize(), 3u);
    advance(2000);
    // A dropped request does not call its completion: two requests for a give one call, three for
    // b give two.
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 2);
    EXPECT_TRUE(engine::logcapture::contains("PlayVoice : sfx/a.wav already active, returning"));
    EXPECT_TRUE(
        engine::logcapture::contains("PlayVoice : sfx/b.wav already at top of pile, returning"));
}

TEST_F(AudioManagerTest, UnloadedVoiceMovesTheQueueOnAtOnce) {
    auto& am = audioManager();
    std::vector<std::string> order;
    am.playVoice("sfx/missing.wav", opts([&] { order.push_back("missing"); }));
    am.playVoice("sfx/b.wav", opts([&] { order.push_back("b"); }));
    // No time has passed yet. The missing voice completed without waiting, and b did not get stuck
    // behind it.
    EXPECT_EQ(order, std::vector<std::string>{"missing"});
    EXPECT_TRUE(am.isActive("sfx/b.wav"));
    advance(400);
    EXPECT_EQ(order, (std::vector<std::string>{"missing", "b"}));
}

TEST_F(AudioManagerTest, PlayOnceMemorySurvivesARestart) {
    auto& am = audioManager();
    int done = 0;
    // The last argument asks to skip a path already recorded as played. Nothing is recorded yet,
    // so a gets a channel.
    EXPECT_GT(am.play("sfx/a.wav", opts([&] { ++done; }), true), 0);
    // Requested while not loaded, and while sound is off: both count as played.
    am.play("sfx/never_loaded.wav", opts([&] { ++done; }));
    am.soundEnabled = false;
    am.play("sfx/b.wav", opts([&] { ++done; }));
    // These two are the requests that made no sound. The completion of a follows when its 500 are
    // over, even though sound was turned off meanwhile.
    EXPECT_EQ(done, 2);
    advance(600);
    EXPECT_EQ(done, 3);

    auto text = engine::files::readFile(AudioManager::kDataFile, BaseDir::Documents);
    ASSERT_TRUE(text);
    Value saved = engine::parseJson(*text);
    for (auto p : {"sfx/a.wav", "sfx/never_loaded.wav", "sfx/b.wav"})
        EXPECT_EQ(saved.get(p), Value(true)) << p;

    am.reset();  // a new run: the memory comes back from the file
    // a and b are loaded again so that a 0 from play below comes from the memory and not from an
    // unloaded sound.
    for (auto p : {"sfx/a.wav", "sfx/b.wav", "sfx/never_loaded.wav"})
        am.preloadSound(p, BaseDir::Caches);
    for (auto p : {"sfx/a.wav", "sfx/b.wav", "sfx/never_loaded.wav"}) {
        int called = 0;
        // A skipped path gives channel 0 but still completes, once, so a caller waiting for the
        // end can go on.
        EXPECT_EQ(am.play(p, opts([&] { ++called; }), true), 0) << p;
        EXPECT_EQ(called, 1) << p;
        EXPECT_FALSE(am.isActive(p));
    }
    EXPECT_TRUE(engine::logcapture::contains("already read so going to callback for sfx/a.wav"));
    // A path never requested still plays once.
    am.preloadSound("sfx/c.wav", BaseDir::Caches);
    EXPECT_GT(am.play("sfx/c.wav", Value(), true), 0);
}

TEST_F(AudioManagerTest, BrokenMemoryFileGivesAnEmptyMemory) {
    engine::files::writeFile(AudioManager::kDataFile, "{not json", BaseDir::Documents);
    EXPECT_GT(audioManager().play("sfx/a.wav", Value(), true), 0);
    // The play above saved the memory again, replacing the unreadable text with whole JSON.
    Value saved =
        engine::parseJson(*engine::files::readFile(AudioManager::kDataFile, BaseDir::Documents));
    EXPECT_EQ(saved.get("sfx/a.wav"), Value(true));
}

TEST_F(AudioManagerTest, SecondPlayNeedsForceAndTheUnforcedOneNeverCompletes) {
    auto& am = audioManager();
    int first = 0, second = 0, forced = 0;
    int ch = am.play("sfx/a.wav", opts([&] { ++first; }));
    EXPECT_GT(ch, 0);
    // The path is still playing, so the request is turned away with 0 and its completion is
    // dropped.
    EXPECT_EQ(am.play("sfx/a.wav", opts([&] { ++second; })), 0);
    Value f = engine::Table::make();
    f.set("force", true);
    // A forced request gets a channel of its own and handle moves to it. The first play still
    // delivers its completion, once.
    int ch2 = am.play("sfx/a.wav", opts([&] { ++forced; }, f));
    EXPECT_GT(ch2, 0);
    EXPECT_NE(ch2, ch);
    EXPECT_EQ(am.handle("sfx/a.wav"), ch2);
    advance(700);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(am.isActive("sfx/a.wav"));
}

TEST_F(AudioManagerTest, FadeoutAndKillOfAPlayingPathFadesUnloadsAndRestoresVolume) {
    auto& am = audioManager();
    writeTone("sfx/long.wav", 5000);
    am.preloadSound("sfx/long.wav", BaseDir::Caches);
    // These voices are not the path being faded; they are here to show that a fade-out empties the
    // voice queue as well.
    am.playVoice("sfx/b.wav");
    am.playVoice("sfx/c.wav");
    int ch = am.play("sfx/long.wav");
    engine::audio::setVolume(0.8, ch);
    am.fadeoutAndKill("sfx/long.wav", 500);
    EXPECT_EQ(am.voiceQueueSize(), 0u);
    EXPECT_FALSE(am.voicePlaying());
    // At 400 of 500 the sound is still fading and must stay loaded. At 700 it is stopped, unloaded
    // and without a handle.
    advance(400);
    EXPECT_TRUE(am.isLoaded("sfx/long.wav"));
    advance(300);
    EXPECT_FALSE(engine::audio::isChannelActive(ch));
    EXPECT_FALSE(am.isLoaded("sfx/long.wav"));
    EXPECT_EQ(am.handle("sfx/long.wav"), 0);
    // The channel will carry other sounds later, so the fade has to put back the volume it found.
    EXPECT_DOUBLE_EQ(engine::audio::getVolume(ch), 0.8);
}

TEST_F(AudioManagerTest, APathPreloadedAgainDuringItsFadeoutStaysLoaded) {
    // The next screen preloads the music the last one is fading out.
    auto& am = audioManager();
    writeTone("sfx/long.wav", 5000);
    am.preloadSound("sfx/long.wav", BaseDir::Caches);
    am.play("sfx/long.wav");
    am.fadeoutAndKill("sfx/long.wav", 500);
    advance(200);
    // Preloading in mid-fade calls off the unload due at the end. 200 + 1000 lies well past the
    // 500 of the fade, so a late unload would show.
    am.preloadSound("sfx/long.wav", BaseDir::Caches);
    advance(1000);
    EXPECT_TRUE(am.isLoaded("sfx/long.wav"));
    EXPECT_GT(am.play("sfx/long.wav"), 0);
    // A later fade-out unloads it as usual.
    am.fadeoutAndKill("sfx/long.wav", 300);
    advance(500);
    EXPECT_FALSE(am.isLoaded("sfx/long.wav"));
}

TEST_F(AudioManagerTest, FadeoutAndKillOfAFinishedPathLeavesItsOldChannelAlone) {
    auto& am = audioManager();
    int chA = am.play("sfx/c.wav");
    advance(400);  // c ended; its channel is free again
    writeTone("sfx/long.wav", 5000);
    am.preloadSound("sfx/long.wav", BaseDir::Caches);
    int chLong = am.play("sfx/long.wav");
    ASSERT_EQ(chLong, chA);  // the lowest free channel: the one c used
    engine::audio::setVolume(0.9, chLong);
    // The old channel of c now carries the long tone. A fade that went by the remembered channel
    // number would silence the wrong sound; here c is just unloaded.
    am.fadeoutAndKill("sfx/c.wav", 500);
    advance(1000);
    EXPECT_TRUE(am.isActive("sfx/long.wav"));
    EXPECT_TRUE(engine::audio::isChannelPlaying(chLong));
    EXPECT_DOUBLE_EQ(engine::audio::getVolume(chLong), 0.9);
    EXPECT_FALSE(am.isLoaded("sfx/c.wav"));
}

TEST_F(AudioManagerTest, FadeoutAndKillOfANeverPlayedPathKeepsItLoaded) {
    auto& am = audioManager();
    am.fadeoutAndKill("sfx/a.wav");
    advance(1500);
    // A sound preloaded but not yet heard is still waiting for its first play, so the fade-out
    // must not unload it.
    EXPECT_TRUE(am.isLoaded("sfx/a.wav"));
}

TEST_F(AudioManagerTest, CoreSoundsStayThroughUnloadsAndFadeouts) {
    auto& am = audioManager();
    writeTone("sfx/music.wav", 3000);
    am.preloadSound("sfx/music.wav", BaseDir::Caches, true);
    am.preloadSound("sfx/music.wav", BaseDir::Caches);  // already core: nothing more
    EXPECT_TRUE(am.isCoreSound("sfx/music.wav"));
    EXPECT_FALSE(am.isOrdinarySound("sfx/music.wav"));
    am.play("sfx/music.wav");
    am.fadeoutAndKill("sfx/music.wav", 200);
    advance(300);
    // The fade still stops a core sound and clears its handle; what is left out is the unloading,
    // so it can play again below without another preload.
    EXPECT_FALSE(am.isActive("sfx/music.wav"));
    EXPECT_EQ(am.handle("sfx/music.wav"), 0);
    am.unloadSoundList();
    EXPECT_FALSE(am.isLoaded("sfx/a.wav"));
    EXPECT_TRUE(am.isLoaded("sfx/music.wav"));
    EXPECT_GT(am.play("sfx/music.wav"), 0);
}

TEST_F(AudioManagerTest, ContentFolderFallsBackToTheResources) {
    auto& am = audioManager();
    // No test wrote this file to the caches, so it can load only from the resources. A path found
    // in neither place stays unloaded, without an exception.
    am.preloadSound("Assets/game/win.mp3", BaseDir::Caches);
    EXPECT_TRUE(am.isLoaded("Assets/game/win.mp3"));
    am.preloadSound("Assets/game/nothing_here.mp3", BaseDir::Caches);
    EXPECT_FALSE(am.isLoaded("Assets/game/nothing_here.mp3"));
}

TEST_F(AudioManagerTest, MissingPathCallsTheCompletionAndRecordsNothing) {
    int done = 0;
    EXPECT_EQ(audioManager().play(Value(), opts([&] { ++done; })), 0);
    EXPECT_EQ(done, 1);
    // Without a path there is no key to remember, so the memory file is not even created.
    EXPECT_FALSE(engine::files::exists(AudioManager::kDataFile, BaseDir::Documents));
}

}  // namespace
