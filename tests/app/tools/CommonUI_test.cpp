/*
 * Builds the older shared controls from small sheets generated on the fly and works them with
 * simulated touches. The fixture writes pictures and their frame tables into the test's resource
 * folder first, because the controls look up frames by name when they are created. The tests then
 * check geometry, visible frames and callback counts, and two of them render a whole screen.
 * Sheet, control and user state is shared between tests, so the fixture and the top bar test put
 * it back.
 */
#include "app/tools/CommonUI.h"

#include <filesystem>

#include "../../corelib/ui/ui_fixture.h"
#include "app/core/Preferences.h"
#include "app/tools/SheetHelper.h"
#include "app/tools/questionnaire.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/widgets.h"

namespace cu = app::CommonUI;

namespace {

class LegacyUiTest : public UiFixture {
  protected:
    // The base fixture goes first, since the sheet and the JSON are written with its helpers into
    // its folder.
    void SetUp() override {
        UiFixture::SetUp();
        app::SheetHelper::resetForTests();
        sheet("Assets.legacy", 2, 40, 40);  // the picture; the frames get names below
        writeRes(
            "Assets/legacy.json",
            R"({"sheet":{"frames":[{"x":0,"y":0,"width":40,"height":40},{"x":40,"y":0,"width":40,"height":40}],
                     "sheetContentWidth":80,"sheetContentHeight":40},"frameIndex":{"radio":1,"radio_over":2}})");
    }
    // Shared control and sheet state is dropped before the base fixture takes its environment
    // down.
    void TearDown() override {
        app::SheetHelper::resetForTests();
        cu::resetForTests();
        UiFixture::TearDown();
    }
    struct Frame {
        std::string name;
        int w, h;
        std::uint32_t argb;
    };
    // A sheet of named frames side by side, each of its own size and colour.
    void namedSheet(const std::string& module, const std::vector<Frame>& frames) {
        // The picture is as wide as all frames together and as high as the tallest one.
        int total = 0, height = 0;
        for (auto& f : frames) total += f.w, height = std::max(height, f.h);
        // Pixels start fully transparent, so the space under a frame shorter than the tallest
        // stays empty.
        std::vector<std::uint32_t> px(size_t(total) * height, 0);
        std::string rows, index;
        int x0 = 0, n = 0;
        for (auto& f : frames) {
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x) {
                    // A dark border two pixels wide makes the edges of each frame visible in
                    // rendered pictures.
                    bool edge = x < 2 || y < 2 || x >= f.w - 2 || y >= f.h - 2;
                    px[size_t(y) * total + x0 + x] = edge ? 0xff202020 : f.argb;
                }
            rows += (n ? "," : "") + std::string("{\"x\":") + std::to_string(x0) +
                    ",\"y\":0,\"width\":" + std::to_string(f.w) +
                    ",\"height\":" + std::to_string(f.h) + "}";
            // Frame numbers in the index count from 1 while n counts from 0, so the first name
            // maps to 1.
            index += (n ? "," : "") + std::string("\"") + f.name + "\":" + std::to_string(n + 1);
            x0 += f.w;
            ++n;
        }
        std::string rel = module;
        // The dots of the module name become folders: Assets.legacy.sheet01 is written to
        // Assets/legacy/sheet01.png and its .json.
        std::replace(rel.begin(), rel.end(), '.', '/');
        auto p = dir_ / "res" / (rel + ".png");
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(engine::textures::savePixels(px.data(), total, height, total * 4, p.string()));
        writeRes(rel + ".json", "{\"sheet\":{\"frames\":[" + rows +
                                    "],\"sheetContentWidth\":" + std::to_string(total) +
                                    ",\"sheetContentHeight\":" + std::to_string(height) +
                                    "},\"frameIndex\":{" + index + "}}");
    }
    // The two sheets the controls draw from, under their default names.
    void legacySheets() {
        // The sizes matter to the tests: the 52 by 48 buttons are expected at half size, and the
        // 220 by 50 and 400 wide frames enter the expected positions of marks and texts. A name
        // ending in _over is the pressed look of the frame before it.
        namedSheet("Assets.legacy.sheet01", {{"popup_close", 52, 48, 0xffe04040},
                                             {"popup_close_over", 52, 48, 0xff902020},
                                             {"endgame_button_back", 52, 48, 0xff40a0e0},
                                             {"endgame_button_back_over", 52, 48, 0xff2060a0},
                                             {"practice_choice", 220, 50, 0xfff0f0d0},
                                             {"header", 700, 44, 0xff3070c0},
                                             {"header_level", 60, 24, 0xffffd040},
                                             {"header_star", 24, 24, 0xffffe000},
                                             {"header_coins", 28, 28, 0xffe0a020},
                                             {"header_option", 52, 48, 0xff808080},
                                             {"header_option_over", 52, 48, 0xff505050},
                                             {"header_button_connection", 52, 48, 0xff40c040},
                                             {"header_button_connection_over", 52, 48, 0xff208020},
                                             {"title_bg", 400, 40, 0xff6040a0}});
        namedSheet("Assets.legacy.sheet02", {{"practice_checkbox", 24, 24, 0xff20a020}});
    }
    // Presses at the object's own x and y, so it suits objects placed directly on the stage whose
    // position lies inside their drawn area.
    void tap(const engine::DisplayObject& o) {
        press(o.x, o.y);
        release(o.x, o.y);
    }
};

TEST_F(LegacyUiTest, TappingAnInactiveRadioMakesItTheOnlyActiveOne) {
    auto list = cu::newButtonList();
    int taps = 0;
    std::vector<std::shared_ptr<engine::Group>> set;
    for (int i = 0; i < 3; ++i) {
        // Only the first button starts active, and all three share the list that makes them one
        // set.
        auto b = cu::newRatioButtonImage(
            "Assets.legacy", "radio", list, [&taps](const engine::TapEvent&) { ++taps; }, i == 0);
        cu::toggleOf(*b).id = i + 1;
        engine::display::stage().insert(b);
        b->x = 200 + 200 * i;
        b->y = 300;
        set.push_back(b);
    }
    ASSERT_TRUE(cu::toggleOf(*set[0]).buttonToggleOn);
    tap(*set[2]);
    EXPECT_EQ(taps, 1);
    for (int i = 0; i < 3; ++i) {
        // The flag and both pictures are checked together, since they are separate state that has
        // to change in step.
        auto& t = cu::toggleOf(*set[i]);
        EXPECT_EQ(t.active, i == 2) << i;
        EXPECT_EQ(t.buttonToggleOn->isVisible, i == 2) << i;
        EXPECT_EQ(t.buttonToggleOff->isVisible, i != 2) << i;
    }
    tap(*set[2]);  // an active member stays active
    EXPECT_TRUE(cu::toggleOf(*set[2]).active);
    // Passing false switches off even an active member, which a tap cannot do, and it does not run
    // the callback: taps stays at 2, one for each of the two taps.
    cu::toggle(set[2], {}, false);
    EXPECT_FALSE(cu::toggleOf(*set[2]).active);
    EXPECT_EQ(taps, 2);
}

TEST_F(LegacyUiTest, ToggleOutsideASetFlipsAndVeilTakesEveryTouch) {
    // No list means no set, so a second tap may switch the button off again. The missing callback
    // must be tolerated too.
    auto b = cu::newRatioButtonImage("Assets.legacy", "radio", nullptr, nullptr, false);
    engine::display::stage().insert(b);
    b->x = b->y = 300;
    tap(*b);
    EXPECT_TRUE(cu::toggleOf(*b).active);
    tap(*b);
    EXPECT_FALSE(cu::toggleOf(*b).active);

    // The veil is created after the button and therefore lies above it.
    auto veil = cu::loadBackgroundGrey(nullptr);
    tap(*b);  // under the veil
    EXPECT_FALSE(cu::toggleOf(*b).active);
    EXPECT_DOUBLE_EQ(veil->width(), engine::display::contentWidth());
}

TEST_F(LegacyUiTest, SheetButtonShowsItsOverFrameWhilePressedAndReleasesOnlyOverItself) {
    legacySheets();
    int released = 0;
    auto back = cu::newBackButton([&](const engine::widget::ButtonEvent&) { ++released; }, nullptr);
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    EXPECT_DOUBLE_EQ(back->x, w - 15);
    EXPECT_DOUBLE_EQ(back->y, h - 15);
    auto b = back->contentBounds();
    // The 52 by 48 frame is drawn at half size, 26 by 24.
    EXPECT_NEAR(b.xMax - b.xMin, 26, 0.01);
    EXPECT_NEAR(b.yMax - b.yMin, 24, 0.01);
    ASSERT_EQ(back->numChildren(), 3u);  // default frame, over frame, label
    auto normal = back->child(0), over = back->child(1);

    press(back->x, back->y);
    EXPECT_TRUE(back->isPressed());
    EXPECT_TRUE(over->isVisible);
    EXPECT_FALSE(normal->isVisible);
    release(back->x, back->y);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(normal->isVisible);
    EXPECT_FALSE(over->isVisible);

    // The over frame has to give way as soon as the finger leaves the button, before it is lifted.
    press(back->x, back->y);  // dragged off before lifting: no release
    engine::runtime().input().touch(engine::TouchPhase::Moved, 0, 300, 300);
    EXPECT_TRUE(normal->isVisible);
    release(300, 300);
    EXPECT_EQ(released, 1);

    // This callback adds 10 instead of 1, so the final 11 proves that each button ran its own
    // callback exactly once.
    auto ret =
        cu::newReturnButton([&](const engine::widget::ButtonEvent&) { released += 10; }, nullptr);
    auto rb = ret->contentBounds();
    // The return button is placed by its edges: the right one 250 from the screen's right side,
    // the lower one 15 above the bottom.
    EXPECT_NEAR(rb.xMax, w - 250, 0.01);
    EXPECT_NEAR(rb.yMax, h - 15, 0.01);
    press(ret->x, ret->y);
    release(ret->x, ret->y);
    EXPECT_EQ(released, 11);
}

TEST_F(LegacyUiTest, MissingSheetGivesAPlaceholderButtonThatStillWorks) {
    // The accessor gives a reference, so assigning to it redirects the lookup. This has to come
    // before the button is built, because that is when its frames are sought.
    cu::SHEET01() = "Assets.legacy.nothing";
    int released = 0;
    auto back = cu::newBackButton([&](const engine::widget::ButtonEvent&) { ++released; }, nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(engine::logcapture::contains("no frame popup_close"));
    press(back->x, back->y);
    release(back->x, back->y);
    EXPECT_EQ(released, 1);
    // The check button and the header bar come up without their frames too.
    auto check = cu::newToggleButtonPractice("Sound", nullptr, false);
    ASSERT_TRUE(check);
    auto bar = cu::loadTopBar(nullptr);
    // A missing picture simply leaves its member null, while the settings button gets a
    // placeholder and stays usable.
    EXPECT_FALSE(bar.header);
    EXPECT_TRUE(bar.settings);
}

TEST_F(LegacyUiTest, CheckButtonShowsItsMarkOnTapAndCallsOnTap) {
    legacySheets();
    int taps = 0;
    auto check = cu::newToggleButtonPractice(
        "Music", [&](const engine::TapEvent&) { ++taps; }, false);
    engine::display::stage().insert(check);
    check->x = 400;
    check->y = 300;
    auto& t = cu::toggleOf(*check);
    ASSERT_TRUE(t.buttonToggleOn);
    EXPECT_FALSE(t.buttonToggleOn->isVisible);
    // Positions inside the button count from its top left corner: the mark sits 15 in from the
    // right edge of the 220 wide frame and 15 down.
    EXPECT_DOUBLE_EQ(t.buttonToggleOn->x, 220 - 15);
    EXPECT_DOUBLE_EQ(t.buttonToggleOn->y, 15);
    auto label = std::dynamic_pointer_cast<engine::Text>(check->child(2));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Music");
    // The label is centred on half of 220 by 50, shifted 15 left and 1 up.
    EXPECT_DOUBLE_EQ(label->x, 110 - 15);
    EXPECT_DOUBLE_EQ(label->y, 25 - 1);

    // The button's x and y are its corner, so the press goes 50 right and 20 down from there, well
    // inside, instead of through tap().
    press(450, 320);
    release(450, 320);
    EXPECT_TRUE(t.active);
    EXPECT_TRUE(t.buttonToggleOn->isVisible);
    EXPECT_EQ(taps, 1);
    press(450, 320);
    release(450, 320);
    EXPECT_FALSE(t.buttonToggleOn->isVisible);
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(engine::logcapture::contains("ONTAP"));
}

TEST_F(LegacyUiTest, LoaderVeilTakesEveryTapUntilRemovedAndItsSpinnerTurns) {
    legacySheets();
    int released = 0;
    // Created before the loader, so the veil comes to lie above it.
    auto back = cu::newBackButton([&](const engine::widget::ButtonEvent&) { ++released; }, nullptr);
    auto loader = cu::showLoader();
    ASSERT_EQ(loader->numChildren(), 2u);
    auto spinner = std::dynamic_pointer_cast<engine::widget::Spinner>(loader->child(1));
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isRunning());
    EXPECT_DOUBLE_EQ(spinner->x, engine::display::contentWidth() / 2.0);
    EXPECT_DOUBLE_EQ(spinner->y, engine::display::contentHeight() / 2.0);
    // The spinner turns its inner face, not itself, so the rotation is read from the child.
    auto face = spinner->child(0);
    double before = face->rotation;
    advance(500);
    EXPECT_NE(face->rotation, before);

    press(back->x, back->y);
    release(back->x, back->y);
    EXPECT_EQ(released, 0);
    // The same press on the same spot now reaches the button, which shows that only the veil was
    // holding it back.
    loader->removeSelf();
    press(back->x, back->y);
    release(back->x, back->y);
    EXPECT_EQ(released, 1);

    auto group = engine::display::newGroup();
    // With a parent and a position given, the spinner goes there instead of to the middle of the
    // screen.
    auto placed = cu::showLoader(group.get(), 100, 120);
    EXPECT_EQ(placed->parent(), group.get());
    EXPECT_DOUBLE_EQ(placed->child(1)->x, 100);
    EXPECT_DOUBLE_EQ(placed->child(1)->y, 120);
}

TEST_F(LegacyUiTest, TopBarOffersConnectionToAnUnknownUserAndGreetsAKnownOne) {
    legacySheets();
    // A freshly created user has no name yet, which is what makes the bar offer a connection.
    app::User::instance().create();
    auto group = engine::display::newGroup();
    auto bar = cu::loadTopBar(group.get());
    const double cx = engine::display::contentWidth() / 2.0;
    ASSERT_TRUE(bar.header && bar.level && bar.star && bar.coins);
    EXPECT_NEAR(bar.header->contentBounds().yMin, 0, 0.01);
    EXPECT_DOUBLE_EQ(bar.level->x, cx + 135);
    EXPECT_DOUBLE_EQ(bar.star->x, cx + 90);
    EXPECT_EQ(bar.coinsText->text(), "9");
    EXPECT_NEAR(bar.coinsText->contentBounds().xMin, 40, 0.5);
    // The connection button and the greeting exclude each other: an unknown user gets the first, a
    // known one the second.
    ASSERT_TRUE(bar.connection);
    EXPECT_FALSE(bar.hello);
    EXPECT_NEAR(bar.settings->contentBounds().xMin, engine::display::contentWidth() - 35, 0.01);
    EXPECT_NEAR(bar.settings->contentBounds().yMin, 5, 0.01);
    EXPECT_NEAR(bar.connection->contentBounds().xMin, cx + 95, 0.01);

    // The settings button goes to the settings screen (whether or not it exists yet).
    press(bar.settings->x, bar.settings->y);
    release(bar.settings->x, bar.settings->y);
    EXPECT_TRUE(engine::composer().currentName() == "scenes.settings.settingsMenu" ||
                engine::logcapture::contains("scenes.settings.settingsMenu"));
    // The connection button goes to the parental gate (the settings screen's test
    // takes that road on the sample product), never to a screen no one registered.
    press(bar.connection->x, bar.connection->y);
    release(bar.connection->x, bar.connection->y);
    EXPECT_FALSE(engine::logcapture::contains("connexionScreen"));

    struct Case {
        const char* info;
        const char* hello;
    } cases[] = {{R"({"nickname":"Lou"})", "Hello Lou"},
                 {R"({"nickname":"Lou","fb_id":"4242"})", "Hello 4242"}};
    // The second case carries both a nickname and an fb_id and shows that the id wins in the
    // greeting.
    for (const auto& c : cases) {
        // The user is created anew for each case, so the fields of the previous one cannot leak
        // into the greeting.
        app::User::instance().create();
        app::User::instance().createFromStream(json(c.info));
        auto g = engine::display::newGroup();
        auto known = cu::loadTopBar(g.get());
        EXPECT_FALSE(known.connection) << c.info;
        ASSERT_TRUE(known.hello) << c.info;
        EXPECT_EQ(known.hello->text(), c.hello);
        EXPECT_DOUBLE_EQ(known.hello->x, cx - 30);
        g->removeSelf();
    }
    // The user object is shared, so it is left unknown again for whatever runs next.
    app::User::instance().create();
}

TEST_F(LegacyUiTest, SubTitleSitsLeftAlignedOnItsFrameOverAShadow) {
    legacySheets();
    auto st = cu::loadSubTitle(nullptr, "title_bg", "Settings");
    ASSERT_TRUE(st.frame && st.text && st.shadow);
    const double fx = engine::display::contentWidth() / 2.0 - 40;
    EXPECT_DOUBLE_EQ(st.frame->x, fx);
    EXPECT_DOUBLE_EQ(st.frame->y, 100);
    // 400 is the width of title_bg. 400 * 0.48 = 192 puts the text's left edge just short of half
    // the frame's width to the left of its position.
    EXPECT_DOUBLE_EQ(st.text->x, fx - 400 * 0.48);
    EXPECT_DOUBLE_EQ(st.text->anchorX, 0);
    EXPECT_DOUBLE_EQ(st.shadow->x, st.text->x + 1);
    EXPECT_DOUBLE_EQ(st.shadow->y, st.text->y + 1);
    auto* parent = st.text->parent();
    ASSERT_TRUE(parent);
    // Gives an object's place among the parent's children, or -1 if it is not there. Later
    // children are drawn above earlier ones, so a greater index means nearer the viewer.
    auto at = [&](const engine::DisplayObject* o) {
        for (size_t i = 0; i < parent->numChildren(); ++i)
            if (parent->child(i).get() == o) return int(i);
        return -1;
    };
    EXPECT_GT(at(st.text.get()), at(st.shadow.get()));  // the white text above its shadow
}

TEST_F(LegacyUiTest, DisciplineButtonReleasesItsCallback) {
    // Both pictures have to exist before the button is built from them.
    picture("Assets/home/home_background_choix_matiere.png", 255, 67, 0xffc0c0ff);
    picture("Assets/home/home_choix_matiere_hd.png", 195, 59, 0xff4040c0);
    int changed = 0;
    auto g = cu::getDisciplineButton([&](const engine::widget::ButtonEvent&) { ++changed; });
    engine::display::stage().insert(g);
    g->x = 600;
    g->y = 400;
    ASSERT_EQ(g->numChildren(), 2u);
    auto bb = g->child(1)->contentBounds();
    // The button's corner lies 25 left of and 15 above the group's position. The press below
    // starts from these measured bounds, so it lands 10 inside the corner.
    EXPECT_NEAR(bb.xMin, 600 - 25, 0.01);
    EXPECT_NEAR(bb.yMin, 400 - 15, 0.01);
    press(bb.xMin + 10, bb.yMin + 10);
    release(bb.xMin + 10, bb.yMin + 10);
    EXPECT_EQ(changed, 1);
}

TEST_F(LegacyUiTest, QuestionnaireTitleFollowsTheLanguage) {
    app::Translations::instance().setPrimaryLanguage("fr");
    // Called without data, the page falls back to its built-in sample, whose title is expected in
    // French here.
    auto page = app::questionnaire::generateQuestionnaire();
    auto title = std::dynamic_pointer_cast<engine::Text>(page->findByName("questionnaireTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Data de Test");
    EXPECT_TRUE(engine::logcapture::contains("[QUESTIONNAIRE] "));
    page->removeSelf();

    app::Translations::instance().setPrimaryLanguage("en");
    // Data given by the caller replaces the sample. The title holds both languages and the current
    // one is chosen, and an empty question list is accepted.
    auto own = app::questionnaire::generateQuestionnaire(
        json(R"({"title":{"en":"Our survey","fr":"Notre sondage"},"questions":[]})"));
    title = std::dynamic_pointer_cast<engine::Text>(own->findByName("questionnaireTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Our survey");
    // Counting from 1, this is the third answer of the second question.
    auto sample = app::questionnaire::sampleData();
    EXPECT_EQ(sample.get("questions").at(2).get("answers").at(3).get("text").get("fr").asString(),
              "Réponse 3");
}

TEST_F(LegacyUiTest, QuestionnaireTitleShowsThePictureThroughItsLetters) {
    // A backdrop yellow above, magenta below, on a white sheet: fitted to the title's
    // box, the letters are yellow at the top and magenta at the bottom.
    const int w = 1200, h = 800;
    std::vector<std::uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::fill_n(px.begin() + size_t(y) * w, w, y < h / 2 ? 0xffffff00u : 0xffff00ffu);
    auto bg = dir_ / "res" / "Assets" / "game" / "background.jpg";
    std::filesystem::create_directories(bg.parent_path());
    ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, bg.string()));
    picture("Assets/game/back_sheet.png", 900, 650, 0xffffffff);

    auto page = app::questionnaire::generateQuestionnaire();
    auto title = std::dynamic_pointer_cast<engine::Text>(page->findByName("questionnaireTitle"));
    // The fill must be an image for the backdrop to show through the letters; a plain colour would
    // fail the next check.
    ASSERT_TRUE(title && title->fill);
    EXPECT_EQ(title->fill->kind, engine::Paint::Kind::Image);
    engine::Renderer r;
    r.render();
    const engine::Bounds b = title->contentBounds();
    const double mid = (b.yMin + b.yMax) / 2;
    int yellowTop = 0, magentaBottom = 0, swapped = 0, flat = 0, sheet = 0;
    for (double y = b.yMin; y < b.yMax; y += 2)
        for (double x = b.xMin; x < b.xMax; x += 2) {
            engine::Color c = r.contentPixel(x, y);
            // The limits are strict on purpose: pixels blended at the letters' edges count as
            // neither colour.
            const bool yellow = c.r > 0.85 && c.g > 0.85 && c.b < 0.2;
            const bool magenta = c.r > 0.85 && c.g < 0.2 && c.b > 0.85;
            // A band of 5 on each side of the middle is left out, because the two colours may mix
            // where they meet.
            const bool top = y<mid - 5, bottom = y> mid + 5;
            yellowTop += yellow && top;
            magentaBottom += magenta && bottom;
            // Yellow below or magenta above would mean the picture is upside down or not fitted to
            // the title's box.
            swapped += (yellow && bottom) || (magenta && top);
            flat += c.r < 0.2 && c.b > 0.3;  // the old navy stand-in
            sheet += c.r > 0.95 && c.g > 0.95 && c.b > 0.95;
        }
    // The scan takes every second position both ways, so 300 hits stand for an area of about 1200
    // square units.
    EXPECT_GT(yellowTop, 300);
    EXPECT_GT(magentaBottom, 300);
    EXPECT_EQ(swapped, 0);
    EXPECT_EQ(flat, 0);
    EXPECT_GT(sheet, yellowTop);  // the sheet shows between the letters
    page->removeSelf();
    page.reset();
    // The title is a shared pointer of its own and would keep the old text and its fill alive
    // after the page is gone.
    title.reset();

    // The same page over the generated art, kept for the eye.
    for (const char* f : {"background.jpg", "back_sheet.png"})
        std::filesystem::copy_file(
            std::filesystem::path(KIDSAPP_TEST_RESOURCES) / "Assets" / "game" / f,
            dir_ / "res" / "Assets" / "game" / f,
            std::filesystem::copy_options::overwrite_existing);
    page = app::questionnaire::generateQuestionnaire();
    r.render();
    // Only the writing of the file is checked. It goes to the system's temporary folder, not to
    // the test's own one.
    EXPECT_TRUE(
        r.savePng((std::filesystem::temp_directory_path() / "kidsapp_questionnaire.png").string()));
    page->removeSelf();
}

TEST_F(LegacyUiTest, SettingsLikeScreenRendersToPng) {
    legacySheets();
    app::User::instance().create();
    auto view = engine::display::newGroup();
    cu::loadBackground(view.get(), "Assets/legacy/missing_bg.png");
    // The background named above does not exist, so this rectangle, centred at (600, 400),
    // supplies the cream colour measured at the end.
    engine::display::newRect(view.get(), 600, 400, 1200, 800)->setFillColor({0.95, 0.93, 0.85});
    cu::loadTopBar(view.get());
    cu::loadSubTitle(view.get(), "title_bg", "Settings");
    auto list = cu::newButtonList();
    for (int i = 0; i < 3; ++i) {
        // Only the middle option starts active, so the picture shows both states of the check
        // button.
        auto c =
            cu::newToggleButtonPractice("Option " + std::to_string(i + 1), nullptr, i == 1, list);
        cu::toggleOf(*c).id = i + 1;
        view->insert(c);
        c->x = 300;
        c->y = 200 + 70 * i;
    }
    cu::newBackButton(nullptr, view.get());
    cu::newReturnButton(nullptr, view.get());
    // The loader comes last, so its veil covers all the controls added before it.
    cu::showLoader(view.get(), 800, 400);
    advance(100);
    engine::Renderer r;
    r.render();
    auto out = std::filesystem::temp_directory_path() / "kidsapp_legacy_controls.png";
    ASSERT_TRUE(r.savePng(out.string()));
    // The veil darkens the cream background.
    auto px = r.contentPixel(100, 700);
    // The sampled point lies clear of the option buttons. Cream has a red of 0.95, so a value
    // between 0.5 and 0.9 means the veil is there but can be seen through.
    EXPECT_LT(px.r, 0.9);
    EXPECT_GT(px.r, 0.5);
}

}  // namespace
