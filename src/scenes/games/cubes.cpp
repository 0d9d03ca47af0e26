/*
 * Runs a physics scene in which fish cross the screen on tweens and a hook on a distance joint
 * catches the first one it touches. Creation sets the gravity, the fish layer, the start points
 * and a frame callback that releases the waves; the hook is built later, when the starter calls
 * back. The hook's pre-collision listener links the two halves: it looks up the touched picture in
 * the shared fish list and hands that fish to catchFish, which ends the drag and the swim and
 * shortly afterwards ropes the fish to the hook.
 */
#include "scenes/games/cubes.h"

#include <cmath>

#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::Point;
namespace display = engine::display;
namespace physics = engine::physics;

namespace {

const engine::Logger clog("CUBES");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }
long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

// Fish meet the hook and nothing else (they swim through each other).
constexpr std::uint16_t kFishCategory = 4, kHookCategory = 2;

}  // namespace

void Cubes::onCreate() {
    tutorial = "fishing";
    contentData.set("timer", false);
    contentData.set("showscore", false);
    // The hook swings back under gravity, whatever the scene before left.
    usePhysics(0, 9.8, WorldAtHide::stop);
    auto& f = buildFrame();
    // The group lives in the frame's activity layer, so buildFrame has to run first.
    fishGroup = display::newGroup(f.activityLayer.get());
    fishGroup->name = "fishGroup";

    // Ten start points: each lane from the left and from the right.
    startPoints.clear();
    // Lane heights run from 0.6 of the screen for lane 1 to the bottom edge itself for lane 5 (0.5
    // + 0.1 * 5 = 1).
    for (int lane = 1; lane <= 5; ++lane)
        for (bool left : {true, false})
            startPoints.push_back({lane, left, left ? 0.0 : W(), H() * (0.5 + 0.1 * lane)});
    // The waves begin with the scene, so fish swim during the countdown.
    onEnterFrame([this](const engine::FrameEvent& e) { PopFish(e); });
}

void Cubes::onShow() {
    frame->startStarter([this] { createHook(); });
}

// ---------------------------------------------------------------- fish

void Cubes::PopFish(const engine::FrameEvent& e) {
    // lastWave starts at -1, so the first frame releases a wave at once. Later waves count from
    // the frame that released the last one, so the gap is at least fishPopRate and a late frame is
    // not made up.
    if (lastWave >= 0 && e.time - lastWave < fishPopRate) return;
    lastWave = e.time;
    createFish();
}

void Cubes::createFish() {
    ++waves;
    // Points are drawn from a copy and struck out, so two fish of a wave never share one, though a
    // lane can have a fish from each side. The full list is there again for the next wave.
    std::vector<StartPoint> points = startPoints;
    for (int i = 0; i < fishPerWave && !points.empty(); ++i) {
        const size_t at = size_t(rnd(1, (long long)points.size()) - 1);
        const StartPoint sp = points[at];
        points.erase(points.begin() + long(at));

        // A draw of 1 to 50 gives the lane's main kind, 51 to 79 the second and 80 to 100 the rare
        // one. In lane 3 a draw of 60 gives kind 2, BLUE.
        const long long draw = rnd(1, 100);
        const auto& lane = laneColours[size_t(sp.lane - 1)];
        const int kind = draw <= 50 ? lane[0] : draw <= 79 ? lane[1] : lane[2];
        // A crossing takes 10 to 20 seconds, in steps of 100 ms.
        const double swimMs = double(rnd(100, 200)) * 100;
        const double width =
            double(rnd(static_cast<long long>(fishMinWidth), static_cast<long long>(fishMaxWidth)));

        auto img = display::newImage(fishGroup.get(), fishPath);
        if (!img) {
            clog("no fish picture " + std::string(fishPath));
            // One missing picture gives up the rest of the wave, as the others would use the same
            // path.
            return;
        }
        auto f = std::make_shared<Fish>();
        f->image = img;
        f->colorName = kinds[size_t(kind - 1)].id;
        f->lane = sp.lane;
        f->width = width;
        img->name = "FISH";
        // One factor serves both axes, so the picture keeps its proportions: 180 wide and drawn at
        // 90 gives 0.5.
        const double s = img->width() > 0 ? width / img->width() : 1;
        img->xScale = sp.left ? s : -s;  // from the right it faces left
        img->yScale = s;
        if (const double hue = kinds[size_t(kind - 1)].hue; hue != 0)
            img->filter = engine::Filter{"filter.hue", {{"angle", hue}}};
        // The start lies a whole fishMaxWidth outside the edge, so even the widest fish begins out
        // of sight; the tween ends as far out on the other side.
        img->x = sp.left ? -fishMaxWidth : W() + fishMaxWidth;
        img->y = sp.y;

        physics::BodyOptions o;
        // A kinematic body ignores gravity, which leaves the path to the tween until the fish is
        // caught.
        o.type = physics::BodyType::Kinematic;
        physics::Element el;
        el.density = 1;
        el.bounce = 0.5;
        el.friction = 0.3;
        el.radius = width / 2;
        el.filter.categoryBits = kFishCategory;
        el.filter.maskBits = kHookCategory;
        o.elements = {el};
        physics::addBody(img, o);

        engine::TweenParams p;
        p.props = {{"x", sp.left ? W() + fishMaxWidth : -fishMaxWidth}};
        p.time = swimMs;
        // The fish keeps the handle of this tween, so a shared pointer in the callback could tie
        // the two into a ring that never frees the fish.
        std::weak_ptr<Fish> weak = f;
        p.onComplete = [this, weak] {
            // Past the far edge: it never comes back.
            if (auto fi = weak.lock()) {
                fi->traveling = false;
                removeFish(fi);
            }
        };
        f->swim = tween(img, p);
        fish.push_back(f);
    }
}

// Takes a pointer that is not itself an element of the fish list, since erase compares with it
// while shifting the elements. The tween callback passes its own locked copy.
void Cubes::removeFish(const std::shared_ptr<Fish>& f) {
    physics::removeBody(f->image.get());
    f->image->removeSelf();
    std::erase(fish, f);
}

// ---------------------------------------------------------------- the hook

void Cubes::createHook() {
    // Makes one hook at most, and none without a layer to draw it in.
    if (hook || !frame || !frame->activityLayer) return;
    auto* layer = frame->activityLayer.get();
    hook = std::make_unique<Hook>();
    auto anchor = display::newRect(layer, W() / 2, 0.1 * H(), 10, 10);
    anchor->name = "hookAnchor";
    physics::BodyOptions ao;
    ao.type = physics::BodyType::Static;
    physics::addBody(anchor, ao);
    hook->anchor = anchor;

    auto body = display::newRect(layer, anchor->x, anchor->y + hookBaseLength, 50, 50);
    body->name = "hook";
    body->setFillColor({0, 0, 0, 0.3});
    physics::BodyOptions ho;
    ho.type = physics::BodyType::Dynamic;
    physics::Element el;
    el.density = 100;
    el.bounce = 0.5;
    el.friction = 0.3;
    el.radius = 25;
    el.filter.categoryBits = kHookCategory;
    el.filter.maskBits = kFishCategory;
    ho.elements = {el};
    auto hb = physics::addBody(body, ho);
    hook->body = body;
    auto ab = physics::bodyOf(anchor.get());
    // The rope and the catching both need the two bodies; without them the hook can still be drawn
    // and dragged, but it catches nothing.
    if (hb && ab) {
        hook->rope = physics::newDistanceJoint(*hb, *ab, body->localToContent(0, 0),
                                               anchor->localToContent(0, 0));
        hook->rope->setMaxLength(hookBaseLength);
        hb->setPreCollisionListener([this](const physics::CollisionEvent& e) {
            // Nothing bounces off the hook; the first fish it touches is caught.
            if (e.setEnabled) e.setEnabled(false);
            if (!hook || hook->isFull) return;
            for (auto& f : fish)
                if (f->image.get() == e.other && !f->hasBeenCaught) return catchFish(f);
        });
    }

    // The line: 2 wide, hung from the anchor and turned and stretched to the hook
    // each frame (nothing is made anew per frame).
    hook->line = display::newRect(layer, anchor->x, anchor->y, 2, hookBaseLength);
    hook->line->anchorY = 0;
    hook->line->setFillColor({0.8, 0.8, 1, 1});
    hook->line->name = "hookLine";

    hook->drag = drag(body, {[this](const engine::TouchEvent&) { hookBegan(); },
                             [this](const engine::TouchEvent& e) { hookMoved(e); },
                             [this](const engine::TouchEvent&) { hookEnded(); }});
    onEnterFrame([this](const engine::FrameEvent&) { hookFrame(); });
    // Sets the line's length and angle now rather than at the next frame.
    hookFrame();
}

void Cubes::hookBegan() {
    hook->start = {hook->body->x, hook->body->y};
    // The target begins at the hook's own place, so a frame that comes before the first move holds
    // it still.
    hook->movedX = hook->start.x;
    hook->movedY = hook->start.y;
    hook->isTouched = true;
}

void Cubes::hookMoved(const engine::TouchEvent& e) {
    // Adds the finger's travel to the hook's start, so the hook does not jump to the fingertip.
    // With the anchor at (400, 60) and the hook at (400, 130), a travel of (40, 60) gives a target
    // of (440, 190) and a rope of about 136. hookFrame does the moving.
    hook->movedX = hook->start.x + (e.x - e.xStart);
    hook->movedY = hook->start.y + (e.y - e.yStart);
    // The rope pays out to where the finger takes the hook: our rope puts a hook
    // beyond its length back at once, so the length the hook has reached would
    // never grow.
    if (hook->rope)
        hook->rope->setMaxLength(
            std::hypot(hook->movedX - hook->anchor->x, hook->movedY - hook->anchor->y));
}

void Cubes::hookEnded() {
    // With the limit short again the joint draws the hook back towards the anchor, and hookFrame
    // no longer overwrites its position.
    if (hook->rope) hook->rope->setMaxLength(hookBaseLength);
    hook->isTouched = false;
}

void Cubes::hookFrame() {
    if (!hook) return;
    auto& b = *hook->body;
    if (hook->isTouched) {
        b.x = hook->movedX;
        b.y = hook->movedY;
        // Held still where the finger puts it: no fall gathers while it is held.
        if (auto* body = physics::bodyOf(&b)) body->setLinearVelocity(0, 0);
    }
    auto& l = *hook->line;
    const double dx = b.x - hook->anchor->x, dy = b.y - hook->anchor->y;
    l.x = hook->anchor->x;
    l.y = hook->anchor->y;
    // The line hangs from its top end, so straight down must be rotation 0: atan2 gives 90 degrees
    // there, hence the 90 taken off. A hook level with the anchor on its right gives -90.
    l.rotation = std::atan2(dy, dx) * 180 / M_PI - 90;
    l.setHeight(std::hypot(dx, dy));
}

void Cubes::catchFish(const std::shared_ptr<Fish>& f) {
    // The hook lets go of the finger for good.
    if (hook->drag) hook->drag->stop();
    hook->isTouched = false;
    if (f->swim) f->swim->cancel();
    f->traveling = false;
    if (hook->rope) hook->rope->setMaxLength(hookBaseLength);
    // Both flags are set before the delay, so contacts during it cannot catch a second fish.
    f->hasBeenCaught = true;
    hook->isFull = true;
    hook->caught = f;
    clog("a " + f->colorName + " fish is caught");
    std::weak_ptr<Fish> weak = f;
    // This runs inside the collision listener, so the change of body type and the new joint wait
    // for a timer. By then the fish, the hook or a body may be gone, hence the fresh checks.
    after(catchDelay, [this, weak] {
        auto fi = weak.lock();
        if (!fi || !hook) return;
        auto* fb = physics::bodyOf(fi->image.get());
        auto* hb = physics::bodyOf(hook->body.get());
        if (!fb || !hb) return;
        // The joint can pull only a dynamic body; a kinematic one would stay where the swim
        // stopped.
        fb->setType(physics::BodyType::Dynamic);
        hook->catchRope = physics::newDistanceJoint(*fb, *hb, fi->image->localToContent(0, 0),
                                                    hook->body->localToContent(0, 0));
        hook->catchRope->setMaxLength(catchRope);
    });
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.cubes", scenes::Cubes);
