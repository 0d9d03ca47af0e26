/*
 * Draws the floating home and runs its small physics world: static walls and tiles, moving islands
 * and a frame counter that hands out the pushes. Drawing starts a fresh world and remembers its
 * id; cleaning removes the objects and stops the world only while that id is still the current
 * one. A redraw is a clean followed by a new drawing, in that order, because drawing overwrites
 * the stored objects without removing the old ones. Hiding and destroying both stop the frame
 * listener and clean, so these steps must bear being run twice.
 */
#include "scenes/licences/licenses.h"

#include <cmath>

#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/colors.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/tiles.h"
#include "corelib/ui/uiMaker.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "scenes/licences/licenses2.h"

namespace scenes::home {

using engine::DisplayObjectRef;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace ph = engine::physics;

namespace {

const engine::Logger olog("LICENSES");

// Turns a colour into a table of whole channel values. Channels from 0 to 1 use the default scale,
// so 0.5 becomes 128; channels already on the 0 to 255 range pass a scale of 1.
Value rgb(const corelib::color::RGB& c, double scale = 255) {
    Value v(Table::make());
    for (double x : c) v.push(std::round(x * scale));
    return v;
}

// The callers here pass bounce 1 and friction 0, so that the islands keep their speed when they
// hit something.
ph::Element element(double bounce, double friction) {
    ph::Element e;
    e.bounce = bounce;
    e.friction = friction;
    return e;
}

// The shortcut tiles: title, fill, outline, and the action of a tap.
struct Shortcut {
    const char* title;
    corelib::color::RGB fill, outline;
    // True when the outline's channels are already on the 0 to 255 range, as for the brightened
    // webtv colour, and must not be multiplied again.
    bool outlineIs255;
};

}  // namespace

DisplayObjectRef flashTarget(const DisplayObjectRef& obj) {
    auto* g = dynamic_cast<engine::Group*>(obj.get());
    if (g && g->numChildren() > 0) return g->child(0);
    return obj;
}

void drawScene(const std::string&) {
    // Does nothing when no such home exists; otherwise the home is drawn anew with the activity it
    // already has.
    if (auto* home = dynamic_cast<Licenses*>(engine::composer().find(Licenses::kName)))
        home->redraw(home->activity);
}

void Licenses::create(const engine::SceneEvent& e) {
    activity = e.params.get("activity").asString("none");
    drawScene();
    startFrames();
}

void Licenses::show(const engine::SceneEvent& e) {
    // Once when about to appear and once when it has.
    if (e.isWill() || e.isDid()) refreshHome();
}

void Licenses::hide(const engine::SceneEvent&) {
    // When hiding begins and again when it ends; the second finds nothing left.
    stopFrames();
    clean();
}

void Licenses::destroy(const engine::SceneEvent&) {
    stopFrames();
    clean();
}

void Licenses::redraw(const std::string& act) {
    activity = act;
    // Cleaning comes first: drawScene fills the same map and lists, and the old objects would lose
    // their last handle here while still on the screen.
    clean();
    drawScene();
    startFrames();
}

void Licenses::startFrames() {
    // A second listener would count each frame twice and so double the rate of the pushes.
    if (frameListener_) return;
    std::weak_ptr<bool> alive = alive_;
    frameListener_ = engine::runtime().addEnterFrameListener([this, alive](const auto&) {
        if (!alive.expired()) enterFrame();
    });
}

void Licenses::stopFrames() {
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    // Back to 0, so that startFrames registers a listener again after a redraw or a new drawing.
    frameListener_ = 0;
}

void Licenses::drawScene() {
    const double W = display::contentWidth(), H = display::contentHeight();
    frame = 0;
    pushes.clear();
    // A world left by another scene would bring its bodies along.
    if (ph::isStarted()) ph::stop();
    ph::start();
    ph::setGravity(0, 0);
    // Kept so that clean can tell this screen's world from one that another scene has started
    // since.
    world_ = ph::worldId();
    // Whole seconds as the seed: two drawings within the same second get the same run of pushes.
    engine::runtime().seed(std::uint64_t(std::floor(engine::runtime().unixTime())));

    auto sheet = corelib::uiMaker().loadSheet("Assets.loadingscreen.spritesheet_loading",
                                              "Assets/loadingscreen/spritesheet_loading.png");
    if (sheet && sheet->sheet && sheet->frameIndex) {
        if (auto row = sheet->frameIndex("loading_screen_logo")) {
            auto logo = display::newImageFromSheet(view.get(), sheet->sheet, *row);
            logo->xScale = logo->yScale = 0.25;
            logo->anchorY = 0;
            logo->x = W / 2;
            logo->y = 0;
            elements["logo"] = logo;
        }
    }

    auto field = display::newGroup(view.get());
    field->name = "field";
    elements["field"] = field;

    struct WallPlace {
        const char* name;
        double x, y, w, h;
    };
    // The order matters, since leftWall and rightWall are picked out by index below. The left wall
    // is 200 wide around x 3, so it reaches to x 103 and keeps the islands off the left edge.
    const WallPlace places[] = {
        {"top", W / 2, 83, W, 6},      {"bottom", W / 2, H - 3, W, 6},
        {"right", W - 3, H / 2, 6, H}, {"innerRight", W - 43, H / 2, 6, H - 40},
        {"left", 3, H / 2, 200, H},
    };
    walls.clear();
    for (const auto& p : places) {
        auto wall = display::newRect(field.get(), p.x, p.y, p.w, p.h);
        // An invisible wall still has its body, and the collision listener passes over invisible
        // objects, so walls do not flash.
        wall->isVisible = false;
        wall->name = std::string("wall.") + p.name;
        ph::BodyOptions o;
        o.type = ph::BodyType::Static;
        auto el = element(1, 0);
        el.boxWidth = p.w;
        el.boxHeight = p.h;
        o.elements = {el};
        ph::addBody(wall, o);
        walls.push_back(wall);
    }
    // The two walls the screen keeps by name.
    elements["leftWall"] = walls[4];
    elements["rightWall"] = walls[2];

    // One island per series, four to a row.
    islands.clear();
    Value licences = app::contentManager().getLicences();
    const double w = 230;
    for (size_t i = 0; i < licences.size(); ++i) {
        Value d = licences.at(i + 1);
        const std::string id = d.get("id").asString();
        Value rec(Table::make());
        rec.set("img", app::contentPath() + "/interface/" + id + "/all/ile.png");
        rec.set("width", w);
        rec.set("height", w);
        rec.set("scene", "scenes.licences.activities");
        Value sp(Table::make());
        sp.set("license", id);
        sp.set("activity", "videos");
        rec.set("sceneParams", sp);
        auto island = corelib::commonUI::imgButton(rec);
        // A series whose island cannot be built leaves its place in the grid empty, because column
        // and row come from i.
        if (!island) continue;
        field->insert(island);
        island->name = "island." + id;
        // The sixth series has i = 5, so column 1 and row 1: x = 197.5 + 230 = 427.5 and y = 197.5
        // + H / 4.
        const double c = double(i % 4), r = double(i / 4);
        island->x = c * (0.75 * w + 25) + w;
        island->y = r * (0.75 * w + 25) + H / 4;
        island->xScale = island->yScale = 0.75;
        ph::BodyOptions o;
        auto el = element(1, 0);
        // The body follows the drawn size: 230 at a scale of 0.75 gives a radius of 86.25.
        el.radius = 0.75 * w / 2;
        o.elements = {el};
        // Collisions may move an island but not tilt its picture.
        o.isFixedRotation = true;
        ph::addBody(island, o);
        islands.push_back(island);
    }

    // The shortcut tiles down the right edge.
    using namespace corelib::color;
    const Shortcut shortcuts[] = {
        {"news", softred, softpink, false},
        {"workshop", darkorange, lightyellow, false},
        {"share", brightpink, lightbrightpink, false},
        {"webtv", sapin, brighten({sapin[0] * 255, sapin[1] * 255, sapin[2] * 255}, 1.5), true},
        {"parents", turquoise, lightturquoise, false},
    };
    tiles.clear();
    Value scenes = app::gameConf().get("scenes");
    for (size_t k = 1; k <= 5; ++k) {
        const auto& s = shortcuts[k - 1];
        const std::string title = s.title;
        Value rec(Table::make());
        rec.set("title", title);
        rec.set("width", 200);
        rec.set("height", 130);
        rec.set("radius", 2);
        rec.set("lineWidth", 3);
        rec.set("color", rgb(s.fill));
        rec.set("outercolor", rgb(s.outline, s.outlineIs255 ? 1 : 255));
        if (title == "news") {
            rec.set("fullid", "news.img.2");
        } else if (title == "workshop" || title == "webtv") {
            rec.set("scene", "scenes.workshop.workshop");
        } else if (title == "parents") {
            // The configured gate, which opens the configured parents' home once passed.
            rec.set("scene", scenes.get("barrier"));
            Value sp(Table::make());
            sp.set("target", scenes.get("parentshome"));
            rec.set("sceneParams", sp);
        }
        auto tile = corelib::commonUI::fakeTile(rec);
        field->insert(tile);
        tile->name = "shortcut." + title;
        // The tile is measured once built, so that its outer edge meets the screen's and its body
        // matches what is drawn. With a height of 130 the centres fall at y 68, 204, 340 and so
        // on, 6 apart between edges.
        auto b = tile->contentBounds();
        const double tw = b.xMax - b.xMin, th = b.yMax - b.yMin;
        tile->x = W - tw / 2;
        tile->y = (th + 6) * (double(k) - 0.5);
        ph::BodyOptions o;
        o.type = ph::BodyType::Static;
        auto el = element(1, 0);
        el.boxWidth = tw;
        el.boxHeight = th;
        o.elements = {el};
        o.isFixedRotation = true;
        ph::addBody(tile, o);
        tiles.push_back(tile);
    }

    std::weak_ptr<bool> alive = alive_;
    // Lights both partners of a collision as it begins. The weak pointer keeps a late event from
    // acting for a home that is gone.
    collisionListener_ = ph::addCollisionListener([alive](const ph::CollisionEvent& e) {
        if (alive.expired() || e.phase != "began") return;
        for (auto* o : {e.object1, e.object2})
            if (o && o->isVisible) corelib::commonUI::ping(flashTarget(o->shared_from_this()));
    });
}

void Licenses::enterFrame() {
    // The first push comes on frame 0 and the next ones every pushEvery frames, along one axis
    // picked at random: vertical with sign -1 gives (0, -0.7).
    if (frame % pushEvery == 0 && !islands.empty()) {
        auto& rt = engine::runtime();
        const size_t i = size_t(rt.random(0, (long long)islands.size() - 1));
        const bool vertical = rt.random(0, 1) == 1;
        const double sign = rt.random(0, 1) == 1 ? 1 : -1;
        const double ix = vertical ? 0 : sign * pushImpulse, iy = vertical ? sign * pushImpulse : 0;
        if (auto* body = ph::bodyOf(islands[i].get())) body->applyLinearImpulseAtCenter(ix, iy);
        pushes.push_back({frame, i, ix, iy});
    }
    ++frame;
}

void Licenses::clean() {
    if (collisionListener_) ph::removeListener(collisionListener_);
    collisionListener_ = 0;
    for (auto& [name, obj] : elements) {
        auto* g = dynamic_cast<engine::Group*>(obj.get());
        bool stuck = false;
        // Emptied child by child from the first, then removed.
        while (g && g->numChildren() > 0) {
            // A child that does not leave would keep this loop running for ever, so a count that
            // fails to drop ends it and the group stays.
            const size_t before = g->numChildren();
            g->child(0)->removeSelf();
            if (g->numChildren() >= before) {
                olog("could not empty " + name + "; it stays");
                stuck = true;
                break;
            }
        }
        if (!stuck && obj) obj->removeSelf();
    }
    elements.clear();
    islands.clear();
    tiles.clear();
    walls.clear();
    // The next scene may have started a world of its own by now.
    if (world_ != 0 && ph::worldId() == world_) {
        ph::stop();
        // The field's weightlessness goes with it.
        ph::setGravity(0, 9.8);
    }
    // With the id forgotten, a second clean leaves whatever world is running alone.
    world_ = 0;
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.licenses", scenes::home::Licenses);
