// Screens and buttons show what they are, and words stand out from what lies
// under them, at the window sizes the product meets: the sample product
// headless, each screen opened as its road opens it, and the pixels of the
// window read where the part lies on screen.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/game/mainGame.h"
#include "app/ui/stickerWinScreen.h"
#include "engine/display.h"
#include "engine/scene.h"
#include "scenes/bookreader/story_display.h"
#include "scenes/bookreader/story_main.h"
#include "scenes/games/ecriture.h"
#include "scenes/games/grid.h"
#include "support/appHarness.h"

namespace {

using engine::Bounds;
using engine::Table;
using engine::Value;
using testsupport::AppHarness;

struct Size {
    int w, h;
};
const std::vector<Size> kSizes = {{1200, 800}, {1024, 768}, {1920, 1080}};

struct Rgb {
    double r, g, b;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// The window's pixels inside a rectangle of content units.
using Pixels = std::vector<Rgb>;

// Relative luminance and contrast ratio (1 to 21) as the accessibility
// guidelines define them; large text needs 3:1, other text 4.5:1.
double luminance(const Rgb& c) {
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What lies under a word: the median colour of its box, where the letters
// take the smaller part.
Rgb ground(Pixels px) {
    if (px.empty()) return {0, 0, 0};
    auto mid = px.begin() + long(px.size() / 2);
    std::nth_element(px.begin(), mid, px.end(),
                     [](const Rgb& a, const Rgb& b) { return a.luma() < b.luma(); });
    return *mid;
}

// The share of pixels clearly brighter than the region's median: the white
// mark drawn on a button (an arrow, a letter), none on a flat disc or square.
double markShare(const Pixels& px) {
    if (px.empty()) return 0;
    std::vector<double> l;
    for (const auto& p : px) l.push_back(p.luma());
    std::nth_element(l.begin(), l.begin() + long(l.size() / 2), l.end());
    const double median = l[l.size() / 2];
    return double(std::count_if(px.begin(), px.end(),
                                [&](const Rgb& p) { return p.luma() > median + 0.2; })) /
           double(px.size());
}

// Colours (a few bits a channel) that each cover at least 0.5% of the region.
int colourCount(const Pixels& px) {
    std::map<int, int> bins;
    for (const auto& p : px) ++bins[int(p.r * 7.99) * 64 + int(p.g * 7.99) * 8 + int(p.b * 7.99)];
    int n = 0;
    for (const auto& [bin, count] : bins)
        if (count >= 0.005 * double(px.size())) ++n;
    return n;
}

// The share of the region's most common colour.
double dominantShare(const Pixels& px) {
    std::map<int, int> bins;
    for (const auto& p : px) ++bins[int(p.r * 7.99) * 64 + int(p.g * 7.99) * 8 + int(p.b * 7.99)];
    int best = 0;
    for (const auto& [bin, count] : bins) best = std::max(best, count);
    return px.empty() ? 0 : double(best) / double(px.size());
}

class DrawnScreens : public testing::TestWithParam<Size> {
  protected:
    void SetUp() override {
        testsupport::AppOptions o;
        o.branches = std::vector<std::string>{"autoskip"};
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        o.pixelWidth = GetParam().w;
        o.pixelHeight = GetParam().h;
        app_ = std::make_unique<AppHarness>(o);
        ASSERT_TRUE(app_->runUntil([] { return !engine::composer().currentName().empty(); }));
    }
    void TearDown() override {
        if (shot_) SDL_FreeSurface(shot_);
        app_.reset();
    }

    bool open(const std::string& scene, Value params = {}) {
        if (!app_->open(scene, params)) return false;
        app_->advance(1000);
        return true;
    }
    // A game's params as its tile gives them.
    static Value game(const std::string& fullid) {
        Value e = engine::deepCopy(app::contentManager().getAvailableData(fullid));
        Value p(Table::make());
        if (e.isTable()) p.set("data", app::contentManager().fillGame(e));
        return p;
    }
    Bounds bounds(const std::string& name) {
        auto o = app_->find(name);
        EXPECT_TRUE(o) << "no " << name << " on " << app_->currentScene();
        return o ? o->contentBounds() : Bounds{};
    }
    // The middle of bounds, `part` of their width and height.
    static Bounds middle(const Bounds& b, double part) {
        const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
        const double hw = (b.xMax - b.xMin) * part / 2, hh = (b.yMax - b.yMin) * part / 2;
        return {cx - hw, cy - hh, cx + hw, cy + hh};
    }
    // The screen as the child sees it, read once; `pixels` cuts regions of it.
    void shoot() {
        if (shot_) SDL_FreeSurface(shot_);
        shot_ = nullptr;
        const std::string file = app_->dataDir() + "/drawn.png";
        if (!app_->screenshot(file)) return;
        if (SDL_Surface* raw = IMG_Load(file.c_str())) {
            shot_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    // The pixels inside content bounds, from the last shot (a new one when `fresh`).
    Pixels pixels(const Bounds& area, bool fresh = true) {
        if (fresh || !shot_) shoot();
        Pixels out;
        SDL_Surface* s = shot_;
        if (!s) return out;
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        const int x0 = std::clamp(int(area.xMin * s->w / W), 0, s->w);
        const int x1 = std::clamp(int(area.xMax * s->w / W), 0, s->w);
        const int y0 = std::clamp(int(area.yMin * s->h / H), 0, s->h);
        const int y1 = std::clamp(int(area.yMax * s->h / H), 0, s->h);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
                out.push_back({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0});
            }
        return out;
    }
    // How far a text's colour stands out from what lies under it on the last shot.
    double inkContrast(const engine::Text& t) {
        const engine::Color c = t.tint();
        return contrast({c.r, c.g, c.b}, ground(pixels(t.contentBounds(), false)));
    }
    Pixels screen() {
        return pixels({0, 0, double(engine::display::contentWidth()),
                       double(engine::display::contentHeight())});
    }

    std::unique_ptr<AppHarness> app_;
    SDL_Surface* shot_ = nullptr;
};

TEST_P(DrawnScreens, ButtonsCarryTheMarkOfWhatTheyDo) {
    // The scratch canvas's restart button: a turning arrow on its disc.
    ASSERT_TRUE(open("scenes.canvas.grattage", game("games.Quendor.grattage2")));
    EXPECT_GE(markShare(pixels(middle(bounds("restartBtn"), 0.5))), 0.1)
        << "the restart button shows no arrow";

    // The parents' login with a social network: its mark, a letter on a square.
    ASSERT_TRUE(open("scenes.parents.home"));
    EXPECT_GE(markShare(pixels(middle(bounds("parentsFbIcon"), 0.8))), 0.1)
        << "the social login icon is a plain square";
}

TEST_P(DrawnScreens, TheContentsPageShowsAPageOfContents) {
    ASSERT_TRUE(open("scenes.licences.magtoc"));
    const Bounds panel = bounds("tocPanel"), page = bounds("tocPage");
    // The drawn page fills the panel but for a margin, on screen.
    EXPECT_GE(page.xMin, panel.xMin);
    EXPECT_LE(page.xMax, panel.xMax);
    EXPECT_GE(page.yMin, panel.yMin);
    EXPECT_LE(page.yMax, panel.yMax);
    EXPECT_GT((page.xMax - page.xMin) * (page.yMax - page.yMin),
              0.6 * (panel.xMax - panel.xMin) * (panel.yMax - panel.yMin));
    EXPECT_GE(colourCount(pixels(panel)), 5) << "the contents page is a flat box";
}

TEST_P(DrawnScreens, TheWorkshopScreensAreAWorkshopNotABlankPage) {
    ASSERT_TRUE(open("scenes.workshop.workshop"));
    const Pixels hub = screen();
    EXPECT_LT(dominantShare(hub), 0.6) << "the workshop hub is one flat colour";
    EXPECT_GE(colourCount(hub), 8);

    ASSERT_TRUE(open("scenes.workshop.createbook", Value(Table::object({{"booktype", "new"}}))));
    EXPECT_LT(dominantShare(screen()), 0.6) << "the new-book form is one flat colour";
}

TEST_P(DrawnScreens, WordSearchLettersAndWordsStandOutFromTheBoard) {
    // Both word searches: the board's letters on their cells, the names on the sky.
    const std::pair<const char*, const char*> games[] = {
        {"games.Fimbo.grid3", scenes::Grid::kName},
        {"games.Fimbo.ecriture4", scenes::Ecriture::kName},
    };
    for (const auto& [entry, scene] : games) {
        SCOPED_TRACE(entry);
        app::contentManager().startContent(entry);
        ASSERT_TRUE(app_->runUntil([scene = std::string(scene)] {
            return engine::composer().currentName() == scene && !engine::composer().inTransition();
        }));
        app_->advance(4100);
        auto* g = dynamic_cast<scenes::Grid*>(engine::composer().find(scene));
        ASSERT_TRUE(g);
        ASSERT_FALSE(g->letters.empty());
        shoot();
        double worst = 21;
        for (const auto& l : g->letters) worst = std::min(worst, inkContrast(*l));
        EXPECT_GE(worst, 3) << "a grid letter hardly shows on its cell";
        int labels = 0;
        for (const auto& w : g->words)
            if (w.label) {
                ++labels;
                EXPECT_GE(inkContrast(*w.label), 4.5) << w.text << "'s name hardly shows";
            }
        EXPECT_GT(labels, 0);
    }
}

TEST_P(DrawnScreens, TheWonStickersWordStandsOutFromItsPlate) {
    namespace sws = app::stickerWinScreen;
    auto* scene = engine::composer().current();
    ASSERT_TRUE(scene);
    auto parent = engine::display::newGroup(scene->view.get());
    sws::setNextGame("multiTap");
    sws::Options o;
    o.parent = parent;
    o.item_won = "items.Quendor.pack1.kite";
    sws::stickerWinLauncher(o);
    app_->advance(1600);
    auto* s = sws::current();
    for (int i = 0; i < 5 && s && s->chest.sprite; ++i) {
        const Bounds b = s->chest.sprite->contentBounds();
        app_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        app_->advance(100);
    }
    ASSERT_TRUE(s && s->won) << "the chest did not open";
    ASSERT_TRUE(app_->runUntil([s] { return s->word && s->word->xScale >= 0.99; }, 5000));
    shoot();
    EXPECT_GE(inkContrast(*s->word), 3) << "the sticker's word hardly shows on its plate";
    parent->removeSelf();
}

TEST_P(DrawnScreens, TheWinBannersWordStandsOutFromTheBanner) {
    auto* scene = engine::composer().current();
    ASSERT_TRUE(scene);
    Value entry = engine::deepCopy(app::contentManager().getAvailableData("games.Quendor.memory5"));
    ASSERT_TRUE(entry.isTable());
    auto frame = app::MainGame::create(scene->view.get(), app::MainGame::gameMode::free,
                                       app::contentManager().fillGame(entry));
    frame->endGame("win");
    app_->advance(1000);
    // The word sits in the middle of the banner, clear of its rim.
    const Pixels px = pixels(middle(bounds("winBanner"), 0.45));
    ASSERT_FALSE(px.empty());
    const Rgb plate = ground(px);
    double best = 1;
    for (const auto& p : px) best = std::max(best, contrast(p, plate));
    EXPECT_GE(best, 3) << "the banner's word hardly shows";
}

TEST_P(DrawnScreens, TheStoryPageShowsNoStripOfItsNeighbours) {
    using scenes::bookreader::StoryMain;
    app::contentManager().startContent("books.Quendor.story1");
    ASSERT_TRUE(app_->runUntil([] {
        return engine::composer().currentName() == StoryMain::kName &&
               !engine::composer().inTransition();
    }));
    app_->advance(1500);
    auto* s = dynamic_cast<StoryMain*>(engine::composer().find(StoryMain::kName));
    ASSERT_TRUE(s && s->group(2) && s->group(3));
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    // The next page's band and buttons wait beyond the right edge (its
    // pictures lie behind the current page's, which cover the screen).
    const auto nextBand = s->group(3)->group->findByName("story.band");
    ASSERT_TRUE(nextBand);
    EXPECT_GE(nextBand->contentBounds().xMin, W - 0.5);
    // Its corner buttons stand only once it is the page read.
    for (const char* b : {"story.topLeftIcon", "story.downRightIcon"}) {
        EXPECT_TRUE(s->group(2)->group->findByName(b)->isVisible) << b;
        EXPECT_FALSE(s->group(3)->group->findByName(b)->isVisible) << b;
    }
    // The text band reaches both edges: its bottom corners show its own colour.
    const auto band = s->group(2)->group->findByName("story.band");
    ASSERT_TRUE(band);
    const Bounds b = band->contentBounds();
    EXPECT_LE(b.xMin, 0.5);
    EXPECT_GE(b.xMax, W - 0.5);
    shoot();
    const Rgb mid = ground(pixels({W / 2 - 5, H - 8, W / 2 + 5, H - 2}, false));
    for (double x : {1.0, W - 4}) {
        const Rgb edge = ground(pixels({x, H - 8, x + 3, H - 2}, false));
        EXPECT_LT(contrast(edge, mid), 1.1)
            << "the band's edge at x " << x << " shows something else";
    }
    // The page stands in the middle; where it is narrower than the screen (16:9)
    // its margins on both sides show the band's colour, not white nor a slice of
    // the next page.
    const auto picture = s->group(2)->group->findByName("reader.picture1");
    ASSERT_TRUE(picture);
    const Bounds p = picture->contentBounds();
    EXPECT_NEAR((p.xMin + p.xMax) / 2, W / 2, 1) << p.xMin << " .. " << p.xMax;
    const double m = scenes::bookreader::StoryDisplay::pageLeft(W, H);
    if (m > 4)
        for (double x : {m / 2, W - m / 2})
            for (double y : {H * 0.1, H * 0.6}) {
                const Rgb side = ground(pixels({x - 2, y - 2, x + 2, y + 2}, false));
                EXPECT_LT(contrast(side, mid), 1.1) << "the margin at " << x << ", " << y;
            }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawnScreens, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
