/*
 * Exercises camera capture, snapshots, the photo library and the desktop's file chooser, with a
 * generated FFmpeg pattern in place of a webcam and a shell script in place of the chooser. A
 * camera test sets a source, attaches a layer or asks for a snapshot, then steps frames while a
 * worker decodes in real time, so results are polled. Photos and fake programs live under the
 * harness's data directory. The camera's source, the chooser list and the environment outlive a
 * single test body, so the fixtures put them back in TearDown.
 */
#include "engine/camera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "engine/desktop.h"
#include "engine/picture.h"
#include "engine/texture.h"
#include "support/harness.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// FFmpeg's virtual input: a test pattern with a moving part, at 30 pictures a second.
const camera::Source kTestSource{"lavfi", "testsrc=size=320x240:rate=30"};

// Frames (virtual) with real time between them, for the worker, until cond holds.
bool frameUntil(testsupport::Harness& h, const std::function<bool()>& cond, int maxMs = 10000) {
    // The limit is real time on a steady clock, while the harness's frames advance only virtual
    // time. Without the 10 ms sleep the frames would race ahead of the decoder. At the default
    // limit that is at most about 1000 frames, and cond is tested before the clock, so a late
    // success still counts.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h.frames(1);
    }
    return true;
}

struct CameraTest : ::testing::Test {
    // Runs after the test body has returned, so the body's local harness is already destroyed when
    // the camera is reset.
    void TearDown() override { camera::reset(); }
};

TEST_F(CameraTest, TheVirtualInputIsDecodedScaledToTheLayerAndHandedOver) {
    testsupport::Harness h;
    camera::setSource(kTestSource);
    // Setting a source is enough to be available: no layer is attached yet and nothing has been
    // opened for one.
    ASSERT_TRUE(camera::available());
    // A layer of another ratio than the source's 4:3: the picture is cropped, not stretched.
    auto layer = display::newRect(nullptr, 600, 400, 480, 240);
    camera::attachFill(layer);
    EXPECT_EQ(camera::state(), camera::State::Starting);
    // No frame has run since the attach, so the layer must still be without a fill here, however
    // fast the worker is.
    EXPECT_EQ(layer->fill.kind, Paint::Kind::None) << "nothing drawn before the first picture";

    ASSERT_TRUE(frameUntil(h, [] { return camera::frameSerial() >= 1; }));
    EXPECT_EQ(camera::state(), camera::State::Live);
    ASSERT_EQ(layer->fill.kind, Paint::Kind::Image);
    // Keeps a handle to this texture, so that its identity can be compared after later pictures.
    auto tex = layer->fill.texture;
    ASSERT_TRUE(tex);
    // At the layer's size in pixels.
    EXPECT_NEAR(tex->width(), 480 * display::pixelsPerUnit(), 1);
    // One pixel of tolerance leaves room for rounding when units are scaled to pixels.
    EXPECT_NEAR(tex->height(), 240 * display::pixelsPerUnit(), 1);
    // Decoded and converted: opaque, and the pattern's many colours.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < tex->height(); y += 4)
        for (int x = 0; x < tex->width(); x += 4) {
            ASSERT_EQ(tex->pixel(x, y) >> 24, 0xffu);
            // Keeps the upper four bits of each channel, so close shades count once: 0x12 and 0x1f
            // both become 0x10. More than 20 colours then means really different ones, not small
            // conversion differences.
            colours.insert(tex->pixel(x, y) & 0xf0f0f0);
        }
    EXPECT_GT(colours.size(), 20u);

    // Later pictures go into the same texture, which says it changed.
    const auto generation = tex->generation();
    const auto serial = camera::frameSerial();
    // Counted from the serial just read, since more than one picture may have arrived by now.
    ASSERT_TRUE(frameUntil(h, [&] { return camera::frameSerial() >= serial + 3; }));
    EXPECT_EQ(layer->fill.texture, tex);
    EXPECT_GT(tex->generation(), generation);

    ASSERT_TRUE(camera::capture("shot.jpg"));
    auto saved = picture::readFile(*files::path("shot.jpg", BaseDir::Temporary));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.format, picture::Format::Jpeg);
    // The saved picture has the width of the layer's texture, not the 320 pixels of the source.
    EXPECT_EQ(saved.width, unsigned(tex->width()));
    // A name that climbs out of its directory is refused even while a picture is there to save.
    EXPECT_FALSE(camera::capture("../outside.png"));

    // The last layer gone, the capture stops.
    camera::detachFill(layer.get());
    h.frames(1);
    EXPECT_EQ(camera::state(), camera::State::None);
    // Stopping does not forget the source, so a layer attached later could start it again.
    EXPECT_TRUE(camera::available());
}

TEST_F(CameraTest, WithoutASourceThereIsNoCameraAndNothingToSave) {
    testsupport::Harness h;
    // Headless and in tests the desktop's devices are not used: no webcam is looked for.
    ASSERT_FALSE(desktop::enabled());
    EXPECT_FALSE(camera::source());
    EXPECT_FALSE(camera::available());
    auto layer = display::newRect(nullptr, 600, 400, 400, 300);
    camera::attachFill(layer);
    h.frames(3);
    EXPECT_EQ(layer->fill.kind, Paint::Kind::None);
    // With no source an attached layer leaves the state at None. Failed is for a source that was
    // tried and did not open.
    EXPECT_EQ(camera::state(), camera::State::None);
    EXPECT_FALSE(camera::capture("shot.png"));
    EXPECT_FALSE(photos::saveCameraPicture());

    // Both start at the opposite of what is expected, so the checks below hold only if the
    // callback ran and reported failure.
    bool answered = false, saved = true;
    camera::snapshot("snap.png", BaseDir::Temporary, [&](bool ok) {
        answered = true;
        saved = ok;
    });
    // Two frames without any real waiting are enough, as no worker has to answer.
    h.frames(2);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(saved);
}

TEST_F(CameraTest, ASourceThatCannotOpenFailsAndSaysWhy) {
    testsupport::Harness h;
    // The input format exists but the filter does not, so the failure comes from opening the
    // source, not from having none.
    camera::setSource(camera::Source{"lavfi", "nosuchfilter=size=8x8"});
    auto layer = display::newRect(nullptr, 600, 400, 400, 300);
    camera::attachFill(layer);
    ASSERT_TRUE(frameUntil(h, [] { return camera::state() == camera::State::Failed; }));
    // A failed source no longer counts as available, although it is still the one that was set.
    EXPECT_FALSE(camera::available());
    EXPECT_EQ(layer->fill.kind, Paint::Kind::None);
    EXPECT_TRUE(h.logged("[CAMERA] cannot open nosuchfilter"));
}

TEST_F(CameraTest, ASnapshotWithoutAPreviewTakesTheFirstPictureAndStops) {
    testsupport::Harness h;
    camera::setSource(kTestSource);
    // Empty until the callback runs, which tells "not answered yet" from "answered with false".
    std::optional<bool> saved;
    camera::snapshot("snap.png", BaseDir::Temporary, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(frameUntil(h, [&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    auto header = picture::readFile(*files::path("snap.png", BaseDir::Temporary));
    ASSERT_TRUE(header.ok());
    // With no layer to scale to, the snapshot has the camera's own fixed size.
    EXPECT_EQ(header.width, unsigned(camera::kWidth));
    EXPECT_EQ(header.height, unsigned(camera::kHeight));
    h.frames(1);
    EXPECT_EQ(camera::state(), camera::State::None) << "no preview left running";
}

TEST(PhotoLibrary, AFolderOfNumberedPhotosPickedNewestOrChosen) {
    testsupport::Harness h;
    bool called = false;
    photos::selectPhoto([&](std::optional<std::string> p) {
        called = true;
        EXPECT_FALSE(p);  // empty library: nothing picked
    });
    // No frame has been stepped: without a desktop chooser the callback runs before selectPhoto
    // returns.
    EXPECT_TRUE(called);

    // Centred at 100, 100 and 200 wide, it covers 0 to 200 both ways, so both regions saved below
    // are filled with green.
    auto bg = display::newRect(nullptr, 100, 100, 200, 200);
    bg->setFillColor({0, 1, 0});
    auto a = photos::saveScreenRegion({0, 0, 100, 100});
    auto b = photos::saveScreenRegion({0, 0, 200, 200});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, "photo_000001.png");
    EXPECT_EQ(*b, "photo_000002.png");
    EXPECT_TRUE(fs::exists(h.dataDir() + "/documents/Photos/photo_000002.png"));
    EXPECT_EQ(photos::list(), (std::vector<std::string>{*a, *b}));

    auto region = textures::load("Photos/" + *b, BaseDir::Documents);
    ASSERT_TRUE(region);
    // The pixel is alpha, red, green, blue from the top byte down: opaque pure green.
    EXPECT_EQ(region->pixel(10, 10), 0xff00ff00u);

    std::optional<std::string> got;
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; });
    EXPECT_EQ(got, photos::path(*b));  // the newest
    // Picks the older photo, which the newest-first default would not return.
    photos::choose(*a);
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; },
                        photos::Destination{"picked.png", BaseDir::Temporary});
    ASSERT_TRUE(got);
    EXPECT_TRUE(fs::exists(*got));
    EXPECT_EQ(fs::file_size(*got), fs::file_size(*photos::path(*a)));

    // Names from outside never leave the library.
    for (const char* bad : {"../documents/x.png", "photo_000001.png/..", "", "."})
        EXPECT_FALSE(photos::path(bad)) << bad;
    photos::choose("../../etc/passwd");
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; });
    EXPECT_FALSE(got);
    // The copy made by the pick above is the input here; it enters the library under the next
    // number, not its own name.
    auto c = photos::saveFile("picked.png", BaseDir::Temporary);
    EXPECT_EQ(c, "photo_000003.png");

    // A photo of the library that is no longer a picture is not handed on.
    std::ofstream(*photos::path("photo_000003.png"), std::ios::trunc) << "not a picture";
    // The pick before left this empty, so a marker is needed to show that the callback ran and
    // cleared it.
    got = "?";
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; });
    EXPECT_FALSE(got);
    EXPECT_TRUE(h.logged("not a usable picture"));
}

// The desktop's chooser, played by a script that notes its arguments and prints
// what the user "picked".
struct ChooserTest : ::testing::Test {
    void SetUp() override {
        home = h.dataDir() + "/home";
        fs::create_directories(home + "/Pictures");
        for (const char* v : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(v);
            // Copied into a string at once, because setenv below may invalidate the pointer. An
            // unset variable is kept as nullopt, apart from one set to an empty string.
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", home.c_str(), 1);
        // With this unset, settings are looked up under HOME, so the real user's folder
        // configuration cannot decide where Pictures is.
        unsetenv("XDG_CONFIG_HOME");
        desktop::setEnabled(true);
    }
    void TearDown() override {
        desktop::setEnabled(false);
        desktop::setChoosers({"zenity", "kdialog"});
        for (auto& [k, v] : saved)
            if (v)
                setenv(k.c_str(), v->c_str(), 1);
            else
                unsetenv(k.c_str());
    }
    // A fake "zenity" that prints `answer` and exits with `status`.
    void chooser(const std::string& answer, int status) {
        const std::string dir = h.dataDir() + "/bin";
        fs::create_directories(dir);
        // The file name matters: chooserName reports "zenity" for this full path, and the tests
        // expect that program's arguments.
        const std::string p = dir + "/zenity";
        // Writes each argument on its own line, so a test can match a whole one by its trailing
        // newline. The stream is a temporary, closed at the end of the statement, so the script is
        // complete before it is run. The answer and the directory stand in single quotes and must
        // not contain one.
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << h.dataDir()
                         << "/args'\nprintf '%s\\n' '" << answer << "'\nexit " << status << "\n";
        // A newly written file has no execute permission, and the script could not be started
        // without it.
        fs::permissions(p, fs::perms::owner_all);
        desktop::setChoosers({p});
    }
    // Runs one selection to its end and returns what the callback received. The "none yet" start
    // value differs from both a path and a cancelled pick.
    std::optional<std::string> pick(const std::optional<photos::Destination>& dest = {}) {
        std::optional<std::string> got = "none yet";
        bool done = false;
        photos::selectPhoto(
            [&](std::optional<std::string> p) {
                got = p;
                done = true;
            },
            dest);
        // The chooser is a separate process, so its answer needs real time as well as frames: 500
        // rounds of 10 ms, about five seconds at most.
        for (int i = 0; i < 500 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            h.frames(1);
        }
        EXPECT_TRUE(done);
        return got;
    }
    // Holds the last run's arguments only, since the script overwrites the file each time.
    std::string args() {
        std::ifstream in(h.dataDir() + "/args");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A member rather than a local, so the data directory exists before SetUp and the harness is
    // still alive in TearDown.
    testsupport::Harness h;
    std::string home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(ChooserTest, ThePickedPictureIsCheckedThenCopiedWhereAsked) {
    auto bg = display::newRect(nullptr, 100, 100, 200, 200);
    bg->setFillColor({0, 0, 1});
    ASSERT_TRUE(display::captureBounds({0, 0, 64, 48}, "cat.png", BaseDir::Temporary));
    const std::string cat = *files::path("cat.png", BaseDir::Temporary);

    chooser(cat, 0);
    EXPECT_EQ(desktop::chooserName(), "zenity");
    auto got = pick(photos::Destination{"cover.png", BaseDir::Temporary});
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, *files::path("cover.png", BaseDir::Temporary));
    EXPECT_EQ(fs::file_size(*got), fs::file_size(cat));
    // Opened in the user's Pictures folder, for PNG and JPEG files.
    EXPECT_NE(args().find("--file-selection\n"), std::string::npos) << args();
    EXPECT_NE(args().find("--filename=" + home + "/Pictures/\n"), std::string::npos) << args();
    EXPECT_NE(args().find("*.png"), std::string::npos);

    // Cancelled, or a file that is not a picture: nothing, and the cover stays as it was.
    chooser("", 1);
    EXPECT_FALSE(pick(photos::Destination{"cover.png", BaseDir::Temporary}));
    // The name ends in .png but the content is text, so only a check of the content can reject it.
    std::ofstream(h.dataDir() + "/notes.png") << "plain text";
    chooser(h.dataDir() + "/notes.png", 0);
    EXPECT_FALSE(pick(photos::Destination{"cover.png", BaseDir::Temporary}));
    EXPECT_TRUE(h.logged("not a usable picture"));
    // A refused pick must not touch the destination: the cover still has the size of the first
    // copy.
    EXPECT_EQ(fs::file_size(*files::path("cover.png", BaseDir::Temporary)), fs::file_size(cat));

    // Without a Pictures folder it opens in the app's photo library.
    fs::remove_all(home + "/Pictures");
    chooser(cat, 0);
    EXPECT_TRUE(pick());
    EXPECT_NE(args().find("--filename=" + h.dataDir() + "/documents/Photos/\n"), std::string::npos)
        << args();
}

TEST_F(ChooserTest, WithoutAChooserTheLibrarysNewestPhoto) {
    // A path where no program exists, so the desktop is enabled but has no chooser to run.
    desktop::setChoosers({h.dataDir() + "/bin/none"});
    EXPECT_EQ(desktop::chooserName(), "");
    auto bg = display::newRect(nullptr, 100, 100, 200, 200);
    bg->setFillColor({1, 0, 0});
    auto a = photos::saveScreenRegion({0, 0, 50, 50});
    ASSERT_TRUE(a);
    EXPECT_EQ(pick(), photos::path(*a));
    EXPECT_TRUE(h.logged("no file chooser"));
}

}  // namespace
