// The picture book on the sample app: zones laid over the picture at two
// window sizes, words and voices in the current language, the flag's cycle,
// an interface language outside it, the recorder (its six-second stop, what
// is available when, a recording kept for the next visit, leaving while it
// runs) and names from the entry that are no file names.
#include "scenes/games/picturebook.h"

#include <filesystem>

#include "app/Languages/translations.h"
#include "app/tools/popupManager.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/recording.h"
#include "games_fixture.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::PictureBook;

// Plays the picture book page through named taps and a simulated clock, and checks the word shown,
// the voice file playing, the state of the three recorder buttons and the recording left in
// Documents. Zones answer only after the countdown, so tests that need words go through toPlay
// first. Recorder tests switch the fed input on before they open the page, then pair feed, which
// supplies sound, with advance, which moves the time. The recording file outlives the page, which
// is how one visit's recording reaches the next.
class PictureBookGame : public PhysicsGames {
  protected:
    void TearDown() override {
        // The fed input is set outside the page and would stay on for later tests; the one without
        // a microphone needs it off.
        engine::recording::test::useFedInput(false);
        PhysicsGames::TearDown();
    }

    PictureBook* openBook(Value e = Value()) {
        if (e.isNil()) e = entry("games.Rix.picturebook3");
        return open<PictureBook>(PictureBook::kName, e);
    }
    // Past the countdown: zones respond.
    void toPlay(PictureBook& b) {
        h->advance(4000);
        // Being inside a helper, this ASSERT returns from toPlay only and does not stop the
        // calling test.
        ASSERT_TRUE(b.gameActive);
    }
    std::shared_ptr<PictureBook::Zone> zone(PictureBook& b, const std::string& id) {
        for (auto& z : b.zones)
            if (z->id == id) return z;
        return nullptr;
    }
    bool voicePlaying(const std::string& id, const std::string& lang) {
        // Voices are named by zone id and language, so "house" and "en" give house_en.wav. A name
        // that resolves to no path counts as not playing.
        auto abs = engine::files::path(
            "content/games/Rix/picturebook3/audio/" + id + "_" + lang + ".wav", BaseDir::Resources);
        return abs && engine::audio::isPlaying(*abs);
    }
    static bool anyVoicePlaying() {
        for (int ch = 1; ch <= 32; ++ch)
            if (engine::audio::isChannelPlaying(ch)) return true;
        return false;
    }
    // Samples of a tone, fed to the recording for ms.
    void feed(double ms) {
        // One second is kSampleRate samples. Feeding does not move the clock, so the callers
        // advance it themselves.
        std::vector<float> s(size_t(engine::Recording::kSampleRate * ms / 1000));
        for (size_t i = 0; i < s.size(); ++i) s[i] = 0.3f * float(std::sin(i * 0.1));
        engine::recording::test::feed(s.data(), s.size());
    }
    // The default name is the entry's id with .wav added.
    static bool recordingExists(const std::string& name = "picturebook3.wav") {
        return engine::files::exists(name, BaseDir::Documents);
    }
    // A missing button gives -1, which matches neither 1 for available nor 0.3 for unavailable.
    static double alphaOf(const engine::DisplayObjectRef& o) { return o ? o->alpha : -1; }

    // An entry of the sample whose zones are a circle and a square polygon
    // around one spot (600, 400) of its picture.
    static Value overOneSpot() {
        Value e = entry("games.Rix.picturebook3");
        // The circle reaches 40 from the spot and the square 30 to each side, so the two overlap
        // at the centre but end at different distances.
        Value pieces = engine::parseJson(R"([
            {"id": "circle", "loc": {"en": "circle"}, "x": 600, "y": 400, "radius": 40},
            {"id": "square", "loc": {"en": "square"},
             "points": [[570, 370], [630, 370], [630, 430], [570, 430]]}])");
        e.get("settings").set("pieces", pieces);
        return e;
    }
};

TEST_F(PictureBookGame, CircleAndPolygonZonesCoverTheSameSpotAtAnyWindowSize) {
    for (auto [w, hgt] : {std::pair{1200, 800}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        testsupport::AppOptions o;
        o.pixelWidth = w;
        o.pixelHeight = hgt;
        // The app is started anew in each round, because the window size is one of its start
        // options.
        startApp(o);
        auto* b = openBook(overOneSpot());
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->picture, nullptr);
        // The picture's spot on screen: its scale and horizontal offset.
        const double x = b->xOffset + 600 * b->scale, y = 400 * b->scale;
        auto pb = b->picture->contentBounds();
        // Shows that xOffset is where the picture's left edge really is, so x can be trusted for
        // the hit tests below.
        EXPECT_NEAR(pb.xMin + 600 * b->scale, x, 1e-6);
        EXPECT_NEAR(pb.yMin, 0, 1e-6);
        for (const char* id : {"circle", "square"}) {
            auto z = zone(*b, id);
            ASSERT_NE(z, nullptr) << id;
            EXPECT_TRUE(z->shape->hitTest(x, y)) << id;
            // 25 picture units lie within both the circle's 40 and the square's 30, and 45 lie
            // outside both. Scaling them keeps this true at either window size.
            EXPECT_TRUE(z->shape->hitTest(x + 25 * b->scale, y)) << id;
            EXPECT_FALSE(z->shape->hitTest(x + 45 * b->scale, y)) << id;
        }
        toPlay(*b);
        h->tap(x, y);  // the square lies above
        EXPECT_EQ(b->word->text(), "square");
    }
}

TEST_F(PictureBookGame, AZoneSaysItsWordOnlyOnceThePageIsActiveAndTheFlagSaysItAgain) {
    auto* b = openBook();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->currentLanguage, "en");
    ASSERT_TRUE(h->tapNamed("picturebook.zone.house"));
    // The tap did reach the zone, as tapNamed returned true, so the empty word comes from the
    // countdown and not from a missed tap.
    EXPECT_EQ(b->word->text(), "");  // during the countdown
    // The flag works at once, and with no zone tapped only changes the language.
    ASSERT_TRUE(h->tapNamed("picturebook.flag_en"));
    EXPECT_EQ(b->currentLanguage, "fr");
    EXPECT_EQ(b->word->text(), "");
    // No word is said (the game's own instructions may be).
    EXPECT_FALSE(voicePlaying("house", "en") || voicePlaying("house", "fr"));
    // The flag shown is the current language and a tap moves to the next, en, fr, es and back to
    // en. Each tap therefore has to name the flag that the one before brought up.
    ASSERT_TRUE(h->tapNamed("picturebook.flag_fr"));
    ASSERT_TRUE(h->tapNamed("picturebook.flag_es"));
    EXPECT_EQ(b->currentLanguage, "en");
    EXPECT_TRUE(b->flags[0].second->isVisible);
    EXPECT_FALSE(b->flags[1].second->isVisible);

    toPlay(*b);
    h->advance(3000);  // the tutorial and countdown sounds are over
    ASSERT_TRUE(h->tapNamed("picturebook.zone.house"));
    h->frames(2);
    EXPECT_EQ(b->word->text(), "house");
    EXPECT_TRUE(voicePlaying("house", "en"));
    h->advance(3000);
    ASSERT_TRUE(h->tapNamed("picturebook.flag_en"));
    h->frames(2);
    // The house is still the current zone, so changing the language shows and says its word again
    // without another tap on the picture.
    EXPECT_EQ(b->word->text(), "maison");
    EXPECT_TRUE(voicePlaying("house", "fr"));
    EXPECT_TRUE(b->flags[1].second->isVisible);
}

TEST_F(PictureBookGame, AnInterfaceLanguageOutsideTheCycleShowsNoFlag) {
    // Set before opening, because the page takes its first language from the interface.
    app::translations().setPrimaryLanguage("de");
    auto* b = openBook();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->currentLanguage, "de");
    for (auto& [lang, flag] : b->flags) EXPECT_FALSE(flag->isVisible) << lang;
    toPlay(*b);
    ASSERT_TRUE(h->tapNamed("picturebook.zone.sun"));
    EXPECT_EQ(b->word->text(), "");  // no German word on the sample
    // The zone becomes the current one even though it has no word in this language.
    EXPECT_EQ(b->currentZone, zone(*b, "sun"));
}

TEST_F(PictureBookGame, ARecordingStopsItselfAfterSixSecondsAndIsThereOnTheNextVisit) {
    // Must come before openBook, since the page shows already at opening whether recording is
    // available.
    engine::recording::test::useFedInput(true);
    auto* b = openBook();
    ASSERT_NE(b, nullptr);
    // First visit: nothing to play.
    EXPECT_EQ(alphaOf(b->playButton), 0.3);
    EXPECT_EQ(alphaOf(b->recButton), 1);
    EXPECT_EQ(alphaOf(b->stopButton), 0.3);
    ASSERT_TRUE(h->tapNamed("picturebook.play"));
    // The tap lands on the dimmed button but starts nothing, as there is no recording yet.
    EXPECT_FALSE(b->_playing);

    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    EXPECT_TRUE(b->_recording);
    EXPECT_EQ(alphaOf(b->recButton), 0.3);  // one recording at a time
    EXPECT_EQ(alphaOf(b->stopButton), 1);
    // After five rounds 5000 ms have passed and the recording still runs. The 1100 ms below bring
    // it to 6100, just past the limit of six seconds, with nobody tapping stop.
    for (int i = 0; i < 5; ++i) {
        feed(1000);
        h->advance(1000);
    }
    EXPECT_TRUE(b->_recording);
    feed(1000);
    h->advance(1100);
    EXPECT_FALSE(b->_recording);
    EXPECT_TRUE(recordingExists());
    EXPECT_EQ(alphaOf(b->playButton), 1);
    EXPECT_EQ(alphaOf(b->stopButton), 0.3);

    pressBack();
    // A new page, which can know of the recording only from the file.
    b = openBook();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(alphaOf(b->playButton), 1);
    // Playing back: rec unavailable, stop available, until the end.
    ASSERT_TRUE(h->tapNamed("picturebook.play"));
    EXPECT_TRUE(b->_playing);
    EXPECT_EQ(alphaOf(b->recButton), 0.3);
    EXPECT_EQ(alphaOf(b->stopButton), 1);
    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    EXPECT_FALSE(b->_recording);
    // Longer than the six seconds recorded, so playback ends by itself and rec becomes available
    // again.
    h->advance(7000);
    EXPECT_FALSE(b->_playing);
    EXPECT_EQ(alphaOf(b->recButton), 1);
}

TEST_F(PictureBookGame, StopEndsARecordingEarlyAndPlayDoesNothingMeanwhile) {
    engine::recording::test::useFedInput(true);
    auto* b = openBook();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    feed(1000);
    h->advance(1000);
    ASSERT_TRUE(h->tapNamed("picturebook.stop"));
    EXPECT_FALSE(b->_recording);
    ASSERT_TRUE(recordingExists());
    // Started a second time with a finished file already there, so play is refused because of the
    // running recording and not for want of something to play.
    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    ASSERT_TRUE(h->tapNamed("picturebook.play"));
    EXPECT_FALSE(b->_playing);
    ASSERT_TRUE(h->tapNamed("picturebook.stop"));
}

TEST_F(PictureBookGame, WithoutAMicrophoneRecShowsUnavailableAndATapSaysWhy) {
    auto* b = openBook();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(alphaOf(b->recButton), 0.3) << "shown unavailable from the start";
    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    EXPECT_FALSE(b->_recording);
    EXPECT_EQ(alphaOf(b->recButton), 0.3);
    EXPECT_EQ(alphaOf(b->stopButton), 0.3);
    // Checked first, because the popup's text is read only if one is open.
    ASSERT_TRUE(app::popupManager().popupActive);
    EXPECT_EQ(app::popupManager().currentPopup.get("text").asString(), app::_t("no_microphone"));
    EXPECT_FALSE(recordingExists());
}

TEST_F(PictureBookGame, LeavingStopsTheRecordingAndThePlaybackAndTheirEndsTouchNothing) {
    engine::recording::test::useFedInput(true);
    auto* b = openBook();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    feed(2000);
    h->advance(1000);
    pressBack();  // mid-recording
    EXPECT_TRUE(recordingExists()) << "the recording ends complete when the page is left";
    // 7000 ms after the start, well past the moment the automatic stop was due.
    h->advance(6000);  // the six-second stop was cancelled with the page

    b = openBook();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(h->tapNamed("picturebook.play"));
    ASSERT_TRUE(b->_playing);
    auto abs = engine::files::path("picturebook3.wav", BaseDir::Documents);
    // Makes sure the playback is really running, otherwise the check after leaving would prove
    // nothing.
    ASSERT_TRUE(abs && engine::audio::isPlaying(*abs));
    pressBack();  // mid-playback
    EXPECT_FALSE(engine::audio::isPlaying(*abs));
    h->advance(3000);
    EXPECT_NE(engine::composer().currentName(), PictureBook::kName);
}

TEST_F(PictureBookGame, NamesThatAreNoFileNamesWriteNothingAndPlayNothing) {
    engine::recording::test::useFedInput(true);
    Value e = entry("games.Rix.picturebook3");
    // Used as a file name, this id would put the recording one directory above Documents.
    e.set("id", "../x");
    Value pieces = engine::parseJson(R"([
        {"id": "a/b", "loc": {"en": "slash"}, "x": 600, "y": 400, "radius": 80}])");
    e.get("settings").set("pieces", pieces);
    auto* b = openBook(e);
    ASSERT_NE(b, nullptr);
    // The fed input is on, so only the refused name can make rec unavailable.
    EXPECT_EQ(alphaOf(b->recButton), 0.3);
    ASSERT_TRUE(h->tapNamed("picturebook.rec"));
    EXPECT_FALSE(b->_recording);
    feed(1000);
    h->advance(1000);
    const auto docs = *engine::files::path("", BaseDir::Documents);
    // Nothing may be written at the place the id points to, nor, as checked next, under its last
    // part inside Documents.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(docs) / ".." / "x.wav"));
    EXPECT_FALSE(engine::files::exists("x.wav", BaseDir::Documents));

    toPlay(*b);
    // Lets the tutorial and countdown sounds end, since anyVoicePlaying looks at all 32 channels
    // and would count them too.
    h->advance(3000);
    ASSERT_TRUE(h->tapNamed("picturebook.zone.a/b"));
    // Only the voice depends on the id as a file name; the word comes from the entry and is still
    // shown.
    EXPECT_EQ(b->word->text(), "slash");
    EXPECT_TRUE(h->logged("refused voice name \"a/b\""));
    EXPECT_FALSE(anyVoicePlaying());
}

}  // namespace
