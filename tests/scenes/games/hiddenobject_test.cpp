// The hidden-object game: the sample's composed picture fitted into the play
// area, questions as many as the objects (at most six) each asked once and
// never for scenery or a later layer of a name already listed, the answer's
// burst and the win, a name without an item still spoken, layers whose file
// or name cannot be a path skipped, and an entry without a readable layer file.
#include "scenes/games/hiddenobject.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "app/Languages/translations.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "games_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::HiddenObject;
namespace fs = std::filesystem;

const char* kSample = "games.Morvale.hiddenobject3";

class HiddenObjectGame : public PhysicsGames {
  protected:
    void TearDown() override {
        if (!fixture.empty()) fs::remove_all(fixture);
        PhysicsGames::TearDown();
    }
    HiddenObject* openGame(const Value& e) { return open<HiddenObject>(HiddenObject::kName, e); }

    // An entry over a folder of our own in the resources, holding the given
    // layers.json text (none when empty) and the sample's apple picture.
    Value fixtureEntry(const std::string& layersJson) {
        Value e = entry(kSample);
        const std::string rel =
            "content/test-fixtures/" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        auto root = engine::files::path(rel, engine::BaseDir::Resources);
        EXPECT_TRUE(root);
        fixture = *root;
        fs::remove_all(fixture);
        fs::create_directories(fixture);
        auto apple = engine::files::path(e.get("path").asString() + "/apple.png",
                                         engine::BaseDir::Resources);
        EXPECT_TRUE(apple);
        fs::copy_file(*apple, fixture + "/apple.png");
        if (!layersJson.empty()) std::ofstream(fixture + "/layers.json") << layersJson;
        e.set("path", rel);
        return e;
    }
    // n findable layers over the apple picture, named by `names`, and scenery.
    static std::string layers(const std::vector<std::string>& names) {
        std::string s = R"({"width": 1000, "height": 500, "layers": [)";
        int i = 0;
        for (const auto& n : names) {
            s += R"({"filename": "apple", "name": ")" + n + R"(", "x": )" +
                 std::to_string(60 + 110 * i++) +
                 R"(, "y": 100, "width": 100, "height": 100, "static": false},)";
        }
        s +=
            R"({"filename": "apple", "name": "bg", "x": 500, "y": 400, "width": 200, "height": 100}]})";
        return s;
    }
    void toPlay() { h->advance(100 + 4000 + 50); }
    void tapObject(const HiddenObject::LayerObject& o) {
        auto b = o.object->contentBounds();
        h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Taps every answer in turn; gives the names asked, in order.
    std::vector<std::string> playToTheEnd(HiddenObject& g) {
        std::vector<std::string> asked;
        for (int guard = 0; guard < 10 && g.answer && g.frame->endType.empty(); ++guard) {
            asked.push_back(g.answer->text);
            // Every question shows a picture in its bubble and a caption that is a text.
            EXPECT_TRUE(g.frame->item) << g.answer->text;
            if (g.frame->HUDQuestion) {
                EXPECT_EQ(g.frame->HUDQuestion->text().find('&'), std::string::npos)
                    << g.frame->HUDQuestion->text();
            }
            tapObject(*g.answer);
            h->advance(1100);
        }
        return asked;
    }
    std::string fixture;
};

TEST_F(HiddenObjectGame, TheSampleFitsThePlayAreaAndAsksSixOfItsSevenNamesOnce) {
    auto* g = openGame(entry(kSample));
    ASSERT_NE(g, nullptr);
    auto& rr = *g->frame->roundedRect;
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_DOUBLE_EQ(rr.width(), W - 100);
    EXPECT_DOUBLE_EQ(rr.height(), H - 120);
    EXPECT_DOUBLE_EQ(rr.y, (H + 110) / 2);
    EXPECT_FALSE(rr.isVisible);
    EXPECT_DOUBLE_EQ(g->scale, std::min((W - 100) / 1200, (H - 120) / 800));
    ASSERT_EQ(g->layers.size(), 9u);
    EXPECT_EQ(g->assetList.size(), 7u);
    EXPECT_EQ(g->maxQuestions, 6);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "0 / 6");
    // The cat's place: the corner plus its centre in picture units, scaled.
    std::shared_ptr<HiddenObject::LayerObject> cat, scenery, laterApple;
    for (auto& l : g->layers) {
        if (l->text == "cat") cat = l;
        if (l->text == "bg") scenery = l;
        if (l->data.get("filename").asString() == "apple_tree") laterApple = l;
    }
    ASSERT_TRUE(cat && scenery && laterApple);
    EXPECT_DOUBLE_EQ(cat->object->x, rr.x - 600 * g->scale + 620 * g->scale);
    EXPECT_DOUBLE_EQ(cat->object->y, rr.y - 400 * g->scale + 560 * g->scale);
    EXPECT_DOUBLE_EQ(cat->object->width(), 120 * g->scale);
    EXPECT_FALSE(scenery->findable);
    EXPECT_NE(g->assetList.at("apple"), laterApple);
    // The first listed is on top.
    const auto& kids = g->frame->activityLayer->children();
    auto at = [&](const engine::DisplayObjectRef& o) {
        return std::find(kids.begin(), kids.end(), o);
    };
    EXPECT_GT(at(g->assetList.at("apple")->object), at(cat->object));

    EXPECT_EQ(g->answer, nullptr) << "no question during the countdown";
    toPlay();
    ASSERT_TRUE(g->answer);
    const auto asked = playToTheEnd(*g);
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 6u);
    for (const auto& n : asked) EXPECT_NE(n, "bg");
    EXPECT_FALSE(laterApple->isClicked);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "6 / 6");
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(HiddenObjectGame, QuestionsAreAsManyAsTheObjectsUpToSix) {
    struct Case {
        std::vector<std::string> names;
        int questions;
    };
    for (const Case& c : {Case{{"apple", "ball", "cat", "duck", "egg", "fish", "hat", "kite"}, 6},
                          Case{{"apple", "ball", "cat", "duck"}, 4}, Case{{}, 0}}) {
        SCOPED_TRACE(c.names.size());
        h->clearLog();
        auto* g = openGame(fixtureEntry(layers(c.names)));
        if (c.questions == 0) {
            // Nothing to find is nothing won: the game ends as back, saying why.
            EXPECT_TRUE(h->logged("nothing to play (no findable layer"));
            ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
            EXPECT_EQ(endScreen()->endtype, "back");
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->maxQuestions, c.questions);
        EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "0 / " + std::to_string(c.questions));
        toPlay();
        const auto asked = playToTheEnd(*g);
        EXPECT_EQ(int(asked.size()), c.questions);
        EXPECT_EQ(int(std::set<std::string>(asked.begin(), asked.end()).size()), c.questions);
        EXPECT_EQ(g->frame->endType, "win");
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    }
}

TEST_F(HiddenObjectGame, OnlyTheAnswerReactsAndANameWithoutAnItemIsStillSpoken) {
    auto* g = openGame(fixtureEntry(layers({"drum", "ball"})));
    ASSERT_NE(g, nullptr);
    toPlay();
    // The ball is a series item: its picture sits in the bubble. Ask until the drum comes.
    ASSERT_TRUE(g->answer);
    if (g->answer->text == "ball") {
        EXPECT_TRUE(g->frame->item);
        auto drum = g->assetList.at("drum");
        tapObject(*drum);  // not the answer: nothing
        EXPECT_EQ(g->frame->HUDScore->score, 0);
        EXPECT_FALSE(drum->isClicked);
        tapObject(*g->answer);
        h->advance(1100);
    }
    ASSERT_TRUE(g->answer);
    ASSERT_EQ(g->answer->text, "drum");
    const std::string voice = app::translations().getItemAudioPath("drum");
    EXPECT_EQ(g->frame->questionAudio, voice);
    // A name the series lacks: the bubble shows the layer's own picture, the
    // caption its name.
    ASSERT_TRUE(g->frame->item);
    EXPECT_EQ(g->frame->item->name, "questionItem");
    ASSERT_TRUE(g->frame->HUDQuestion);
    EXPECT_EQ(g->frame->HUDQuestion->text(), app::_t("drum"));
    EXPECT_EQ(g->frame->HUDQuestion->text().find('&'), std::string::npos);
    auto file = engine::files::path(voice, engine::BaseDir::Resources);
    ASSERT_TRUE(file);
    bool spoken = false;
    for (int i = 0; i < 30 && !spoken; ++i) {
        spoken = engine::audio::isPlaying(*file);
        h->frames(1);
    }
    EXPECT_TRUE(spoken);
    // Tapped twice: counted once; it bursts, grows and fades.
    auto drum = g->answer;
    const double before = g->frame->HUDScore->score;
    tapObject(*drum);
    tapObject(*drum);
    EXPECT_EQ(g->frame->HUDScore->score, before + 1);
    EXPECT_TRUE(drum->isClicked);
    h->advance(500);
    EXPECT_GT(drum->object->xScale, 1.5);
    EXPECT_LT(drum->object->alpha, 0.8);
    h->advance(700);
    EXPECT_FALSE(drum->object->parent());
    EXPECT_FALSE(g->assetList.count("drum"));
    playToTheEnd(*g);
    EXPECT_EQ(g->frame->endType, "win");
}

TEST_F(HiddenObjectGame, LayersWhoseFileOrNameCannotBeAPathAreSkipped) {
    std::string json = layers({"ball"});
    json.insert(
        json.find('[') + 1,
        R"({"filename": "apple", "name": "../x", "x": 300, "y": 100, "width": 100, "height": 100, "static": false},
                   {"filename": "../apple", "name": "cat", "x": 300, "y": 300, "width": 100, "height": 100, "static": false},
                   {"filename": "/etc/apple", "name": "duck", "x": 500, "y": 300, "width": 100, "height": 100, "static": false},
                   {"filename": "apple", "name": "a\\b", "x": 700, "y": 300, "width": 100, "height": 100, "static": false},)");
    h->clearLog();
    auto* g = openGame(fixtureEntry(json));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->layers.size(), 2u);  // the ball and the scenery
    EXPECT_EQ(g->assetList.size(), 1u);
    EXPECT_TRUE(g->assetList.count("ball"));
    EXPECT_TRUE(h->logged("[HIDDENOBJECT] layer refused: filename \"apple\", name \"../x\""));
    EXPECT_TRUE(h->logged("name \"cat\""));
    EXPECT_EQ(g->maxQuestions, 1);
}

// Numbers out of range are refused where they are read, each with a line naming
// the layer and the field: a size of 1e300 leaves the layer without its picture,
// a position as text puts it at the corner.
TEST_F(HiddenObjectGame, LayerNumbersOutOfRangeAreRefusedWithALine) {
    auto* g = openGame(
        fixtureEntry(R"({"width": 1000, "height": 500, "layers": [)"
                     R"({"filename": "apple", "name": "ball", "x": "NaN", "y": 100, "width": 100,)"
                     R"( "height": 100, "static": false},)"
                     R"({"filename": "apple", "name": "cat", "x": 170, "y": 100, "width": 1e300,)"
                     R"( "height": -4, "static": false}]})"));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(h->logged("layer ball: field \"x\" (string) is no coordinate; refused"));
    EXPECT_TRUE(h->logged("layer cat: field \"width\""));
    EXPECT_TRUE(h->logged("layer cat: field \"height\""));
    EXPECT_EQ(g->assetList.size(), 1u);
    EXPECT_TRUE(g->assetList.count("ball"));
    EXPECT_EQ(g->maxQuestions, 1);
}

TEST_F(HiddenObjectGame, WithoutAReadableLayerFileTheGameEndsAsBack) {
    for (const std::string& json : {std::string(), std::string("{\"layers\": [ broken")}) {
        SCOPED_TRACE(json);
        h->clearLog();
        openGame(fixtureEntry(json));
        EXPECT_TRUE(h->logged("[HIDDENOBJECT] no readable layers.json"));
        EXPECT_TRUE(h->logged("nothing to play (no layers to find)"));
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
        EXPECT_EQ(endScreen()->endtype, "back");
    }
}

}  // namespace
