/*
 * Shows a word as a large card between its two neighbours and lets the user swipe, favour, watch
 * or play it. create loads the word list and drawScene builds up to three cards, which then live
 * in thumb0, thumb and thumb2. A drag moves all three together; past a threshold gotoPage shifts
 * the pointers by one, builds the one new neighbour and lets TransitionBack slide everything into
 * place. The same slide undoes a drag that was too short. Cards at the ends of the list have a
 * null neighbour, which the sliding code accepts.
 */
#include "scenes/licences/zoom.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/WordManager.h"
#include "app/core/contentServices.h"
#include "app/game/videoPlayer.h"
#include "app/tools/vodui.h"
#include "corelib/core/analyticsManager.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/tween.h"
#include "scenes/licences/wordScreens.h"

namespace scenes::words {

using engine::Group;
using engine::Table;
using engine::TouchPhase;
namespace display = engine::display;

namespace {

const engine::Logger llog("ZOOM");
// The card's own units: title, heart and picture are placed from these, with the origin in the
// card's centre.
constexpr double kFrameW = 641, kFrameH = 454;

std::shared_ptr<engine::Text> label(Group* parent, const std::string& text, double size) {
    engine::TextOptions o;
    o.text = text;
    o.font = appFont();
    o.fontSize = size;
    auto t = display::newText(parent, o);
    t->setFillColor({0, 0, 0, 1});
    return t;
}

}  // namespace

double Zoom::restY() const { return display::contentHeight() / 2.0 + 50; }

void Zoom::create(const engine::SceneEvent& e) {
    // State of an earlier visit is dropped first, so that a touch or card from then cannot leak
    // into the new carousel.
    touching_ = false;
    thumb0 = thumb = thumb2 = nullptr;
    words = app::wordManager().getWords(39);
    nbWords = long(words.size());
    long position = positionParam(e.params, 1);
    // A position past the end of the list falls back to the first word. With an empty list it also
    // becomes 1, but drawScene tests nbWords before using it.
    if (position > nbWords) position = 1;
    drawScene(position);
}

void Zoom::hide(const engine::SceneEvent& e) {
    if (e.isDid()) engine::composer().removeScene(kName);
}

void Zoom::destroy(const engine::SceneEvent&) {
    thumb0 = thumb = thumb2 = nullptr;
    header = nullptr;
    background = nullptr;
}

void Zoom::drawScene(long position) {
    const double W = display::contentWidth(), H = display::contentHeight();
    background =
        picture(view.get(), seriesFolder() + "bibliothequezoom_background.png", 1024, 768, llog);
    if (background) {
        // Scaled by width alone, with the height following in proportion.
        background->xScale = background->yScale = W / 1024;
        background->x = W / 2;
        background->y = H / 2;
    }
    if (nbWords == 0) {
        llog("no words");
        currentWord = 0;
    } else {
        currentWord = position;
        app::globals().myData.set("currentWord", currentWord);
        // The middle card comes first because getThumb sets cardWidth, which Space needs.
        thumb = getThumb(words.at(size_t(position)), W / 2);
        // Puts a neighbour's centre a quarter card beyond the screen's edge, so a quarter of it
        // stays in view. With W = 1024 and a 641 wide card, Space is 672.25: the right card is
        // centred at 1184.25 and its left edge is at 863.75, leaving 160.25 visible.
        Space = W / 2 + cardWidth / 4;
        if (position > 1) thumb0 = getThumbFromId(position - 1, W / 2 - Space);
        if (position < nbWords) thumb2 = getThumbFromId(position + 1, W / 2 + Space);
        // New cards are built with their controls visible, so this has to run once the neighbours
        // exist.
        showControls();
    }
    // Added last, so that it lies over the cards.
    header = app::vodui::addHeader(view.get(), "zoom");
}

std::shared_ptr<Group> Zoom::getThumbFromId(long position, double x) {
    if (position < 1 || position > nbWords) return nullptr;
    return getThumb(words.at(size_t(position)), x);
}

std::shared_ptr<Group> Zoom::getThumb(const engine::Value& word, double x) {
    auto card = display::newGroup(view.get());
    card->name = "zoom.card" + word["id"].asString();
    card->x = x;
    card->y = restY();
    const std::string folder = seriesFolder();
    auto frame =
        picture(card.get(),
                "Assets/library/picto_cartezoom_contour_" + word["framecolor"].asString() + ".png",
                kFrameW, kFrameH, llog);
    // A white panel of the same size keeps the texts readable and gives cardWidth a value when the
    // frame picture is absent.
    if (!frame) {
        auto box = display::newRoundedRect(card.get(), 0, 0, kFrameW, kFrameH, 20);
        box->setFillColor({1, 1, 1, 1});
        frame = box;
    }
    cardWidth = frame->width();
    if (auto pic = resourcePicture(card.get(), word["dir"].asString() + "picto_cartezoom.png", 208,
                                   275, llog)) {
        // Enlarges the 208 x 275 picture to 270.4 x 357.5 in the card's left half.
        pic->xScale = pic->yScale = 1.3;
        pic->x = -kFrameW / 5;
        pic->name = "zoom.picture";
    }
    Value title = word["title"][language()];
    // A word without a title in the interface language gets an empty label.
    auto t = label(card.get(), title.isString() ? title.strRef() : "", 30);
    t->anchorY = 0;
    t->y = -kFrameH / 2 + 20;
    t->name = "zoom.title";

    auto heart = display::newGroup(card.get());
    heart->name = "zoom.heart";
    heart->xScale = heart->yScale = 2;
    // The heart's own 26 x 21 is halved into 13 and 10.5 here, although the group is drawn at
    // twice that size; the centre lands at (-257.5, -186.5).
    heart->x = -kFrameW / 2 + 50 + 13;
    heart->y = -kFrameH / 2 + 30 + 10.5;
    // Both hearts lie on the same spot and exactly one is meant to show, so a toggle only swaps
    // their visibility.
    auto full = picture(heart.get(), folder + "picto_bibliothequezoom_coeurfull.png", 26, 21, llog);
    auto empty =
        picture(heart.get(), folder + "picto_bibliothequezoom_coeurempty.png", 26, 21, llog);
    if (full) full->name = "zoom.heartFull";
    if (empty) empty->name = "zoom.heartEmpty";
    const std::string name = word["name"].asString();
    const bool faved = !name.empty() && app::wordManager().isFaved(name);
    if (full) full->isVisible = faved;
    if (empty) empty->isVisible = !faved;
    Group* mark = heart.get();  // the listener dies with it
    engine::onTap(heart, [this, word, mark](const engine::TapEvent&) {
        toggleHeart(word, *mark);
        return true;
    });

    struct Row {
        std::string file, key;
        double h, y;
    };
    const Row rows[] = {{"picto_bibliothequezoom_play.png", "watch", 101, -111},
                        {"picto_" + word["engine"].asString() + ".png", "play", 107, 0},
                        {"picto_bibliothequezoom_telecharger.png", "download", 107, 117}};
    const double bx = kFrameW / 8;
    // The waiting cards at the sides show their picture only (showControls).
    auto controls = display::newGroup(card.get());
    controls->name = "zoom.controls";
    for (const auto& r : rows) {
        auto button = picture(controls.get(), folder + r.file, 101, r.h, llog);
        if (!button) {
            // An almost invisible box takes the absent picture's place, so the button still
            // answers taps and its label still has something to stand beside.
            auto box = display::newRect(controls.get(), 0, 0, 101, r.h);
            box->alpha = 0.01;
            button = box;
        }
        button->x = bx;
        button->y = r.y;
        button->name = "zoom." + r.key;
        auto text = label(controls.get(), app::_t(r.key), 25);
        text->anchorX = 0;
        // Starts 10 past the button's right edge: 80.125 + 50.5 + 10 = 140.625.
        text->x = bx + 101.0 / 2 + 10;
        text->y = r.y;
        const std::string key = r.key;
        engine::onTap(button, [this, word, key](const engine::TapEvent&) {
            if (key == "watch")
                watch(word);
            else if (key == "play")
                playGame(word);
            return true;  // the download picture has no action
        });
    }
    engine::onTouch(card, [this](const engine::TouchEvent& e) { return onCardTouch(e); });
    return card;
}

// ---------------------------------------------------------------- swiping

bool Zoom::onCardTouch(const engine::TouchEvent& e) {
    // A touch may begin on any of the three cards. Running slides are cancelled and each card's
    // present x is stored, so a card caught in mid-slide follows the finger from where it is
    // instead of jumping.
    std::shared_ptr<Group> cards[3] = {thumb0, thumb, thumb2};
    if (e.phase == TouchPhase::Began) {
        touching_ = true;
        startX_ = e.x;
        for (int i = 0; i < 3; ++i) {
            if (!cards[i]) continue;
            engine::runtime().tweens().cancel(cards[i].get());
            startCards_[i] = cards[i]->x;
        }
        // Focus keeps the rest of this touch coming to the same card, even when the finger leaves
        // it.
        if (e.target) engine::setFocus(e.target->shared_from_this(), e.id);
        return true;
    }
    // Once a page has turned, the remaining events of that gesture are ignored until a new touch
    // begins.
    if (!touching_) return false;
    double offset = e.x - startX_;
    // At either end of the list a pull towards the empty side counts as no movement, so the cards
    // stay put and the threshold is never reached.
    if (currentWord <= 1 && offset > 0) offset = 0;
    if (currentWord >= nbWords && offset < 0) offset = 0;
    // The page turns during the drag, without waiting for release: with a 641 wide card, after
    // slightly more than 80 units.
    if (std::abs(offset) > cardWidth / 8) {
        touching_ = false;
        engine::setFocus(nullptr, e.id);
        if (offset > 0)
            previousPage();
        else
            nextPage();
        return true;
    }
    if (e.phase == TouchPhase::Moved) {
        for (int i = 0; i < 3; ++i)
            if (cards[i]) cards[i]->x = startCards_[i] + offset;
        return true;
    }
    // Released or cancelled short of the threshold: the cards return to their places.
    TransitionBack();
    touching_ = false;
    engine::setFocus(nullptr, e.id);
    return true;
}

void Zoom::slide(const std::shared_ptr<Group>& card, double x, bool removeAfter) {
    if (!card) return;
    // Stops an earlier slide first, or two tweens would pull the same x in different directions.
    engine::runtime().tweens().cancel(card.get());
    engine::TweenParams t;
    t.props = {{"x", x}};
    t.time = timeto;
    if (removeAfter) {
        // A weak reference, so the tween does not keep alive a card that was removed in the
        // meantime.
        std::weak_ptr<Group> weak = card;
        t.onComplete = [weak] {
            if (auto c = weak.lock()) c->removeSelf();
        };
    }
    engine::tweenTo(card, t);
}

void Zoom::showControls() {
    for (const auto& card : {thumb0, thumb, thumb2})
        if (card)
            for (const char* name : {"zoom.controls", "zoom.heart"})
                if (auto c = card->findByName(name)) c->isVisible = card == thumb;
}

void Zoom::TransitionBack() {
    showControls();
    const double cx = display::contentWidth() / 2.0;
    slide(thumb0, cx - Space, false);
    slide(thumb, cx, false);
    slide(thumb2, cx + Space, false);
}

// Expects a direct neighbour of currentWord, because the new middle card is the one already
// waiting at that side. Going from 3 to 4, card 2 slides out, 3 becomes thumb0, 4 becomes thumb
// and card 5 is built. A position outside the list, or the current one, does nothing.
void Zoom::gotoPage(long position) {
    if (position < 1 || position > nbWords || position == currentWord) return;
    const double cx = display::contentWidth() / 2.0;
    if (position < currentWord) {
        slide(thumb2, cx + 2 * Space, true);
        thumb2 = thumb;
        thumb = thumb0;
        // The new card starts one Space from the new middle card's present x, not from its resting
        // place, so both glide in at the same distance.
        thumb0 = getThumbFromId(position - 1, (thumb ? thumb->x : cx) - Space);
    } else {
        slide(thumb0, cx - 2 * Space, true);
        thumb0 = thumb;
        thumb = thumb2;
        thumb2 = getThumbFromId(position + 1, (thumb ? thumb->x : cx) + Space);
    }
    // New cards go beneath the header.
    if (header && header->parent()) header->parent()->toFront(header.get());
    // Runs after the pointers have shifted, since it shows the controls of whichever card is now
    // thumb.
    TransitionBack();
    currentWord = position;
    app::globals().myData.set("currentWord", currentWord);
}

// ---------------------------------------------------------------- buttons

void Zoom::toggleHeart(const engine::Value& word, Group& heart) {
    // Favourites are kept by name, so a nameless word cannot be marked.
    const std::string name = word["name"].asString();
    if (name.empty()) {
        llog("a card without a name keeps no favourite mark");
        return;
    }
    app::wordManager().toggleFave(word);
    // Asks the manager again instead of flipping the picture, so the heart shows what was really
    // stored.
    const bool faved = app::wordManager().isFaved(name);
    if (auto full = heart.findByName("zoom.heartFull")) full->isVisible = faved;
    if (auto empty = heart.findByName("zoom.heartEmpty")) empty->isVisible = !faved;
}

void Zoom::watch(const engine::Value& word) {
    corelib::analyticsManager().logEvent(
        "video", Value(Table::make()),
        Value(word["licence"].asString() + ":" + word["id"].asString()));
    app::videoPlayer().play(word);
}

void Zoom::playGame(const engine::Value& word) {
    const std::string engineName = word["engine"].asString();
    // The name becomes the last part of a scene name, so it must be a plain component.
    if (engineName.empty() || !app::safeComponent(engineName)) {
        llog("no game engine for " + word["name"].asString());
        return;
    }
    auto record = gameRecord(word, llog);
    if (!record) return;
    Value params(Table::make());
    // The record travels under `data`, the same key in which positionParam looks for the `id`.
    params.set("data", *record);
    go("scenes.games." + engineName, 0, params);
}

KIDSAPP_SCENE(Zoom::kName, Zoom);

}  // namespace scenes::words
