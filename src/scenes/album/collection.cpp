/*
 * Builds the album once, at creation, by stacking the title and the collection groups in one tall
 * group whose bottom edge becomes the list's height. A touch moves that group directly and records
 * how far and how fast it went; the release turns the record into a speed. A frame listener,
 * present from just before the scene shows until it starts to hide, then moves the list by that
 * speed and holds it within the edges. Once hidden the scene is removed.
 */
#include "scenes/album/collection.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/core/tools.h"
#include "app/tools/dragState.h"
#include "app/ui/collectionManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes::album {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {
const engine::Logger llog("COLLECTION");
constexpr double kEdge = 10;
}  // namespace

Collection::Collection() : ConfiguredScene(kName) { app::sceneManager().setupScene(*this); }

void Collection::onCreate(const engine::SceneEvent&) { build(); }

void Collection::build() {
    const double W = display::contentWidth();
    slideGroup = display::newGroup(view.get());
    slideGroup->name = "album.list";
    slideGroup->x = W / 2;
    slideGroup->y = 0;
    double bottom = 0;
    // The title picture is looked up per language, first among the app's resources and then in the
    // content folder; without one the groups start from 0.
    const std::string title = app::contentPath() + "/interface/collection/all/title_" +
                              app::translations().getLanguage("en") + ".png";
    for (BaseDir base : {BaseDir::Resources, app::contentDir()}) {
        if (!engine::files::exists(title, base)) continue;
        if (auto img = display::newImage(slideGroup.get(), title, base)) {
            // Anchored at its top, so the picture's height is also its bottom edge.
            img->anchorY = 0;
            img->name = "album.title";
            bottom = img->height();
            break;
        }
    }
    groups = 0;
    for (const Value& entry : app::collectionManager::albumGroups(0.85 * W)) {
        ++groups;
        llog("Collection Group " + std::to_string(groups));
        llog("Items : " + entry.get("items").asString());
        auto g = app::collectionManager::drawCollectionGroup(entry, 0.85 * W);
        slideGroup->insert(g);
        g->x = 0;
        g->y = bottom + 40;
        // The bounds are relative to the group's own origin, hence the added y. With bottom 120
        // the group sits at 160, and a yMax of 300 gives a new bottom of 460.
        const auto b = g->localBounds();
        bottom = g->y + (b.empty() ? 0 : b.yMax);
    }
    listHeight = bottom;
    // The handlers hold only a weak reference, so they do nothing once the scene has let go of its
    // flag.
    std::weak_ptr<bool> alive = alive_;
    engine::onTouch(slideGroup, [this, alive](const engine::TouchEvent& e) {
        return !alive.expired() && drag(e);
    });

    // Above the scene's view, not in it: it stays put while the scene slides in.
    homeButton = corelib::commonUI::backButton(
        [this, alive] {
            if (!alive.expired()) leave();
        },
        true);
    if (homeButton) {
        display::stage().insert(homeButton);
        homeButton->name = "album.home";
    }
}

void Collection::leave() {
    Value p(Table::make());
    p.set("data", Value(Table::make()));
    p.set("endtype", "back");
    app::tools::fadeToHome({homeButton}, p);
}

bool Collection::drag(const engine::TouchEvent& e) {
    const double now = engine::runtime().now();
    if (e.phase == engine::TouchPhase::Began) {
        lastY_ = e.y;
        lastTime_ = lastTouch_ = now;
        samples_.clear();
        speed = 0;
        engine::setFocus(slideGroup, e.id);
        return true;
    }
    app::dragState().touchOn = true;
    const double H = display::contentHeight();
    const double before = slideGroup->y;
    double y = std::min(before + (e.y - lastY_), kEdge);
    // Applies only to a list taller than the screen: with H 600 and a height of 1000, y stops at
    // -410.
    if (listHeight > H && y + listHeight < H - kEdge) y = H - kEdge - listHeight;
    slideGroup->y = y;
    // The distance is taken after the limits, so pushing against an edge adds time but no movement
    // and lowers the release speed.
    samples_.emplace_back(y - before, now - lastTouch_);
    lastY_ = e.y;
    lastTime_ = lastTouch_ = now;
    if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
        app::dragState().touchOn = false;
        engine::setFocus(nullptr, e.id);
        double moved = 0, ms = 0;
        for (const auto& [d, t] : samples_) {
            moved += d;
            ms += t;
        }
        // Average over the whole drag: 30 px in 60 ms gives 0.5. Samples that span no time give 0
        // instead of a division by zero.
        speed = ms > 0 ? moved / ms : 0;
    }
    return true;
}

void Collection::glide() {
    if (!slideGroup) return;
    const double now = engine::runtime().now(), H = display::contentHeight();
    // Touch events set this clock too, so the first frame after a release counts only the time
    // since then.
    const double dt = now - lastTime_;
    lastTime_ = now;
    double y = slideGroup->y;
    if (std::abs(speed) > 0.01) y += speed * dt;
    if (y >= kEdge) {
        // Keeps a fifth of the overshoot and turns the speed back: y 60 becomes 20 with a speed of
        // -0.2, so the next frames pull the list up.
        y = kEdge + (y - kEdge) / 5;
        speed = -(y - kEdge) / 50;
    }
    if (listHeight > H && y + listHeight < H - kEdge) {
        y = H - kEdge - listHeight;
        speed = 0;
    }
    slideGroup->y = y;
    // The loss is per frame, not per ms: a speed of 1 drops below 0.01 and stops after 75 frames.
    speed *= 0.94;
    if (std::abs(speed) <= 0.01) speed = 0;
}

void Collection::onShow(const engine::SceneEvent& e) {
    // A non-zero id means the listener already runs; a second one would glide twice per frame.
    if (!e.isWill() || frame_) return;
    lastTime_ = engine::runtime().now();
    std::weak_ptr<bool> alive = alive_;
    frame_ = engine::runtime().addEnterFrameListener([this, alive](const engine::FrameEvent&) {
        if (!alive.expired()) glide();
    });
}

void Collection::onHide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        if (frame_) engine::runtime().removeListener(frame_);
        frame_ = 0;
        return;
    }
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void Collection::onDestroy(const engine::SceneEvent&) {
    *alive_ = false;
    // Replacing the flag expires the weak references held by the old handlers, while a later build
    // gets a live one.
    alive_ = std::make_shared<bool>(true);
    if (frame_) engine::runtime().removeListener(frame_);
    frame_ = 0;
    // The button hangs on the stage, outside the scene's view, so it has to be removed by hand.
    if (homeButton) homeButton->removeSelf();
    homeButton.reset();
    slideGroup.reset();
}

}  // namespace scenes::album

KIDSAPP_SCENE("scenes.album.collection", scenes::album::Collection);
