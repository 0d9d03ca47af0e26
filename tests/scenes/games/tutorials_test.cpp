// Every game of the sample product speaks: opened as the child opens it, each
// mini-game says something (what to do, the word to find) within its first
// five seconds (the countdown included), in the chosen language, from a voice
// it ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/game/miniGameScene.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "games_fixture.h"

namespace {

namespace fs = std::filesystem;

// The sample's game entries, "games.<series>.<id>".
std::vector<std::string> sampleGames() {
    std::vector<std::string> out;
    const fs::path root = fs::path(KIDSAPP_TEST_RESOURCES) / "content" / "games";
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Each content.json below the root is looked at, however deep its folder; other files are
        // passed over.
        if (e.path().filename() != "content.json") continue;
        std::ifstream in(e.path());
        // With exceptions off, malformed JSON comes back as a discarded value, which fails
        // is_object() below and is skipped. That check has to come first, because value() throws
        // on anything but an object.
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object() && j.value("type", "") == "games" && j.contains("gameEngine"))
            out.push_back(j.value("fullid", ""));
    }
    // Directory iteration has no set order; sorting makes each run open the games in the same
    // sequence.
    std::sort(out.begin(), out.end());
    return out;
}

class GameVoices : public PhysicsGames, public ::testing::WithParamInterface<std::string> {};

TEST_P(GameVoices, EachSampleGameSaysWhatToDo) {
    const std::string lang = GetParam();
    app::translations().setPrimaryLanguage(lang);
    app::translations().setSecondaryLanguage(lang);
    const auto games = sampleGames();
    ASSERT_GE(games.size(), 20u);
    // The voices in that language: the app's own and the content's.
    std::vector<std::string> voices;
    const fs::path res = KIDSAPP_TEST_RESOURCES;
    for (const auto& e : fs::recursive_directory_iterator(res)) {
        const std::string rel = fs::relative(e.path(), res).string();
        const std::string ext = e.path().extension().string();
        // For "en", both "x/en/a.mp3" and "x/a_en.wav" match, but "x/a_en.mp3" does not: the
        // suffix form is taken for .wav only.
        if ((ext == ".mp3" || ext == ".wav") &&
            (rel.find("/" + lang + "/") != std::string::npos || rel.ends_with("_" + lang + ".wav")))
            voices.push_back(rel);
    }
    ASSERT_GE(voices.size(), 20u);
    std::set<std::string> scenes;
    for (const auto& fullid : games) {
        SCOPED_TRACE(fullid);
        // Reset before the game starts, so requests made while its scene is still coming in count
        // too.
        corelib::audioManager().reset();
        app::contentManager().startContent(fullid);
        ASSERT_TRUE(h->runUntil(
            [] {
                // Home is settled when the wait begins, so the transition check alone could pass
                // before the game has opened.
                return !engine::composer().inTransition() &&
                       engine::composer().currentName() != app::gameConfLoader().HOMESCREEN();
            },
            10000));
        // An entry that opens another kind of scene is skipped, not failed; the count after the
        // loop keeps such skips from emptying the test.
        auto* game = dynamic_cast<app::MiniGameScene*>(engine::composer().current());
        if (game) {
            scenes.insert(engine::composer().currentName());
            h->advance(5000);
            std::vector<std::string> heard;
            for (const auto& v : voices)
                if (corelib::audioManager().hasBeenRequested(v)) heard.push_back(v);
            EXPECT_FALSE(heard.empty()) << engine::composer().currentName() << " says nothing";
        }
        // The next wait tells a game by its not being home, so each round must end there.
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
        ASSERT_TRUE(h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 10000));
    }
    // A set of scene names: several entries played by one scene count once.
    EXPECT_GE(scenes.size(), 15u) << "the mini-games met";
}

INSTANTIATE_TEST_SUITE_P(Languages, GameVoices, ::testing::Values("en", "fr"));

}  // namespace
