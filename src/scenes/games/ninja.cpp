/*
 * Throws the pictures of a question up from below the screen and splits the ones the finger
 * crosses. nextQuestion picks the items and starts a timer that calls createTarget for each.
 * fruitNinja moves a tiny sensor with the finger, collision notes where that sensor enters and
 * leaves a picture, and cutGeometry turns the two points into a cut for createSplit. Cutting the
 * answer scores and schedules the next question; a wrong cut removes just that picture. The map
 * tiles holds the pictures in play by throw number, and collision ignores pictures that are not in
 * it.
 */
#include "scenes/games/ninja.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/game/gameTools.h"
#include "app/tools/questionsManager.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::Value;
using engine::vec::Vec2;
namespace display = engine::display;
namespace physics = engine::physics;
namespace vec = engine::vec;

namespace {

const engine::Logger nlog("NINJA");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }

// lo..hi through the game kit's one draw (scripted by tests).
long long rnd(long long lo, long long hi) { return lo - 1 + app::gameTools::draw(hi - lo + 1); }

physics::CollisionFilter filter(std::uint16_t category, std::uint16_t mask) {
    physics::CollisionFilter f;
    f.categoryBits = category;
    f.maskBits = mask;
    return f;
}

// The picker puts its question on the frame.
struct FrameQuestion : app::questionsManager::QuestionDisplay {
    // Not owned: the adapter is a local of nextQuestion and does not outlive it.
    app::MainGame* frame;
    explicit FrameQuestion(app::MainGame* f) : frame(f) {}
    void setQuestion(const std::string& text, const Value& item) override {
        frame->setQuestion(text, item);
    }
};

}  // namespace

// ---------------------------------------------------------------- geometry

std::optional<Ninja::Cut> Ninja::cutGeometry(Vec2 centre, double rotationDeg, Vec2 entry,
                                             Vec2 exit) {
    Vec2 v = vec::sub(exit, entry);
    // Entry and exit at the same point give no direction, and a zero vector cannot be normalised
    // below.
    if (vec::length(v) < 1e-9) return std::nullopt;
    const double a = rotationDeg * M_PI / 180;
    // The midpoint of the cut, seen from the picture's centre, is turned back by the picture's
    // rotation to get the mask offset in the picture's own axes. At a rotation of 90 a midpoint 10
    // to the right, (10, 0), becomes (0, -10).
    const Vec2 d = vec::sub(vec::scale(vec::add(entry, exit), 0.5), centre);
    Cut c;
    c.maskOffset = {d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a)};
    // Pointing down the screen, so that angle1 is the cut's own slope.
    if (v.y < 0) v = vec::scale(v, -1);
    v = vec::normalize(v);
    // angle1 is relative to the picture, so the rotation is taken off here and added back for the
    // push, which acts in screen axes. A vertical cut through a picture turned by 30 gives angle1
    // = 60, angle2 = -120 and a push at 60 + 90 + 30 = 180 degrees, square to the cut.
    c.angle1 = vec::angleBetween({1, 0}, v) - rotationDeg;
    c.angle2 = c.angle1 - 180;
    c.push = vec::scale(vec::fromAngle(c.angle1 + 90 + rotationDeg), splitPush);
    return c;
}

// ---------------------------------------------------------------- creation

void Ninja::onCreate() {
    contentData.set("timer", false);
    tutorial = "ninja";
    preloadItemSounds();
    tiles.clear();
    xyEntry = xyExit = lastPoint = {};
    assetSize = std::floor(W() * 0.2);
    cutMask = engine::newMask(maskPath);
    if (!cutMask) nlog("no cut mask " + std::string(maskPath) + ": halves show whole");
    usePhysics(0, 9.8);

    auto& f = buildFrame(app::MainGame::gameMode::story);
    resetGame();

    f.showRoundedRect(true);
    const auto walls = filter(wallCategory, wallMask);
    f.setWallPhysic(app::leftWallIndex, 0.5, 0, &walls);
    f.setWallPhysic(app::rightWallIndex, 0.5, 0, &walls);

    trailLayer = display::newGroup(f.activityLayer.get());
    trailLayer->name = "trail";
    // nextQuestion resets the activity layer before each question; this mark keeps the trail
    // layer, and further down the floor, through that.
    app::MainGame::setDontRemove(*trailLayer);

    // The floor lies out of sight under the place the throws start from: with an assetSize of 200
    // the pictures start at H() + 200 and the floor is at H() + 400. At twice the screen width it
    // reaches half a screen past each edge.
    floor = display::newRect(f.activityLayer.get(), W() / 2, H() + 2 * assetSize, 2 * W(), 2);
    floor->name = "floor";
    app::MainGame::setDontRemove(*floor);
    physics::BodyOptions o;
    o.type = physics::BodyType::Static;
    physics::Element el;
    el.density = 1;
    el.friction = 0;
    el.bounce = 0;
    el.filter = walls;
    o.elements = {el};
    physics::addBody(floor, o);

    f.setTarget(maxQuestions);

    onTouch([this](const engine::TouchEvent& e) { return fruitNinja(e); });
    onCollision([this](const physics::CollisionEvent& e) { collision(e); });
}

void Ninja::onShow() { currentAnswer.clear(); }

void Ninja::onDestroy() {
    tiles.clear();
    trailLayer.reset();
    floor.reset();
    touchRect.reset();
    elementList = Value();
    cutMask.reset();
}

void Ninja::resetGame() {
    stopAll();
    touchEnd = true;
    questionNumber = 1;
    after(100, [this] {
        if (frame) frame->startStarter([this] { nextQuestion(); });
    });
}

// ---------------------------------------------------------------- questions

void Ninja::nextQuestion() {
    if (!frame || !frame->activityLayer) return;
    frame->resetActivityLayer();
    tiles.clear();
    // The sensor went with the layer: a touch end ignored in the pause must not
    // leave it behind.
    touchRect.reset();
    touchEnd = true;
    // questionNumber counts from 1 and goes up once a question has been asked, so with a limit of
    // 5 the sixth call wins.
    if (questionNumber > maxQuestions) {
        won();
        return;
    }
    FrameQuestion display(frame.get());
    Value q = app::questionsManager::getFindQuestionFromAssetList(
        contentData.get("items"), app::questionsManager::DIFFICULTY_EASY,
        app::translations().getLanguage("en"), &display);
    if (!q.isTable() || q.get("elementList").size() == 0) {
        nlog("no item to ask: nothing is thrown");
        return;
    }
    elementList = q.get("elementList");
    currentAnswer.clear();
    for (size_t i = 1; i <= elementList.size(); ++i)
        if (elementList.at(i).get("isAnswer").truthy())
            currentAnswer = elementList.at(i).get("id").asString();

    thrownCount = 0;
    spawnTimer = every(
        spawnDelay,
        [this](int) {
            // Incremented first because elementList counts from 1. Each throw also opens play,
            // which createSplit closes after a right cut.
            ++thrownCount;
            createTarget(thrownCount);
            if (frame) frame->canPlay = true;
        },
        int(elementList.size()));
    ++questionNumber;
    frame->showQuestion();
}

// ---------------------------------------------------------------- throws

void Ninja::createTarget(int n) {
    if (n < 1 || size_t(n) > elementList.size()) {
        nlog("Cet element nexiste pas !!");
        return;
    }
    if (!frame || !frame->gameLayer || !frame->activityLayer) return;
    Value item = elementList.at(size_t(n));
    auto t = std::make_shared<Target>();
    t->item = item;
    t->isAnswer = item.get("isAnswer").truthy();
    t->audio = item.get("audio").asString();
    t->number = n;
    engine::DisplayObjectRef pic =
        newItemImage(frame->activityLayer.get(), item, assetSize, assetSize);
    if (!pic) {
        // Still something to slice: a disc in the item's place.
        auto disc = display::newCircle(frame->activityLayer.get(), 0, 0, assetSize / 2);
        disc->setFillColor({0.9, 0.6, 0.2, 1});
        pic = disc;
    }
    t->image = pic;
    pic->name = "object";

    // Odd throws start at the left and even ones at the right, 1.1 assetSize in from the wall.
    // With a play width of 1000 and an assetSize of 200 the centres lie 220 and 780 from the left
    // wall's inner edge. throwForce takes the same sign for its sideways part.
    const double s = n % 2 ? 1 : -1;
    const double playW = W() - app::leftWallWidth - app::rightWallWidth;
    pic->x = app::leftWallWidth + playW / 2 - s * (playW / 2 - assetSize * 1.1);
    pic->y = H() + assetSize;

    physics::BodyOptions o;
    o.type = physics::BodyType::Dynamic;
    o.isBullet = true;
    physics::Element el;
    el.radius = assetSize * 0.5;
    el.density = 1;
    el.friction = 0;
    el.bounce = 0.1;
    el.filter = filter(pictureCategory, pictureMask);
    o.elements = {el};
    auto body = physics::addBody(pic, o);
    throwForce(*t, s);
    pic->rotation = double(rnd(1, 180));
    if (body) body->setAngularVelocity(35 + double(rnd(1, 60)));
    tiles[n] = t;
}

void Ninja::throwForce(Target& t, double s) {
    auto* body = physics::bodyOf(t.image.get());
    if (!body) return;
    const double m = body->mass();
    const double r1 = double(rnd(1, 12)), r2 = double(rnd(1, 56));
    // Multiplying by the mass gives the same acceleration whatever the picture's mass. The sign
    // also changes the strength of the throw: for a YForce of 1000 the upward part is 1100 plus r2
    // when s is 1, and 900 plus r2 when s is -1.
    body->applyForceAtCenter(m * (XForce * s + r1), m * (-YForce - s * YForce * 0.1 - r2));
}

void Ninja::relaunch(Target& t) { throwForce(t, t.image->x > W() / 2 ? -1 : 1); }

std::shared_ptr<Ninja::Target> Ninja::targetOf(const engine::DisplayObject* obj) const {
    for (const auto& [n, t] : tiles)
        if (t->image.get() == obj) return t;
    return nullptr;
}

// ---------------------------------------------------------------- contacts

void Ninja::collision(const physics::CollisionEvent& e) {
    const engine::DisplayObject *a = e.object1, *b = e.object2;
    if (!a || !b) return;
    auto t = targetOf(a);
    const engine::DisplayObject* other = b;
    if (!t) {
        t = targetOf(b);
        other = a;
    }
    if (!t) return;
    if (other == floor.get()) {
        relaunch(*t);
        return;
    }
    if (!touchRect || other != touchRect.get()) return;
    const Vec2 at{touchRect->x, touchRect->y};
    if (e.phase == "began") {
        xyEntry = at;
        return;
    }
    if (e.phase != "ended" || touchEnd) return;
    xyExit = at;
    auto cut = cutGeometry({t->image->x, t->image->y}, t->image->rotation, xyEntry, xyExit);
    if (!cut) {
        nlog("a cut without a direction cuts nothing");
        return;
    }
    std::weak_ptr<Target> weak = t;
    const Cut c = *cut;
    // createSplit adds bodies and removes the picture, so it is put off to a timer and runs
    // outside the contact callback.
    after(1, [this, weak, c] {
        // Only a picture still in play splits (another cut or the next question
        // may have taken it in the meantime).
        auto target = weak.lock();
        if (!target) return;
        auto it = tiles.find(target->number);
        // Throw numbers start again at 1 with each question, so the entry found must also be this
        // same target.
        if (it == tiles.end() || it->second != target || !target->image->isOnStage()) return;
        createSplit(target, c);
    });
}

void Ninja::createSplit(const std::shared_ptr<Target>& t, const Cut& cut) {
    if (!frame || !frame->activityLayer) return;
    auto* layer = frame->activityLayer.get();
    if (!t->audio.empty()) corelib::audioManager().playVoice(t->audio);

    struct Half {
        double maskRotation, radius, sign;
    };
    // Both halves are full copies of the picture laid on the same spot; their masks are turned 180
    // degrees apart so that each shows its own side of the cut. The opposite signs then drive them
    // apart.
    for (const Half& h :
         {Half{cut.angle1, assetSize * 0.4, -1}, Half{cut.angle2, assetSize * 0.5, 1}}) {
        engine::DisplayObjectRef half = newItemImage(layer, t->item, assetSize, assetSize);
        if (!half) {
            auto disc = display::newCircle(layer, 0, 0, assetSize / 2);
            disc->setFillColor({0.9, 0.6, 0.2, 1});
            half = disc;
        }
        half->name = "half";
        half->rotation = t->image->rotation;
        half->x = t->image->x;
        half->y = t->image->y;
        if (cutMask) {
            // Each half needs its own copy, because the mask rotation differs between them.
            half->mask = std::make_shared<engine::Mask>(*cutMask);
            half->mask->xScale = half->mask->yScale = assetSize / maskSide;
            half->mask->x = cut.maskOffset.x;
            half->mask->y = cut.maskOffset.y;
            half->mask->rotation = h.maskRotation;
        }
        physics::BodyOptions o;
        o.type = physics::BodyType::Dynamic;
        physics::Element el;
        el.radius = h.radius;
        el.density = 1;
        el.friction = 0.3;
        el.bounce = 0.2;
        el.filter = filter(halfCategory, halfMask);
        o.elements = {el};
        if (auto body = physics::addBody(half, o))
            body->applyForceAtCenter(h.sign * cut.push.x, h.sign * cut.push.y);
        ++halvesMade;
        engine::TweenParams fade;
        fade.props = {{"alpha", 0}};
        fade.time = halfFadeMs;
        tween(half, fade);
    }

    if (t->isAnswer) {
        frame->addScore(1);
        frame->canPlay = false;
        // A throw still due would set canPlay again and reopen play before the next question.
        if (spawnTimer) spawnTimer->cancel();
        after(nextQuestionDelay, [this] { nextQuestion(); });
        corelib::commonUI::winSound();
    } else {
        corelib::commonUI::failSound();
    }
    playBurst(corelib::commonUI::explosion(layer, t->isAnswer, t->image));

    t->image->removeSelf();
    // The target outlives the erase because the caller holds its own shared pointer.
    tiles.erase(t->number);
}

// ---------------------------------------------------------------- the finger

bool Ninja::fruitNinja(const engine::TouchEvent& e) {
    using engine::TouchPhase;
    // While play is closed every phase is ignored, even the end of a touch, so a sensor can
    // outlast its touch; Began and nextQuestion both deal with one left over.
    if (!frame || !frame->canPlay) return false;
    const Vec2 p{e.x, e.y};
    if (e.phase == TouchPhase::Began) {
        lastPoint = p;
        if (touchRect) touchRect->removeSelf();
        touchRect = display::newRect(frame->activityLayer.get(), p.x, p.y, 1, 1);
        touchRect->name = "touchrect";
        touchRect->alpha = 0;
        physics::BodyOptions o;
        // The sensor is moved by setting its position, so it is kinematic and gravity leaves it
        // alone; as a sensor it reports contacts without pushing the pictures.
        o.type = physics::BodyType::Kinematic;
        o.isBullet = true;
        physics::Element el;
        el.isSensor = true;
        el.filter = filter(fingerCategory, fingerMask);
        o.elements = {el};
        physics::addBody(touchRect, o);
        touchEnd = false;
        return true;
    }
    if (e.phase == TouchPhase::Moved) {
        if (!touchRect) return false;
        touchRect->x = p.x;
        touchRect->y = p.y;
        addTrail(p);
        return true;
    }
    if (touchRect) {
        touchRect->removeSelf();
        touchRect.reset();
    }
    touchEnd = true;
    return true;
}

void Ninja::addTrail(Vec2 to) {
    // Each segment runs from the last point to the new one, which then starts the next segment.
    // Began has to set lastPoint first, or the trail would start where the previous touch stopped.
    auto seg = display::newLine(trailLayer.get(), {{lastPoint.x, lastPoint.y}, {to.x, to.y}});
    seg->fill = engine::Paint{};
    seg->setStrokeColor({0.5, 0.5, 0.8, 1});
    seg->strokeWidth = lineWidth;
    seg->name = "trailSegment";
    engine::TweenParams fade;
    fade.props = {{"alpha", 0}, {"strokeWidth", 1}};
    fade.time = timeBeforeDeleteLine;
    tween(seg, fade);
    std::weak_ptr<engine::Line> weak = seg;
    // Removal is timed with the end of the fade. The weak pointer lets it pass over a segment that
    // is already gone.
    after(timeBeforeDeleteLine, [weak] {
        if (auto s = weak.lock()) s->removeSelf();
    });
    lastPoint = to;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.ninja", scenes::Ninja);
