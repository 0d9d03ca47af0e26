/*
 * Builds the header row for several pages and languages, taps its elements and checks where each
 * leads. addHeader lays out the logo and the buttons side by side, and a tap goes through a
 * navigator that is replaced here by one recording the scene and its options, so no scene is
 * really opened. The outcome depends on shared state that is set before the call or the tap: the
 * primary language, the configured scene names and the current word in the globals.
 */
#include "app/tools/vodui.h"

#include <string>
#include <vector>

#include "../../corelib/ui/ui_fixture.h"
#include "app/constants.h"
#include "engine/log.h"

using engine::Table;
using engine::Value;

namespace {

class VoduiTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The entries barrier and parentshome supply the scene names the parents button is
        // expected to use as its destination and its target.
        writeRes("conf/core.json",
                 R"({"contentPath": "content", "font": "DejaVu Sans",
                     "languages": {"available": ["en", "fr", "es"], "default": "en"},
                     "scenes": {"barrier": "scenes.parents.gate", "parentshome": "scenes.parents.home"}})");
        // Has to follow the writing of core.json, so that the configuration is read again from the
        // new file.
        app::GameConf::instance().reset();
        app::resetGlobals();
        // There is no logo_es and no coin_fr: the Spanish test relies on the first gap, the
        // missing picture test on the second.
        for (const char* f : {"logo_en", "logo_fr", "home", "dico", "coin_en", "coin_es"})
            picture(std::string("Assets/vod/") + f + ".png", 50, 50);
        // scenes and options grow together, so options[i] belongs to scenes[i].
        app::vodui::setNavigator([this](const std::string& s, const engine::GotoOptions& o) {
            scenes.push_back(s);
            options.push_back(o);
        });
        view = engine::display::newGroup();
    }
    void TearDown() override {
        // The navigator captures this fixture, so it must be gone before the fixture is destroyed.
        app::vodui::setNavigator(nullptr);
        app::resetGlobals();
        view.reset();
        UiFixture::TearDown();
    }
    void tap(const engine::DisplayObject& o) {
        press(o.x, o.y);
        release(o.x, o.y);
    }
    // Element k of the row is centred at W / count * (k - 0.5).
    static void expectSpread(const engine::Group& h) {
        // k counts from 0 here, hence + 0.5: three elements on a width of 1200 stand at 200, 600
        // and 1000.
        const double W = engine::display::contentWidth(), n = double(h.numChildren());
        for (size_t k = 0; k < h.numChildren(); ++k)
            EXPECT_NEAR(h.child(k)->x, W / n * (double(k) + 0.5), 1e-9) << k;
    }
    std::shared_ptr<engine::Group> view;
    std::vector<std::string> scenes;
    std::vector<engine::GotoOptions> options;
};

TEST_F(VoduiTest, LibraryInEnglishHasThreeElements) {
    app::translations().setPrimaryLanguage("en");
    auto h = app::vodui::addHeader(view.get(), "library");
    ASSERT_EQ(h->parent(), view.get());
    // On the library page itself the button leading to the library is left out; elsewhere the row
    // has four elements.
    ASSERT_EQ(h->numChildren(), 3u);
    EXPECT_EQ(h->child(0)->name, "vodui.logo");
    EXPECT_EQ(h->child(1)->name, "vodui.dico");
    EXPECT_EQ(h->child(2)->name, "vodui.parents");
    expectSpread(*h);
    // y is the centre, so 30 plus half the height of 87 puts the logo's top edge at 30.
    EXPECT_DOUBLE_EQ(h->child(0)->y, 30 + 87 / 2.0);
    EXPECT_DOUBLE_EQ(h->child(0)->width(), 199);
    EXPECT_DOUBLE_EQ(h->child(2)->height(), 122);
    EXPECT_TRUE(engine::logcapture::contains("[DEFAULT] Loading coin_en.png"));
    EXPECT_FALSE(engine::logcapture::contains("missing picture"));

    // With no current word the dictionary opens without an id.
    tap(*h->child(1));
    ASSERT_EQ(scenes, std::vector<std::string>{"scenes.licences.dico"});
    EXPECT_EQ(options[0].effect, engine::SceneEffect::CrossFade);
    EXPECT_DOUBLE_EQ(options[0].time, 1000);
    // The data table is passed even when it has no id, so the dictionary scene can look inside it
    // without a check for nil.
    EXPECT_TRUE(options[0].params.get("data").isTable());
    EXPECT_TRUE(options[0].params.get("data").get("id").isNil());

    tap(*h->child(2));
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1], "scenes.parents.gate");
    EXPECT_EQ(options[1].effect, engine::SceneEffect::None);
    // The button opens the gate and not the parents' home; the home travels along as the target.
    EXPECT_EQ(options[1].params.get("target").asString(), "scenes.parents.home");
}

TEST_F(VoduiTest, ZoomInSpanishShowsAllThreeButtonsAndTheEnglishLogo) {
    app::translations().setPrimaryLanguage("es");
    // myData has to be made a table before a word can be stored in it.
    app::globals().myData = Value(Table::make());
    app::globals().myData.set("currentWord", "gato");
    auto h = app::vodui::addHeader(view.get(), "zoom");
    ASSERT_EQ(h->numChildren(), 4u);
    expectSpread(*h);
    EXPECT_TRUE(engine::logcapture::contains("Loading coin_es.png"));
    EXPECT_FALSE(engine::logcapture::contains("missing picture"));  // logo_en was found

    // With the library button present, the dictionary moves from child 1 to child 2.
    tap(*h->child(2));
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(options[0].params.get("data").get("id").asString(), "gato");
    EXPECT_TRUE(engine::logcapture::contains("current word = gato"));
    tap(*h->child(1));
    EXPECT_EQ(scenes.back(), "scenes.licences.library");
    EXPECT_TRUE(options.back().params.get("data").isTable());
}

TEST_F(VoduiTest, BackKeyLeadsToTheLibraryUntilCleared) {
    EXPECT_FALSE(app::globals().backButtonCallback);
    app::vodui::addHeader(view.get(), "zoom");
    ASSERT_TRUE(app::globals().backButtonCallback);
    // Calls the stored callback directly, in place of a press on the back key.
    app::globals().backButtonCallback();
    EXPECT_EQ(scenes, std::vector<std::string>{"scenes.licences.library"});
    app::globals().backButtonCallback = nullptr;  // what the library does once shown
    EXPECT_EQ(scenes.size(), 1u);
}

TEST_F(VoduiTest, MissingPicturesStillGiveTappableButtons) {
    app::translations().setPrimaryLanguage("fr");  // no coin_fr.png
    // Neither a parent nor a page name is required: the row is built all the same, with its four
    // elements.
    auto h = app::vodui::addHeader(nullptr, "");
    ASSERT_EQ(h->numChildren(), 4u);
    EXPECT_TRUE(engine::logcapture::contains("missing picture Assets/vod/coin_fr.png"));
    // The element keeps its width of 120 without a picture, so there is still an area for the tap
    // to hit.
    EXPECT_DOUBLE_EQ(h->child(3)->width(), 120);
    tap(*h->child(3));
    EXPECT_EQ(scenes, std::vector<std::string>{"scenes.parents.gate"});
}

}  // namespace
