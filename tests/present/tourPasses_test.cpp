// The tour walked three times over in one run of the app, as a child comes back
// to the same screens, with pictures decoded in the background as in a window:
// from the second pass on, the heap and the pictures held stay flat (what a
// screen decodes or copies is let go when it closes, or kept once, never again
// at each visit).
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/gameConf/gameConf.h"
#include "app/main/appMain.h"
#include "benchApp.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "tour/tour.h"

namespace {

struct Held {
    size_t heap = 0, pictureBytes = 0;
    std::set<std::string> pictures;
};

Held heldNow() {
    malloc_trim(0);
    Held h;
    h.heap = mallinfo2().uordblks;
    h.pictureBytes = engine::textures::memoryInUse();
    for (const auto& p : engine::textures::heldPictures()) h.pictures.insert(p.key);
    return h;
}

TEST(TourPasses, TheHeapAndThePicturesHeldStayFlatFromTheSecondPassOn) {
    const std::string dataDir = benchapp::freshDataDir();
    ASSERT_FALSE(dataDir.empty());
    engine::Runtime& rt = benchapp::resetApp(dataDir, 1200, 800);
    std::vector<Held> after;
    {
        engine::Renderer renderer(1200, 800);
        auto hook = rt.addFrameHook(engine::FramePhase::Render, "render",
                                    [&](double) { renderer.render(); });
        engine::textures::setBackgroundDecoding(true);
        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        const std::string home = app::gameConfLoader().HOMESCREEN();
        for (int pass = 1; pass <= 3; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(app::runTour(dataDir + "/tour", renderer), 0);
            // Back on the home, as each pass starts, with its pictures in.
            engine::composer().gotoScene(home, "", 0);
            for (int i = 0; i < 120; ++i) {
                rt.waitForPending();
                rt.frame();
            }
            engine::textures::settleDecodes([&] { rt.frame(); });
            engine::logcapture::clear();  // the log of a pass is not the app's
            after.push_back(heldNow());
            std::printf("pass %d: heap %zu bytes, %zu pictures of %zu bytes\n", pass,
                        after.back().heap, after.back().pictures.size(), after.back().pictureBytes);
        }
        engine::textures::setBackgroundDecoding(false);
        rt.removeListener(hook);
    }
    ASSERT_EQ(after.size(), 3u);
    std::string added;
    for (const auto& key : after[2].pictures)
        if (!after[1].pictures.count(key)) added += " " + key;
    // Margins for what varies between passes (a letter drawn at random, the
    // home's animation where the pass ends, a few log and analytics records).
    constexpr size_t kPictureMargin = 1 << 20, kHeapMargin = 1 << 20;
    EXPECT_LE(after[2].pictureBytes, after[1].pictureBytes + kPictureMargin)
        << "held after the third pass, not the second:" << added;
    EXPECT_LE(after[2].heap, after[1].heap + kHeapMargin)
        << "the heap grew by " << (after[2].heap - after[1].heap) << " bytes";
    benchapp::tearDown(dataDir);
}

}  // namespace
