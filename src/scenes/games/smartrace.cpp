/*
 * Turns finger drags into a wanted height and moves the character towards it at a limited speed
 * while the layers scroll. Touches only write targetY; update does the moving, then clamps to the
 * band, scrolls and clears the body's velocity. Questions become cards whose heights come from
 * cardY, which divides the same band between app::topBarHeight and decorHeight. Card 1 has to be
 * made first, because its height limits assetSize for the cards after it.
 */
#include "scenes/games/smartrace.h"

#include <algorithm>
#include <cmath>

#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/questionsManager.h"
#include "app/tools/tutoCursor.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace physics = engine::physics;

namespace {
// Plain items come first, then the keyed entries' values with their keys dropped. A value that is
// not a table gives an empty list, so askQuestion then makes no cards.
std::vector<Value> listOf(const Value& v) {
    std::vector<Value> out;
    auto t = v.asTable();
    if (!t) return out;
    for (const auto& x : t->items()) out.push_back(x);
    for (const auto& [k, x] : t->entries()) out.push_back(x);
    return out;
}
}  // namespace

void SmartRace::onCreate() {
    targetY.reset();
    touchStartY_.reset();
    decorHeight = -1;
    tutorial = "smartrace";
    createRunner(app::MainGame::gameMode::free, 0);
    // Each toFront goes above the one before, so among parts sharing a parent the item ends on
    // top, then bulle, then front.
    for (const auto& o : {frame->front, frame->bulle, frame->item})
        if (o && o->parent()) o->parent()->toFront(o.get());
    frame->setTarget(maxQuestions);
    onTouch([this](const engine::TouchEvent& e) { return characterYMove(e); });
    if (character) {
        app::tutoCursor::Options o;
        o.object = character;
        o.objectGroup = view;
        o.cursorStart = "RIGHT";
        o.action = "SWIP";
        o.cursorType = "MEDIUM";
        o.objectFollow = true;
        o.swipDistX = std::vector<double>{0, 0};
        o.swipDistY = std::vector<double>{200, -200};
        o.licence = contentData.get("licence").asString("");
        o.repeatAnim = 1;
        o.animSpeed = 5;
        o.replaceObjectOnEnd = false;
        app::tutoCursor::createCursor(o);
    }
}

void SmartRace::onShow() { layerSpeed = kLayerSpeed; }

BaseDir SmartRace::worldDir() const {
    return app::baseDirOf(contentData.get("dir")).value_or(contentFolder());
}

// The entry's own "height" wins; when it is absent or not above zero, the picture's height is
// used. With y 700 and a height of 120 the line is at 580.
double SmartRace::groundLine(const Value& entry, const engine::DisplayObject& img, double y) const {
    const double h = app::contentNumbers::sizeOr(entry, "height", 0,
                                                 entryName() + " " + themeName() + " ground");
    return y - (h > 0 ? h : img.height());
}

// The body is a circle of a fifth of the picture's width, so a character 200 wide collides with a
// radius of 40, well inside its outline. Rotation is fixed so that contacts cannot tip it over.
void SmartRace::addCharacterBody() {
    physics::BodyOptions o;
    o.type = physics::BodyType::Dynamic;
    o.isFixedRotation = true;
    physics::Element el;
    el.density = 1;
    el.friction = 0.3;
    el.bounce = 0.2;
    el.radius = 0.2 * character->width();
    o.elements = {el};
    physics::addBody(character, o);
}

// Steering is relative: the character keeps its distance from the finger and never jumps to it. A
// touch begun at 300 with the character at 400 and moved to 250 sets targetY to 350. Lifting the
// finger clears the target, so the character stops where it is.
bool SmartRace::characterYMove(const engine::TouchEvent& e) {
    if (!frame || !frame->canPlay || !character) return false;
    using engine::TouchPhase;
    switch (e.phase) {
        case TouchPhase::Began:
            touchStartY_ = e.y;
            characterStartY_ = character->y;
            break;
        case TouchPhase::Moved:
            // A touch that began before play does not steer; one back where it
            // began steers back to where the character was.
            if (touchStartY_) targetY = characterStartY_ + (e.y - *touchStartY_);
            break;
        default:
            targetY.reset();
            touchStartY_.reset();
            break;
    }
    return false;
}

void SmartRace::update(double dt) {
    if (character) {
        character->x = characterX;
        if (targetY && std::abs(character->y - *targetY) > 1) {
            // A step never overshoots: at dt 0.016 it is 16 units, and a shorter remaining
            // distance lands exactly on the target.
            const double step = characterSpeed * dt, diff = *targetY - character->y;
            character->y =
                std::abs(diff) <= step ? *targetY : character->y + std::copysign(step, diff);
        }
        // targetY itself is not limited, so a finger may ask for a place outside the band; the
        // clamp holds the character's edges inside it.
        const double half = character->height() / 2;
        if (character->y + half > decorHeight)
            character->y = decorHeight - half;
        else if (character->y - half < app::topBarHeight)
            character->y = app::topBarHeight + half;
    }
    scrollLayers(dt);
    keepUpright();
    if (auto* body = character ? physics::bodyOf(character.get()) : nullptr)
        body->setLinearVelocity(0, 0);
}

// With three cards the centres lie at 0.25, 0.583 and 0.917 of the band. The max keeps a count of
// zero from dividing by zero.
double SmartRace::cardY(int number, int count) const {
    return app::topBarHeight +
           (decorHeight - app::topBarHeight) * (number - 0.25) / std::max(1, count);
}

void SmartRace::askQuestion(double x) {
    auto els = listOf(pickQuestion(app::questionsManager::DIFFICULTY_EASY));
    for (const auto& item : els) {
        const Value audio = item.get("audio");
        if (audio.isString() && !audio.strRef().empty())
            preloadSound(audio.asString(), contentFolder());
    }
    for (size_t i = 0; i < els.size(); ++i)
        cards.push_back(createTarget(els[i], int(i + 1), int(els.size()), x));
    // Done after the cards are made, so that none added to the character's own parent covers it.
    if (character && character->parent()) character->parent()->toFront(character.get());
}

std::shared_ptr<Runner::Card> SmartRace::createTarget(const Value& item, int number, int count,
                                                      double x) {
    const double y = cardY(number, count);
    // Caps assetSize at twice the distance from the question key to card 1: with y 250 and the key
    // at 100 the cap is 300. The min means it can shrink here but not grow.
    if (number == 1) {
        const double qy = questionKey ? questionKey->y : 0;
        assetSize = std::min(assetSize, 2 * (y - qy));
    }
    const BaseDir series =
        app::baseDirOf(contentData.get("licenceData").get("dir")).value_or(BaseDir::Resources);
    const BaseDir own = app::baseDirOf(item.get("dir")).value_or(BaseDir::Resources);
    return makeCard(item, number, x, y, {series, contentFolder()}, {own, contentFolder()});
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.smartrace", scenes::SmartRace);
