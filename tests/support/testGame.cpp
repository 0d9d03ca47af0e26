/*
 * Builds a playable round from the scene's content and counts what happens in it. onCreate()
 * publishes the instance for current(), lays out frame and cards, then runs the host hook and
 * starts the countdown. Taps then feed the frame's score until the last card calls won().
 */
#include "support/testGame.h"

#include "engine/input.h"

namespace testsupport {

namespace {
TestGame*& live() {
    static TestGame* g = nullptr;
    return g;
}
}  // namespace

TestGame::~TestGame() {
    // A newer scene may have registered itself already; its pointer must survive this one's
    // destruction.
    if (live() == this) live() = nullptr;
}

TestGame* TestGame::current() { return live(); }

std::function<void(TestGame&)>& TestGame::hostHook() {
    // Static, so a hook stays set for later scenes until it is replaced or emptied.
    static std::function<void(TestGame&)> hook;
    return hook;
}

engine::Value TestGame::params(const engine::Value& entry) {
    engine::Value p(engine::Table::make());
    p.set("data", entry);
    return p;
}

void TestGame::onCreate() {
    live() = this;
    cards.clear();
    starts = preStarts = shows = scored = 0;
    tutorial = "memory";
    preloadItemSounds();
    if (contentData.get("testPhysics").truthy()) usePhysics();
    const std::string mode = contentData.get("testMode").asString(app::MainGame::gameMode::free);
    auto& f = buildFrame(mode);

    size_t n = contentData.get("items").size();
    if (n == 0) n = 3;
    const double areaW = engine::display::contentWidth() - f.leftWidth - f.rightWidth;
    const double y =
        f.topHeight + (engine::display::contentHeight() - f.topHeight - f.groundHeight) / 2;
    for (size_t i = 0; i < n; ++i) {
        // Each card is centred in its share of the area: three cards sit at 1/6, 1/2 and 5/6 of
        // areaW.
        auto card = engine::display::newRoundedRect(
            f.activityLayer.get(), f.leftWidth + areaW * (i + 0.5) / double(n), y, 100, 140, 10);
        card->setFillColor({0.95, 0.8, 0.3, 1});
        card->name = "testCard" + std::to_string(i + 1);
        engine::onTap(card, [this, card](const engine::TapEvent&) {
            if (!frame || !frame->canPlay || card->alpha < 1) return false;
            // The lowered alpha also marks the card as scored, so a second tap is refused above.
            card->alpha = 0.5;
            ++scored;
            frame->addScore(1);
            if (size_t(scored) == cards.size()) won();
            return true;
        });
        cards.push_back(card);
    }
    f.setTarget(double(n));
    if (auto& hook = hostHook()) hook(*this);
    if (!contentData.get("testNoCountdown").truthy())
        f.startStarter([this] { ++starts; }, [this] { ++preStarts; });
}

}  // namespace testsupport

KIDSAPP_SCENE("scenes.games.testgame", testsupport::TestGame);
