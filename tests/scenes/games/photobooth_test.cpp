// The photo booth on the sample app: the photos it writes into the album and
// its index (first photo, numbering after the album's rescans, a failed save),
// what the photo holds, the character carried by the point a finger holds, its
// gestures with two fingers,
// leaving by the opener, and a character name that is no file name.
#include "scenes/games/photobooth.h"

#include <SDL2/SDL_image.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "app/Languages/translations.h"
#include "engine/camera.h"
#include "engine/files.h"
#include "engine/nativeui.h"
#include "engine/renderer.h"
#include "games_fixture.h"
#include "scenes/photobooth/albumIndex.h"
#include "scenes/photobooth/home.h"

namespace {

using engine::BaseDir;
using engine::Point;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::PhotoBooth;
namespace fs = std::filesystem;

// Drives the photo booth scene the way a player would and checks what it leaves behind: photo
// files, the index, alerts, log lines and pixels of the screen. The fixture opens the scene
// through the composer, sends taps by button name or raw touches by finger id, and advances the
// app's clock between steps. Files are checked on disk under the Documents directory, and pictures
// by sampling colours at content points. A test has to open the booth before it can snap, and one
// that sets a camera source must do so before opening and reset the camera at the end.
class PhotoBoothGame : public PhysicsGames {
  protected:
    // Opened as the photo booth home opens it, with character 1, or with the given params.
    PhotoBooth* openBooth(Value p = Value()) {
        // Params that are given go through untouched, so a test that leaves out "type" opens the
        // booth as a game entry rather than from the photo booth home. BackGoesWhereTheOpenerSays
        // depends on that difference.
        if (p.isNil()) {
            p = Value(Table::make());
            p.set("data", scenes::photobooth::Home::characterRecord(1));
            p.set("type", "photobooth");
        }
        engine::composer().gotoScene(PhotoBooth::kName, "", 0, p);
        h->frames(2);
        // A scene that could not be built or has not settled gives null, which the callers catch
        // with ASSERT_NE before they use it.
        if (!settled(PhotoBooth::kName)) return nullptr;
        return dynamic_cast<PhotoBooth*>(engine::composer().current());
    }

    // Raw touches for gestures that tapNamed cannot make. The id tells the fingers apart, so one
    // finger must keep its id from Began to Ended.
    void touch(TouchPhase ph, int id, double x, double y) {
        engine::runtime().input().touch(ph, id, x, y);
    }

    // Takes a photo with the camera button and waits for it to be written.
    void snap(PhotoBooth& g) {
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on and
        // fails at its own checks.
        ASSERT_TRUE(g.cameraButton && g.cameraButton->isVisible);
        ASSERT_TRUE(h->tapNamed("photobooth.cameraButton"));
        // The shot is still being prepared after 300 ms and written by 700 ms, as the first test
        // shows.
        h->advance(700);
    }

    static Value index() { return scenes::photobooth::loadConf(); }

    // The screen's colours (0-255) at content points, from one screenshot.
    std::vector<std::array<int, 3>> colours(const std::vector<engine::Point>& at) {
        const std::string file = (docs() / "screen.png").string();
        std::vector<std::array<int, 3>> out;
        if (!h->screenshot(file)) return out;
        SDL_Surface* raw = IMG_Load(file.c_str());
        if (!raw) return out;
        // Converted to four bytes a pixel in the order R, G, B, A, so the offsets below hold
        // whatever format the file was loaded in.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        for (auto p : at) {
            // Content points are scaled to the screenshot's own size: with a content width of 1200
            // and an image 600 pixels wide, x = 200 reads column 100. Points must lie inside the
            // content area, since nothing clamps them here.
            const int ix = int(p.x * s->w / W), iy = int(p.y * s->h / H);
            // Rows are stepped by pitch, not by width times four, because SDL may pad the end of a
            // row.
            const auto* px = static_cast<const Uint8*>(s->pixels) + iy * s->pitch + ix * 4;
            out.push_back({px[0], px[1], px[2]});
        }
        SDL_FreeSurface(s);
        SDL_FreeSurface(raw);
        return out;
    }
    fs::path docs() const { return *engine::files::path("", BaseDir::Documents); }
};

TEST_F(PhotoBoothGame, TheFirstPhotoMakesTheAlbumItsPhotoOneAndTheIndex) {
    // The album must be missing at the start, otherwise the test would not show that the first
    // photo creates it.
    ASSERT_FALSE(engine::files::exists("album", BaseDir::Documents));
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    // Tapped directly instead of through snap, because the checks below need to look at the scene
    // halfway through the shot.
    ASSERT_TRUE(h->tapNamed("photobooth.cameraButton"));
    h->advance(300);
    // While the shot is prepared the buttons are out of the picture.
    EXPECT_FALSE(g->cameraButton->isVisible);
    EXPECT_FALSE(g->backButton->isVisible);
    h->advance(400);
    EXPECT_TRUE(fs::is_regular_file(docs() / "album/photobooth/photo1.jpg"));
    Value idx = index();
    // The default of -1 keeps a missing count apart from a real count of 0.
    EXPECT_EQ(idx.get("nb").asNumber(-1), 1);
    EXPECT_EQ(idx.get("format").asString(), "photo");
    ASSERT_FALSE(engine::native::alerts().empty());
    EXPECT_EQ(engine::native::alerts().back().title, app::_t("success"));
    EXPECT_EQ(engine::native::alerts().back().message, app::_t("picture_saved_to_library"));
    EXPECT_TRUE(g->cameraButton->isVisible);
    EXPECT_TRUE(g->backButton->isVisible);
    // The logo is put on for the shot only and must not stay on the screen afterwards.
    EXPECT_EQ(h->find("snapshot.logo"), nullptr);
}

TEST_F(PhotoBoothGame, PhotosAreNumberedFromTheIndexTheAlbumLeft) {
    // In each row the new photo's number is the index's nb plus one, with a missing or unreadable
    // index counting as 0. Row two shows that maxID plays no part: nb 0 with maxID 3 gives
    // photo1.jpg, and row three turns nb 2 into photo3.jpg.
    const struct {
        const char* index;  // "" : none
        const char* file;
        int nb, minID;  // minID -1: none
    } cases[] = {
        {"", "photo1.jpg", 1, -1},
        {R"({"nb": 0, "format": "photo", "minID": 3, "maxID": 3})", "photo1.jpg", 1,
         3},  // all gone
        {R"({"nb": 2, "format": "photo", "minID": 1, "maxID": 2})", "photo3.jpg", 3, 1},
        {"not json", "photo1.jpg", 1, -1},
        // A prefix from the file that would leave the album names no path.
        {R"({"nb": 4, "format": "../../x"})", "photo5.jpg", 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Each round starts without an album, so neither the photos nor the index of the round
        // before can affect the numbering or the file count.
        engine::files::removeTree("album", BaseDir::Documents);
        if (*c.index) {
            ASSERT_TRUE(engine::files::writeFile(scenes::photobooth::kIndexFile, c.index,
                                                 BaseDir::Documents));
        }
        auto* g = openBooth();
        ASSERT_NE(g, nullptr);
        snap(*g);
        EXPECT_TRUE(fs::is_regular_file(docs() / "album/photobooth" / c.file));
        // Two entries are the photo and the index, so nothing was written under a second name,
        // which matters most for the row with the odd prefix.
        EXPECT_EQ(engine::files::list("album/photobooth", BaseDir::Documents).size(), 2u);
        EXPECT_EQ(index().get("nb").asNumber(-1), c.nb);
        EXPECT_EQ(index().get("minID").asNumber(-1), c.minID);  // the album's to rebuild
        ASSERT_TRUE(h->tapNamed("alertButton1"));  // the alert takes every touch while open
        // Going home closes this booth, so the next round opens a new one that meets the new
        // index.
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, Value());
        h->frames(2);
    }
}

TEST_F(PhotoBoothGame, AFailedSaveSaysSoAndChangesNothing) {
    const std::string before = R"({"nb": 4, "format": "photo"})";
    ASSERT_TRUE(
        engine::files::writeFile(scenes::photobooth::kIndexFile, before, BaseDir::Documents));
    // Something that is no file stands where the photo would go.
    ASSERT_TRUE(engine::files::makeDir("album/photobooth/photo5.jpg", BaseDir::Documents));
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    snap(*g);
    // Compared as text, not as parsed values, so even a rewrite of the index with the same
    // contents in another layout would fail.
    EXPECT_EQ(*engine::files::readFile(scenes::photobooth::kIndexFile, BaseDir::Documents), before);
    ASSERT_FALSE(engine::native::alerts().empty());
    EXPECT_EQ(engine::native::alerts().back().title, app::_t("picture_not_saved"));
    EXPECT_EQ(engine::native::alerts().back().buttons, std::vector<std::string>{app::_t("ok")});
    EXPECT_TRUE(g->cameraButton->isVisible);
    EXPECT_TRUE(h->logged("could not be saved"));
}

TEST_F(PhotoBoothGame, ThePhotoHoldsTheCharacterAndTheLogoButNoButton) {
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    // Taken while the buttons are still on the screen, to compare with the photo point by point.
    const std::string before = (docs() / "before.png").string();
    ASSERT_TRUE(h->screenshot(before));
    snap(*g);
    SDL_Surface* shot = IMG_Load(before.c_str());
    SDL_Surface* photo = IMG_Load((docs() / "album/photobooth/photo1.jpg").c_str());
    ASSERT_TRUE(shot && photo);
    auto rgba = [](SDL_Surface* s) {
        return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    };
    SDL_Surface* a = rgba(shot);
    SDL_Surface* b = rgba(photo);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    auto px = [&](SDL_Surface* s, double x, double y) {
        // Each image is scaled by its own size, so the screenshot and the photo may differ in
        // resolution and still be compared at the same content point.
        const int ix = int(x * s->w / W), iy = int(y * s->h / H);
        const auto* p = static_cast<const Uint8*>(s->pixels) + iy * s->pitch + ix * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto differ = [&](double x, double y) {
        auto p = px(a, x, y), q = px(b, x, y);
        // The sum over the three channels leaves room for JPEG loss: 20 off in each channel makes
        // 60 and still counts as equal, 21 in each makes 63 and counts as different.
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
    };
    auto centre = [](const engine::DisplayObjectRef& o) {
        auto bb = o->contentBounds();
        return engine::Point{(bb.xMin + bb.xMax) / 2, (bb.yMin + bb.yMax) / 2};
    };
    // Middles are taken from the bounds on screen, so they hold wherever an object's anchor lies.
    const auto backAt = centre(g->backButton), charAt = centre(g->character);
    EXPECT_TRUE(differ(backAt.x, backAt.y)) << "the back button is in the photo";
    EXPECT_FALSE(differ(charAt.x, charAt.y)) << "the character is missing from the photo";
    // The logo's blue band covers the corner left of the camera button.
    EXPECT_TRUE(differ(W - 5 - 125, H - 10)) << "no logo in the photo";
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(shot);
    SDL_FreeSurface(photo);
}

TEST_F(PhotoBoothGame, WithoutACameraTheCharacterPosesOnAPlainBackdropAndALineSaysSo) {
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->cameraLayer->isVisible);
    ASSERT_TRUE(g->noCamera && g->noCamera->isVisible);
    // The text is the last child of the noCamera group. Looking it up by name first makes sure the
    // group is really in the display tree; if it is not, line stays null and the ASSERT below
    // stops the test.
    auto* line = dynamic_cast<engine::Text*>(
        h->find("photobooth.noCamera")
            ? dynamic_cast<engine::Group*>(g->noCamera.get())->children().back().get()
            : nullptr);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), app::_t("no_camera"));
    // The plain backdrop where the camera picture would be: one colour, no pattern.
    const std::array<int, 3> backdrop{int(std::lround(PhotoBooth::kBackdrop.r * 255)),
                                      int(std::lround(PhotoBooth::kBackdrop.g * 255)),
                                      int(std::lround(PhotoBooth::kBackdrop.b * 255))};
    for (const auto& c : colours({{200, 400}, {40, 700}, {500, 250}, {1100, 300}}))
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], backdrop[k], 2);
    // The photo is taken all the same, without the line.
    snap(*g);
    EXPECT_TRUE(fs::is_regular_file(docs() / "album/photobooth/photo1.jpg"));
    EXPECT_EQ(engine::native::alerts().back().title, app::_t("success"));
    EXPECT_TRUE(g->noCamera->isVisible) << "back after the shot";
}

TEST_F(PhotoBoothGame, WithACameraItsPictureFillsTheScreenAndGoesIntoThePhoto) {
    // FFmpeg's virtual input stands in for the webcam.
    engine::camera::setSource(engine::camera::Source{"lavfi", "testsrc=size=320x240:rate=30"});
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    // The capture runs in real time, not on the test's clock, hence the real sleep. At most 500
    // rounds of 10 ms are waited, about five seconds, and the frame drawn in each round lets the
    // scene take up a new picture.
    for (int i = 0; i < 500 && engine::camera::frameSerial() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h->frames(1);
    }
    ASSERT_GT(engine::camera::frameSerial(), 0u);
    EXPECT_TRUE(g->cameraLayer->isVisible);
    EXPECT_FALSE(g->noCamera->isVisible);
    ASSERT_TRUE(g->cameraLayer->fill.texture);
    EXPECT_EQ(g->cameraLayer->rotation, 0) << "a webcam's picture is landscape";
    // The pattern's colours, not the backdrop, left of the character.
    std::vector<engine::Point> row;
    // Fourteen points from x = 40 to 560 on one line. The plain backdrop would give practically
    // one colour, the test pattern gives several.
    for (double x = 40; x < 600; x += 40) row.push_back({x, 400});
    auto got = colours(row);
    std::set<std::array<int, 3>> seen(got.begin(), got.end());
    EXPECT_GT(seen.size(), 3u);
    snap(*g);
    EXPECT_TRUE(fs::is_regular_file(docs() / "album/photobooth/photo1.jpg"));
    // Left, the capture stops with the scene.
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, Value());
    h->frames(3);
    EXPECT_EQ(engine::camera::state(), engine::camera::State::None);
    // The source is set outside the scene and outlives it, so it is reset here; the test without a
    // camera needs none to be set.
    engine::camera::reset();
}

TEST_F(PhotoBoothGame, ACameraThatFailsToOpenLeavesTheBackdropAndTheLine) {
    engine::camera::setSource(engine::camera::Source{"lavfi", "nosuchfilter"});
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    // The source is still set, so the line shown below comes from the failed opening and not from
    // there being no camera at all.
    ASSERT_TRUE(engine::camera::source());
    // The failure may arrive some frames after opening, so this waits until the line shows, for
    // about five seconds at most.
    for (int i = 0; i < 500 && !g->noCamera->isVisible; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h->frames(1);
    }
    EXPECT_TRUE(g->noCamera->isVisible);
    EXPECT_FALSE(g->cameraLayer->isVisible);
    EXPECT_TRUE(h->logged("[CAMERA] cannot open nosuchfilter"));
    engine::camera::reset();
}

TEST_F(PhotoBoothGame, OneFingerCarriesTheCharacterByThePointItTouched) {
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    auto& c = *g->character;
    const double scale = c.xScale;
    // Taken off its middle, near its left edge, where a slip would show the backdrop.
    const auto b = c.contentBounds();
    // Whole coordinates, and whole steps below, keep the finger at the same place within a pixel,
    // so the patches compared do not differ by resampling. With bounds from 400 to 600 the finger
    // lands at x = 460.
    Point at{std::round(b.xMin + 0.3 * (b.xMax - b.xMin)), std::round((b.yMin + b.yMax) / 2)};
    // The touched point in the character's own coordinates, taken before the touch. Converting it
    // back after each move must give the finger's place again.
    const Point held = c.contentToLocal(at.x, at.y);
    const auto before = around(at);
    touch(TouchPhase::Began, 1, at.x, at.y);
    // Captures at by reference, so each call checks against the finger's latest position, both by
    // coordinates and by the pixels around it.
    auto underFinger = [&](const char* when) {
        SCOPED_TRACE(when);
        const Point p = c.localToContent(held.x, held.y);
        EXPECT_NEAR(p.x, at.x, 1e-6);
        EXPECT_NEAR(p.y, at.y, 1e-6);
        EXPECT_LT(difference(around(at), before), 0.02) << "the screen under the finger changed";
    };
    for (Point step : {Point{10, 0}, Point{15, 20}, Point{-40, 35}, Point{120, -60}}) {
        at = {at.x + step.x, at.y + step.y};
        touch(TouchPhase::Moved, 1, at.x, at.y);
        underFinger("moving");
    }
    // Lifted a little on from its last move.
    at = {at.x + 6, at.y + 4};
    touch(TouchPhase::Ended, 1, at.x, at.y);
    underFinger("lifted");
    EXPECT_DOUBLE_EQ(c.rotation, 0);
    EXPECT_DOUBLE_EQ(c.xScale, scale);
    EXPECT_TRUE(g->characterGestures->dots.empty());
    EXPECT_EQ(h->find("multitouch.dot"), nullptr);
}

TEST_F(PhotoBoothGame, TwoFingersResizeAndTurnItAndOneLeftDragsAgain) {
    auto* g = openBooth();
    ASSERT_NE(g, nullptr);
    auto& c = *g->character;
    const double x0 = c.x, y0 = c.y, scale = c.xScale;
    // A spreads nothing, B goes three times as far from their centre: twice the
    // size, and the point under A stays there.
    const Point heldA = c.contentToLocal(x0 - 50, y0);
    touch(TouchPhase::Began, 1, x0 - 50, y0);
    touch(TouchPhase::Began, 2, x0 + 50, y0);
    ASSERT_EQ(g->characterGestures->dots.size(), 2u);
    touch(TouchPhase::Moved, 2, x0 + 150, y0);
    // The fingers' centre is x0. A stays 50 from it, a ratio of 1, and B goes from 50 to 150, a
    // ratio of 3; their average is 2.
    EXPECT_NEAR(c.xScale, 2 * scale, 1e-9);
    EXPECT_NEAR(c.yScale, 2 * scale, 1e-9);
    EXPECT_NEAR(c.rotation, 0, 1e-9);
    // At twice the size the point held by A lies 100 left of the character's position, which
    // therefore moves to x0 + 50, the middle between the two fingers.
    const Point a = c.localToContent(heldA.x, heldA.y);
    EXPECT_NEAR(a.x, x0 - 50, 1e-6);
    EXPECT_NEAR(a.y, y0, 1e-6);
    // Both fingers are lifted so that the turn below starts from fresh touches, at the doubled
    // size.
    touch(TouchPhase::Ended, 2, x0 + 150, y0);
    touch(TouchPhase::Ended, 1, x0 - 50, y0);

    // B turns 60 degrees about the centre while A holds: half of it, 30, on average.
    const double x1 = c.x, y1 = c.y;
    // Still 50 from the centre, at x1 + 25 and about y1 + 43.3. Both distances stay the same, so
    // the size does not change, and the angles 0 and 60 average to 30.
    const Point turned{x1 + 50 * std::cos(M_PI / 3), y1 + 50 * std::sin(M_PI / 3)};
    touch(TouchPhase::Began, 1, x1 - 50, y1);
    touch(TouchPhase::Began, 2, x1 + 50, y1);
    touch(TouchPhase::Moved, 2, turned.x, turned.y);
    EXPECT_NEAR(c.rotation, 30, 1e-9);
    EXPECT_NEAR(c.xScale, 2 * scale, 1e-9);

    // One finger left: plain dragging by its moves, no turn and no resize.
    touch(TouchPhase::Ended, 2, turned.x, turned.y);
    // Read after B is lifted, so that only the remaining finger's moves count from here.
    const double x2 = c.x, y2 = c.y;
    touch(TouchPhase::Moved, 1, x1 - 20, y1 + 30);
    touch(TouchPhase::Moved, 1, x1 + 40, y1 - 10);
    EXPECT_NEAR(c.rotation, 30, 1e-9);
    EXPECT_NEAR(c.xScale, 2 * scale, 1e-9);
    touch(TouchPhase::Ended, 1, x1 + 40, y1 - 10);
    // Finger 1 went from x1 - 50 to x1 + 40, which is 30 and then 60, and vertically 30 down and
    // then 40 up. The lift at the last position adds nothing.
    EXPECT_DOUBLE_EQ(c.x, x2 + 90);
    EXPECT_DOUBLE_EQ(c.y, y2 - 10);
}

TEST_F(PhotoBoothGame, BackGoesWhereTheOpenerSays) {
    {
        auto* g = openBooth();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(h->tapNamed("photobooth.back"));
        h->advance(3000);
        EXPECT_EQ(engine::composer().currentName(), "scenes.photobooth.home");
        // Multitouch belongs to the input, not to the scene, so leaving the booth has to switch it
        // off again.
        EXPECT_FALSE(engine::runtime().input().multitouch());
    }
    {
        // No "type" here: opened as a game entry, the booth leaves by the end screen with "back"
        // instead of going to the photo booth home.
        Value p(Table::make());
        p.set("data", entry("games.Rix.photobooth1"));
        auto* g = openBooth(p);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->character, nullptr) << "the entry's front.png";
        ASSERT_TRUE(h->tapNamed("photobooth.back"));
        h->advance(3000);
        ASSERT_NE(endScreen(), nullptr);
        EXPECT_EQ(endScreen()->endtype, "back");
    }
}

TEST_F(PhotoBoothGame, ACharacterNameThatIsNoFileNameShowsNoCharacter) {
    // Two names with a path separator and an empty one. The rest of the record is valid, so only
    // the name can be the reason for refusing.
    for (const char* name : {"../x.png", "a/b.png", ""}) {
        SCOPED_TRACE(name);
        Value data = scenes::photobooth::Home::characterRecord(1);
        data.set("char", name);
        Value p(Table::make());
        p.set("data", data);
        p.set("type", "photobooth");
        auto* g = openBooth(p);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->character, nullptr);
        // The booth itself still opens and can be used, only without a character.
        EXPECT_NE(g->cameraButton, nullptr);
        EXPECT_TRUE(h->logged("refused character"));
        // Cleared so that the next name's check cannot be met by this round's log line.
        h->clearLog();
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, Value());
        h->frames(2);
    }
}

}  // namespace
