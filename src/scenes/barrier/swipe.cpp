/*
 * Builds and judges a swipe question. create picks one of four directions at random and lays out
 * the logo, the question and the back button, while show starts the round with no touches. Touches
 * then run through onTouch, which keeps a track for each finger and lets check count the fingers
 * that went the asked way. The multitouch setting is shared with the rest of the app, so listen
 * and stopListening must stay paired.
 */
#include "scenes/barrier/swipe.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/objectData.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "scenes/barrier/gate.h"

namespace scenes::barrier {

namespace {

using engine::TouchPhase;
using engine::Value;
namespace commonUI = corelib::commonUI;

constexpr double kMinDistance = 300;
const char* const kDirections[] = {"up", "right", "down", "left"};

engine::Color textColor() {
    Value c = app::gameConf().get("textcolor");
    if (!c.isTable() || c.size() < 3) return engine::rgb255(3, 102, 136);
    return {c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber(), 1};
}

}  // namespace

// The angle is measured anticlockwise from the right, and adding 0.5 before the floor centres each
// sector on its direction. For (0, 400), acos gives 90 degrees, dy > 0 turns that into 270, and k
// = 6 is "down".
std::string directionOf(double dx, double dy) {
    double d = std::sqrt(dx * dx + dy * dy);
    if (d < kMinDistance) return "short";
    // Rounding may push the quotient just past 1, where acos would give NaN.
    double angle = std::acos(std::clamp(dx / d, -1.0, 1.0));
    if (dy > 0) angle = 2 * M_PI - angle;
    int k = int(std::floor(angle / (M_PI / 4) + 0.5));
    // "right" stands at both ends because its sector straddles zero: (400, 50) is about 353
    // degrees, which gives k = 8.
    static const char* const names[] = {"right",     "right-up", "up",         "left-up", "left",
                                        "left-down", "down",     "right-down", "right"};
    if (k < 0 || k > 8) return "angle_error";
    return names[k];
}

int requiredFingers(const std::string& environment) { return environment == "simulator" ? 1 : 2; }

void SwipeGate::create(const engine::SceneEvent& e) {
    elements_.clear();
    callback_ = e.params.get("callback");
    target_ = e.params.get("target");
    fingers_ = requiredFingers(engine::device::environment());
    // listen comes before the question is drawn, but show clears whatever was tracked until then.
    listen();

    auto rng = questionRandom();
    // Only the four straight directions are asked, so a swipe that directionOf calls "right-up"
    // counts for neither neighbour.
    asked_ = kDirections[randomIn(rng, 1, 4) - 1];

    const double W = engine::display::contentWidth();
    auto background = commonUI::BottomFill();
    view->insert(background);
    elements_.push_back(background);

    // Stays 0 without a logo, which moves the question up to 30 below the top.
    double logoBottom = 0;
    if (auto logo = commonUI::getLogo(view.get())) {
        double h = logo->height() * logo->yScale;
        logo->x = W / 2;
        logo->y = h / 2 + 10;
        logoBottom = 10 + h;
        elements_.push_back(logo);
    }

    auto question = engine::display::newGroup(view.get());
    question->name = "barrierQuestionGroup";
    engine::TextOptions o;
    o.text = app::_t("swipe_to_" + asked_);
    o.font = app::globals().fawnFont;
    o.fontSize = 35;
    auto text = engine::display::newText(question.get(), o);
    text->name = "barrierQuestion";
    text->setFillColor(textColor());
    commonUI::addBackGround(question, corelib::objectValue(text));
    question->x = W / 2;
    // With a logo 100 high and a text 35 high this is 110 + 30 + 25 = 165, the middle of the
    // question.
    question->y = logoBottom + 30 + (text->height() + 15) / 2;
    elements_.push_back(question);

    auto back = commonUI::backButton(
        [] { engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN()); });
    if (back) {
        back->name = "barrierBack";
        view->insert(back);
        elements_.push_back(back);
    }
}

void SwipeGate::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    if (e.params.isTable()) {
        callback_ = e.params.get("callback");
        target_ = e.params.get("target");
    }
    // A gate shown again without being created anew listens again.
    listen();
    // A finger already down at this point has lost its track, so its moves are ignored until it is
    // lifted and put down again.
    reset();
}

void SwipeGate::hide(const engine::SceneEvent& e) {
    if (e.isWill()) stopListening();
}

void SwipeGate::destroy(const engine::SceneEvent&) {
    stopListening();
    for (auto& obj : elements_)
        if (obj && obj->parent()) obj->removeSelf();
    elements_.clear();
}

void SwipeGate::listen() {
    auto& input = engine::runtime().input();
    // Set even when the listener exists, since the setting may have been changed elsewhere in the
    // meantime.
    input.setMultitouch(true);
    if (listener_) return;
    listener_ =
        input.addRuntimeTouchListener([this](const engine::TouchEvent& e) { return onTouch(e); });
}

void SwipeGate::stopListening() {
    // destroy usually follows a hide that already stopped listening. Returning here keeps the
    // second call from switching off multitouch that another scene has turned on since.
    if (!listener_) return;
    auto& input = engine::runtime().input();
    input.removeListener(listener_);
    listener_ = 0;
    input.setMultitouch(false);
}

void SwipeGate::reset() {
    tracks_.clear();
    active_.clear();
    success_ = false;
}

// Returns false for every phase. A track outlives its finger in tracks_, so active_ alone says
// which fingers count.
bool SwipeGate::onTouch(const engine::TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Began: {
            // The pointer may change while the gate shows (a mouse, then fingers).
            fingers_ = requiredFingers(engine::device::environment());
            Track t;
            t.x = t.xStart = e.x;
            t.y = t.yStart = e.y;
            tracks_[e.id] = t;
            // Taking the id out first keeps it in the list once, or a repeated start would make
            // one finger count as two.
            std::erase(active_, e.id);
            active_.push_back(e.id);
            return false;
        }
        case TouchPhase::Moved: {
            auto it = tracks_.find(e.id);
            if (it == tracks_.end()) return false;
            auto& t = it->second;
            t.x = e.x;
            t.y = e.y;
            t.dx = t.x - t.xStart;
            t.dy = t.y - t.yStart;
            check();
            return false;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            // A lost finger leaves like a lifted one, so it never counts towards a pass.
            if (!tracks_.count(e.id)) return false;
            std::erase(active_, e.id);
            check();
            return false;
    }
    return false;
}

// The fingers must be down together and each must have gone far enough: with two needed, one at
// 320 up and one at 250 up give a count of 1 and no pass.
void SwipeGate::check() {
    if (success_) return;
    int count = 0;
    for (auto id : active_) {
        const auto& t = tracks_[id];
        if (directionOf(t.dx, t.dy) == asked_) ++count;
    }
    if (count < fingers_) return;
    // Set before pass, so that moves arriving while the gate is being left cannot pass it twice.
    // Only reset clears it.
    success_ = true;
    pass(callback_, target_);
}

}  // namespace scenes::barrier

KIDSAPP_SCENE(scenes::barrier::SwipeGate::kName, scenes::barrier::SwipeGate);
