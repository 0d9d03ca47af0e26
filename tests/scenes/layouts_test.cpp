// What a child reads or taps is covered by nothing, at the window sizes the
// product meets (3:2, 4:3, 16:9): the sample product headless, each screen
// opened as its road opens it, and the on-screen bounds of its parts compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/ui/collectionManager.h"
#include "corelib/ui/sideBar.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/album/collection.h"
#include "scenes/articles/basearticle.h"
#include "scenes/canvas/maincanvas.h"
#include "scenes/games/audiopuzzle.h"
#include "scenes/games/connectdots.h"
#include "scenes/games/letterreader2.h"
#include "scenes/games/puzzleanimation.h"
#include "scenes/licences/activities.h"
#include "scenes/licences/earth.h"
#include "scenes/licences/licenses2.h"
#include "support/appHarness.h"

namespace {

using engine::Bounds;
using testsupport::AppHarness;

struct Size {
    int w, h;
};
const std::vector<Size> kSizes = {{1200, 800}, {1024, 768}, {1920, 1080}};

testsupport::AppOptions sample(Size s) {
    testsupport::AppOptions o;
    o.branches = std::vector<std::string>{"autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    o.pixelWidth = s.w;
    o.pixelHeight = s.h;
    return o;
}

// The area two bounds share, 0 when they only touch.
double shared(const Bounds& a, const Bounds& b) {
    const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
    const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
    return w > 0 && h > 0 ? w * h : 0;
}

std::string describe(const Bounds& b) {
    return "[" + std::to_string(int(b.xMin)) + ", " + std::to_string(int(b.yMin)) + " .. " +
           std::to_string(int(b.xMax)) + ", " + std::to_string(int(b.yMax)) + "]";
}

class Screens : public testing::TestWithParam<Size> {
  protected:
    void SetUp() override {
        app_ = std::make_unique<AppHarness>(sample(GetParam()));
        ASSERT_TRUE(app_->runUntil([] { return !engine::composer().currentName().empty(); }));
    }
    void TearDown() override { app_.reset(); }

    bool open(const std::string& scene, engine::Value params = {}) {
        if (!app_->open(scene, params)) return false;
        app_->advance(1000);
        return true;
    }
    Bounds bounds(const std::string& name) {
        auto o = app_->find(name);
        EXPECT_TRUE(o) << "no " << name << " on " << app_->currentScene();
        return o ? o->contentBounds() : Bounds{};
    }
    void expectApart(const std::string& a, const std::string& b) {
        const Bounds ba = bounds(a), bb = bounds(b);
        EXPECT_EQ(shared(ba, bb), 0) << a << " " << describe(ba) << " meets " << b << " "
                                     << describe(bb) << " on " << app_->currentScene();
    }
    void expectOnScreen(const std::string& name) { expectOnScreenBounds(bounds(name), name); }
    void expectOnScreenBounds(const Bounds& b, const std::string& name = "") {
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        EXPECT_TRUE(b.xMin >= -1 && b.yMin >= -1 && b.xMax <= W + 1 && b.yMax <= H + 1)
            << name << " " << describe(b) << " leaves the " << W << "x" << H << " screen";
    }

    bool start(const std::string& fullid, const std::string& scene) {
        app::contentManager().startContent(fullid);
        if (!app_->waitFor(scene, 20000)) return false;
        app_->advance(1000);
        return true;
    }
    template <class Scene>
    Scene* current() {
        return dynamic_cast<Scene*>(engine::composer().current());
    }

    std::unique_ptr<AppHarness> app_;
};

bool within(const Bounds& in, const Bounds& out, double slack = 1) {
    return in.xMin >= out.xMin - slack && in.yMin >= out.yMin - slack &&
           in.xMax <= out.xMax + slack && in.yMax <= out.yMax + slack;
}

// Every object of the tree under `root` whose name is `name`.
void collect(const engine::DisplayObjectRef& root, const std::string& name,
             std::vector<engine::DisplayObjectRef>& out) {
    if (!root) return;
    if (root->name == name) out.push_back(root);
    if (auto g = std::dynamic_pointer_cast<engine::Group>(root))
        for (const auto& c : g->children()) collect(c, name, out);
}

engine::Color screenPixel(double x, double y) {
    engine::Renderer r;
    r.render();
    return r.contentPixel(x, y);
}

const char* const kCategories[] = {"category.write", "category.draw", "category.count",
                                   "category.grow"};

// The all-games screen: the category buttons stack under the home button, and
// the character stands under them, whichever category is open.
TEST_P(Screens, AllGamesButtonsClearTheHomeButtonAndTheCharacter) {
    ASSERT_TRUE(open("scenes.licences.games"));
    for (const char* chosen : {"category.write", "category.grow"}) {
        SCOPED_TRACE(chosen);
        ASSERT_TRUE(app_->tapNamed(chosen));
        app_->advance(800);
        for (const char* c : kCategories) {
            expectApart("gamesHomeButton", c);
            expectApart("gamesCharacter", c);
            const Bounds b = bounds(c);
            EXPECT_TRUE(b.yMin >= 0 && b.yMax <= engine::display::contentHeight())
                << c << " " << describe(b);
        }
        expectOnScreen("gamesHomeButton");
        expectOnScreen("gamesCharacter");
    }
}

// Whether a touch or a look at the point meets `obj` (or a part of it) first.
bool onTop(const engine::DisplayObjectRef& obj, double x, double y) {
    for (auto o = engine::runtime().input().hitTest(x, y).get(); o; o = o->parent())
        if (o == obj.get()) return true;
    return false;
}

// The home: each plot in front shows whole with its label, the tapped sun lies
// under none of the scrolling wheel, roller or clouds, and no balloon passes
// over a plot; at 4:3 too, and after an arrow's step.
TEST_P(Screens, HomePlotsShowWholeAndTheSunIsClear) {
    ASSERT_TRUE(open("scenes.licences.licenses2"));
    auto* home = current<scenes::home::Licenses2>();
    ASSERT_TRUE(home && home->sunMoon && home->sun);
    const double W = engine::display::contentWidth();
    auto plotsWhole = [&] {
        int shown = 0;
        for (const auto& p : home->licencePlots) {
            const Bounds b = p.group->child(0)->contentBounds();  // the plot and its label
            const double mid = (b.xMin + b.xMax) / 2;
            if (mid < 0 || mid > W) continue;
            ++shown;
            expectOnScreenBounds(b, p.data.get("id").asString());
        }
        EXPECT_GE(shown, 3);
    };
    plotsWhole();
    const Bounds sun = home->sun->contentBounds();
    const double cx = (sun.xMin + sun.xMax) / 2, cy = (sun.yMin + sun.yMax) / 2,
                 r = sun.width() / 2;
    for (double t = 0; t < 6.28; t += 0.785)
        for (double f : {0.0, 0.4, 0.8})
            EXPECT_TRUE(onTop(home->sunMoon, cx + f * r * std::cos(t), cy + f * r * std::sin(t)))
                << "the sun is covered at " << f << ", " << t;
    for (int frames = 0; frames < 8; ++frames, app_->advance(500))
        for (const auto& b : home->balloons)
            for (const auto& x : home->extraPlots) {
                const Bounds bb = b->contentBounds(), xb = x.obj->contentBounds();
                if (shared(bb, xb) == 0) continue;
                const double mx = (std::max(bb.xMin, xb.xMin) + std::min(bb.xMax, xb.xMax)) / 2;
                const double my = (std::max(bb.yMin, xb.yMin) + std::min(bb.yMax, xb.yMax)) / 2;
                EXPECT_FALSE(onTop(b, mx, my))
                    << "a balloon over " << x.record.get("id").asString();
            }
    ASSERT_TRUE(app_->tapNamed("home.arrowRight"));
    app_->advance(4000);
    EXPECT_NEAR(home->getCurrentLicence().second, 0, 1);
    plotsWhole();
}

// The workshop: its two kind balls stand under the back arrow, apart, on the screen.
TEST_P(Screens, WorkshopKindBallsClearTheBackArrow) {
    ASSERT_TRUE(open("scenes.workshop.workshop"));
    for (const char* ball : {"workshop.context.books", "workshop.context.games"}) {
        expectApart("workshop.back", ball);
        expectOnScreen(ball);
    }
    expectApart("workshop.context.books", "workshop.context.games");
    expectOnScreen("workshop.back");
}

// The tilt picture: at any tilt, each of its layers still covers the screen, so
// no edge of a nearer layer shows; the nearer ones still move more.
TEST_P(Screens, TiltPictureLayersCoverTheScreenAtAnyTilt) {
    ASSERT_TRUE(open("scenes.articles.basearticle"));
    auto* a = current<scenes::articles::BaseArticle>();
    ASSERT_TRUE(a);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    for (double g : {0.1, 0.25, -0.4, 1.0}) {
        engine::AccelerometerEvent e;
        e.xGravity = g;
        e.yGravity = -g;
        engine::runtime().dispatchAccelerometer(e);
        for (int i = 1; i <= 4; ++i) {
            const Bounds b = a->layer(i).group->contentBounds();
            EXPECT_TRUE(b.xMin <= 0.5 && b.yMin <= 0.5 && b.xMax >= W - 0.5 && b.yMax >= H - 0.5)
                << "layer " << i << " at tilt " << g << ": " << describe(b);
        }
        EXPECT_GE(std::abs(a->layer(4).group->x), std::abs(a->layer(1).group->x));
    }
    EXPECT_GT(std::abs(a->layer(4).group->x), 10);
}

// The home's side bar: closed, its end shows on the screen with an arrow; a
// tap there opens it, with every button wholly on the bar and on the screen.
TEST_P(Screens, SideBarShowsItOpensAndHoldsItsButtons) {
    ASSERT_TRUE(open("scenes.licences.licenses2"));
    auto* home = current<scenes::home::Licenses2>();
    ASSERT_TRUE(home && home->sideBar);
    app_->advance(1000);
    const auto hint = home->sideBar->findByName("sideBar.hint");
    ASSERT_TRUE(hint);
    const Bounds h = hint->contentBounds();
    expectOnScreenBounds(h, "hint");
    EXPECT_TRUE(onTop(hint, (h.xMin + h.xMax) / 2, (h.yMin + h.yMax) / 2));
    app_->tap((h.xMin + h.xMax) / 2, (h.yMin + h.yMax) / 2);
    app_->advance(600);
    EXPECT_EQ(app_->currentScene(), "scenes.licences.licenses2");  // no plot under it opened
    const Bounds bar = home->sideBar->child(0)->contentBounds();
    expectOnScreenBounds(bar, "bar");
    for (int k = 1; k <= 3; ++k) {
        const Bounds b = corelib::sideBar::button(*home->sideBar, k)->contentBounds();
        EXPECT_TRUE(within(b, bar)) << k << " " << describe(b) << " off the bar " << describe(bar);
        EXPECT_GE(b.width(), 80) << k;
    }
}

// The language screen: the chosen flag, enlarged, keeps clear of its neighbours.
TEST_P(Screens, LanguageFlagsStayApartWhenChosen) {
    ASSERT_TRUE(open("scenes.selectLangScene"));
    for (const char* chosen : {"flag1_en", "flag1_fr", "flag2_fr"}) {
        SCOPED_TRACE(chosen);
        if (!app_->find(chosen)) continue;
        ASSERT_TRUE(app_->tapNamed(chosen));
        app_->advance(600);
        for (const char* row : {"flag1_", "flag2_"})
            for (const char* a : {"en", "fr"})
                for (const char* b : {"en", "fr"}) {
                    const std::string fa = std::string(row) + a, fb = std::string(row) + b;
                    if (fa >= fb || !app_->find(fa) || !app_->find(fb)) continue;
                    expectApart(fa, fb);
                    expectOnScreen(fa);
                }
    }
}

// Every parents' page: the home button stays in the side column, under its tabs,
// off the page's own column (title, rows, panels); the column's title clears the tabs.
TEST_P(Screens, ParentsHomeButtonStaysInTheSideColumn) {
    for (const char* page :
         {"scenes.parents.home", "scenes.parents.label", "scenes.parents.tamaroo",
          "scenes.parents.manageVideos", "scenes.parents.feedback"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(open(page));
        const Bounds home = bounds("parentsHomeButton"), bar = bounds("parentsSideBar");
        EXPECT_LE(home.xMax, bar.xMax) << describe(home) << " out of the bar " << describe(bar);
        expectOnScreen("parentsHomeButton");
        expectApart("parentsHomeButton", "parentsTabs");
        expectApart("parentsHomeButton", "parentsSubtitle");
        // "Parents' corner" keeps clear of the first tab.
        EXPECT_LE(bounds("parentsSubtitle").yMax + 5, bounds("parentsTabs").yMin);
        if (app_->find("parentsTitle")) expectApart("parentsHomeButton", "parentsTitle");
    }
}

// The magazine list starts under its header, for every category's header.
TEST_P(Screens, MagazineListStartsUnderItsHeader) {
    ASSERT_TRUE(open("scenes.licences.magazine"));
    for (const char* category : {"", "category.games"}) {
        SCOPED_TRACE(category);
        if (*category) {
            ASSERT_TRUE(app_->tapNamed(category));
            app_->advance(800);
        }
        const Bounds header = bounds("magazineHeader"), first = bounds("rowTitle");
        EXPECT_GE(bounds("magazineTable").yMin, header.yMax - 1)
            << "header " << describe(header) << " over the list";
        expectApart("magazineHeader", "rowTitle");
        EXPECT_GT(first.yMin, header.yMax);
    }
}

// The colouring canvas: the pot row sits between the back arrow and the
// brush-size slider, and the eraser clear of the back arrow.
TEST_P(Screens, CanvasToolsClearTheSliderAndTheBackArrow) {
    auto game = [](const char* fullid) {
        auto& cm = app::contentManager();
        engine::Value p(engine::Table::make());
        p.set("data", cm.fillGame(engine::deepCopy(cm.getAvailableData(fullid))));
        return p;
    };
    ASSERT_TRUE(open("scenes.canvas.maincanvas", game("games.83kt.canvas2")));
    ASSERT_TRUE(app_->find("canvas.pot1"));
    for (int i = 1; app_->find("canvas.pot" + std::to_string(i)); ++i) {
        const std::string pot = "canvas.pot" + std::to_string(i);
        expectApart(pot, "canvas.slider");
        expectApart(pot, "backBtn");
        expectOnScreen(pot);
    }
    ASSERT_TRUE(open("scenes.licences.games"));  // a scene between: the canvas anew
    ASSERT_TRUE(open("scenes.canvas.maincanvas", game("games.Quendor.canvas1")));
    expectApart("canvas.eraser", "backBtn");
    expectApart("canvas.slider", "backBtn");
    expectOnScreen("canvas.eraser");  // at rest as when chosen
    ASSERT_TRUE(app_->tapNamed("canvas.eraser"));
    app_->advance(600);
    expectOnScreen("canvas.eraser");
    expectApart("canvas.eraser", "backBtn");
}

// The sticker board's back arrow stands in from the window's edges.
TEST_P(Screens, StickerBoardBackArrowIsWhollyInside) {
    app::contentManager().startContent("games.Rix.stickers2");
    ASSERT_TRUE(app_->waitFor("scenes.games.stickers", 20000)) << app_->currentScene();
    app_->advance(1000);
    const Bounds b = bounds("stickers.back");
    EXPECT_GE(b.xMin, 10) << describe(b);
    EXPECT_LE(b.yMax, engine::display::contentHeight() - 10) << describe(b);
}

// The album: each collection's stickers on its panel, the panels on the screen,
// and the logo over none of what the list shows at rest.
TEST_P(Screens, AlbumStickersStayOnTheirPanelsClearOfTheLogo) {
    ASSERT_TRUE(open("scenes.album.collection"));
    std::vector<engine::DisplayObjectRef> rows;
    collect(app_->find("album.list"), "collection.row", rows);
    ASSERT_GE(rows.size(), 3u);
    auto* album = current<scenes::album::Collection>();
    ASSERT_TRUE(album && album->ui);
    const Bounds logo = album->ui->contentBounds();  // the layout's `ui`: the logo alone
    ASSERT_FALSE(logo.empty());
    const double W = engine::display::contentWidth();
    int items = 0;
    for (const auto& r : rows) {
        auto row = std::dynamic_pointer_cast<app::collectionManager::CollectionRow>(r);
        ASSERT_TRUE(row && row->numChildren() > 0);
        const Bounds panel = row->child(0)->contentBounds();
        EXPECT_TRUE(panel.xMin >= 0 && panel.xMax <= W) << describe(panel);
        for (const auto& [name, item] : row->items) {
            ++items;
            const Bounds b = item->contentBounds();
            EXPECT_TRUE(within(b, panel))
                << name << " " << describe(b) << " off its panel " << describe(panel);
            EXPECT_EQ(shared(b, logo), 0) << name << " " << describe(b) << " under the logo";
        }
        EXPECT_EQ(shared(panel, logo), 0) << "panel " << describe(panel) << " under the logo";
    }
    EXPECT_GE(items, 13);  // the two collections of the first pack, and the other packs'
    EXPECT_EQ(shared(logo, bounds("album.title")), 0) << describe(logo);
    EXPECT_EQ(shared(logo, bounds("album.home")), 0) << describe(logo);
    expectOnScreenBounds(logo, "logo");
}

// The paper's turned corner shows under the dots: the picture lies beside it,
// not over it.
TEST_P(Screens, PaperCornerShowsBesideTheDrawing) {
    auto fold = [&](const engine::DisplayObjectRef& sheet) {
        // The folded flap's middle, in the sheet picture's 900 x 650 units.
        const Bounds b = sheet->contentBounds();
        return engine::Point{b.xMin + 838.0 / 900 * b.width(), b.yMin + 63.0 / 650 * b.height()};
    };
    auto expectFold = [&](const engine::DisplayObjectRef& sheet) {
        ASSERT_TRUE(sheet);
        const engine::Point p = fold(sheet);
        const engine::Color c = screenPixel(p.x, p.y);
        // The flap is a grey beige (0.88, 0.86, 0.82); the paper and the drawing near white.
        EXPECT_NEAR(c.r, 0.88, 0.04) << "at " << p.x << ", " << p.y;
        EXPECT_NEAR(c.b, 0.82, 0.04) << "at " << p.x << ", " << p.y;
    };
    ASSERT_TRUE(start("games.Rix.connectdots4", scenes::ConnectDotsScene::kName));
    auto* dots = current<scenes::ConnectDotsScene>();
    ASSERT_TRUE(dots);
    expectFold(dots->sheet);
    // The colouring canvas's sheet, its drawing on the sheet's drawing part.
    auto& cm = app::contentManager();
    engine::Value p(engine::Table::make());
    p.set("data", cm.fillGame(engine::deepCopy(cm.getAvailableData("games.Quendor.canvas1"))));
    ASSERT_TRUE(open(scenes::canvas::MainCanvas::kName, p));
    auto* canvas = current<scenes::canvas::MainCanvas>();
    ASSERT_TRUE(canvas);
    expectFold(canvas->sheet);
}

// The audio puzzle: each piece and its name on its card of the tray, the tray
// on the screen.
TEST_P(Screens, AudioPuzzlePiecesLieOnTheirTrayCards) {
    ASSERT_TRUE(start("games.Morvale.audiopuzzle4", scenes::AudioPuzzle::kName));
    auto* g = current<scenes::AudioPuzzle>();
    ASSERT_TRUE(g && g->trayFrame);
    ASSERT_FALSE(g->pieces.empty());
    const Bounds tray = g->trayFrame->contentBounds();
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_TRUE(within(tray, {0, 0, W, H})) << "tray " << describe(tray);
    const double middle = (tray.xMin + tray.xMax) / 2;
    for (const auto& p : g->pieces) {
        SCOPED_TRACE(p->name);
        for (const Bounds b : {p->piece->contentBounds(), p->label->contentBounds()}) {
            EXPECT_TRUE(within(b, tray)) << describe(b) << " off the tray " << describe(tray);
            // One column of cards: each centred on the tray.
            EXPECT_NEAR((b.xMin + b.xMax) / 2, middle, 3) << describe(b);
        }
    }
}

// The end screen's message box stands under the title, not on it.
TEST_P(Screens, EndScreenMessageClearsTheTitle) {
    engine::Value p(engine::Table::make());
    p.set("data",
          engine::deepCopy(app::contentManager().getAvailableData("games.Quendor.memory5")));
    p.set("endtype", "win");
    ASSERT_TRUE(open("scenes.endGame", p));
    expectApart("endTitle", "endMessage");
    EXPECT_GE(bounds("endMessage").yMin, bounds("endTitle").yMax + 5);
    expectApart("endMessage", "endBack");
}

// The animated jigsaw, whole: no piece under the back button.
// The series screen: no tile of any page stands on the character.
TEST_P(Screens, SeriesTilesClearTheCharacter) {
    for (const char* category : {"videos", "games"}) {
        SCOPED_TRACE(category);
        engine::Value p(engine::Table::make());
        p.set("license", "Quendor");
        p.set("activity", category);
        ASSERT_TRUE(open("scenes.licences.activities", p));
        auto* s = current<scenes::home::Activities>();
        ASSERT_TRUE(s && s->elements.count("front"));
        const Bounds front = s->elements["front"]->contentBounds();
        const double W = engine::display::contentWidth();
        ASSERT_FALSE(s->tiles.empty());
        for (const auto& t : s->tiles) {
            Bounds b = t->contentBounds();
            const double page = std::floor(b.xMin / W);  // each page a screen to the right
            b.xMin -= page * W;
            b.xMax -= page * W;
            EXPECT_EQ(shared(b, front), 0)
                << describe(b) << " on the character " << describe(front);
            EXPECT_LE(b.xMax, W + 1) << describe(b);
        }
        ASSERT_TRUE(open("scenes.licences.games"));  // a scene between: the series anew
    }
}

TEST_P(Screens, AnimatedJigsawWholeClearsTheBackButton) {
    ASSERT_TRUE(start("games.Plinks.puzzleanimation4", scenes::PuzzleAnimation::kName));
    auto* p = current<scenes::PuzzleAnimation>();
    ASSERT_TRUE(p);
    ASSERT_TRUE(app_->runUntil([p] { return p->flightsDone == p->nbPieces; }, 16 * 3400 + 20000));
    app_->advance(100);
    const Bounds back = bounds("backBtn");
    int pieces = 0;
    for (const auto& piece : p->pieceArray) {
        if (!piece->group) continue;
        ++pieces;
        ASSERT_TRUE(piece->outline);
        const Bounds b = piece->outline->contentBounds();
        EXPECT_EQ(shared(b, back), 0) << "piece " << piece->nb << " " << describe(b)
                                      << " under the back button " << describe(back);
        expectOnScreenBounds(b);
    }
    EXPECT_EQ(pieces, p->nbPieces);
}

// The maze's hedges are drawn on its board: a finger on a hedge moves on the board.
TEST_P(Screens, MazeHedgesAreOnTheBoardTheFingerMovesOn) {
    ASSERT_TRUE(start("games.Tillow.maze4", "scenes.games.maze"));
    app_->advance(2000);
    auto board = app_->find("mazeBoard");
    ASSERT_TRUE(board);
    std::vector<engine::DisplayObjectRef> hedges;
    collect(board, "", hedges);
    int tried = 0;
    for (const auto& o : hedges) {
        if (o == board || !o->isVisible) continue;
        const Bounds b = o->contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        if (!within(b, {0, 0, double(engine::display::contentWidth()),
                        double(engine::display::contentHeight())}))
            continue;
        ++tried;
        EXPECT_EQ(engine::runtime().input().listenerAt(x, y), board)
            << "a touch at " << x << "," << y << " on a hedge goes elsewhere";
    }
    EXPECT_GT(tried, 10);
}

// The letter editor's handles lie over the curves they shape, every curve's.
TEST_P(Screens, LetterEditorHandlesLieOverTheCurves) {
    ASSERT_TRUE(open(scenes::LetterReader2::kName));
    auto* s = current<scenes::LetterReader2>();
    ASSERT_TRUE(s && s->editor);
    ASSERT_FALSE(s->editor->curves.empty());
    const auto& layer = *s->frame->activityLayer;
    auto z = [&](const engine::DisplayObject* o) {
        for (size_t i = 0; i < layer.numChildren(); ++i)
            if (layer.child(i).get() == o) return long(i);
        return -1L;
    };
    long lowestHandle = long(layer.numChildren()), highestLine = -1;
    for (const auto& c : s->editor->curves) {
        for (const auto& p : c->ctrlPoints) lowestHandle = std::min(lowestHandle, z(p->dot.get()));
        highestLine = std::max(highestLine, z(c->line.get()));
        for (const auto& l : c->ctrlLines) highestLine = std::max(highestLine, z(l.get()));
    }
    EXPECT_GT(lowestHandle, highestLine);
}

// The word planet: what lies behind the planet (clouds, the far and middle
// words) takes no touch where the planet hides it, and stays tappable where it
// shows; the popup's card hears touches on its picture as on the rest of it.
TEST_P(Screens, WordPlanetHidesNothingThatTakesATouch) {
    using scenes::words::Earth;
    ASSERT_TRUE(open(Earth::kName, engine::Value(engine::Table::make())));
    auto* e = current<Earth>();
    ASSERT_TRUE(e);
    ASSERT_GT(e->planetRadius(), 0.3 * e->W);
    // Traced from the files on worker threads: the drawn pictures' own outline.
    double drawn = 0;
    for (const auto* g : {e->earthBackGroup.get(), e->earthFrontGroup.get()})
        for (const auto& o : g->children())
            if (const auto* pic = dynamic_cast<const engine::Image*>(o.get()))
                for (const engine::Point& q : pic->traceOutline())
                    drawn = std::max(drawn, pic->xScale * std::hypot(q.x, q.y));
    EXPECT_DOUBLE_EQ(e->planetRadius(), drawn);
    const engine::Point c = e->earthGroup->localToContent(0, 0);
    auto& input = engine::runtime().input();
    std::vector<engine::DisplayObjectRef> behind;
    for (const auto& o : e->clouds) behind.push_back(o.obj);
    for (const auto& i : e->itemTable)
        if (i.group->parent() != e->activityObjectsGroupFront.get()) behind.push_back(i.picture);
    ASSERT_FALSE(behind.empty());
    int hidden = 0;
    for (const auto& o : behind) {
        const Bounds b = o->contentBounds();
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                const double x = b.xMin + (b.xMax - b.xMin) * (i + 0.5) / 9,
                             y = b.yMin + (b.yMax - b.yMin) * (j + 0.5) / 9;
                if (std::hypot(x - c.x, y - c.y) > e->planetRadius() - 1) continue;
                ++hidden;
                EXPECT_NE(input.listenerAt(x, y), o)
                    << o->name << " takes a touch at " << x << "," << y << " behind the planet";
            }
    }
    EXPECT_GT(hidden, 0) << "nothing lies behind the planet";
    // The word standing on top shows, and a tap on it opens its card.
    const Earth::Item* top = nullptr;
    for (const auto& i : e->itemTable)
        if (i.word["name"].asString() == "apple") top = &i;
    ASSERT_TRUE(top);
    const Bounds t = top->picture->contentBounds();
    const double tx = (t.xMin + t.xMax) / 2, ty = t.yMin + 0.25 * (t.yMax - t.yMin);
    EXPECT_EQ(input.listenerAt(tx, ty), top->picture);
    app_->tap(tx, ty);
    ASSERT_TRUE(app_->runUntil([e] { return e->popup && e->popup->preview; }, 5000));
    app_->advance(2000);
    const Bounds pv = e->popup->preview->contentBounds();
    EXPECT_EQ(input.listenerAt((pv.xMin + pv.xMax) / 2, (pv.yMin + pv.yMax) / 2), e->popup->group);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screens, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
