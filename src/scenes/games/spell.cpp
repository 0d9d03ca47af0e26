/*
 * Builds a picture card and two rows of the same word, one in order as slots and one jumbled, then
 * lets letters be dragged from the second to the first. After the starter, a chain of callbacks
 * spells the word, speaks it, shows the hint and reveals the jumbled row. Each drag goes through
 * began, moved and ended, and both moved and ended ask checkLetter whether a slot takes the
 * letter. The filled flags, the count and each piece's placed flag must change together, since the
 * win depends on them.
 */
#include "scenes/games/spell.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "app/Languages/translations.h"
#include "app/game/starUiEffect.h"
#include "corelib/tools/audioManager.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::Point;
using engine::Value;
namespace display = engine::display;
namespace tools = app::gameTools;

namespace {

const engine::Logger slog("SPELL");

const engine::Color kOrange{1, 140.0 / 255, 0, 1};
const engine::Color kYellow{242.0 / 255, 235.0 / 255, 95.0 / 255, 1};
const char* const kAction = "Assets/audio/common/order_action.wav";
const char* const kLose = "Assets/audio/common/order_lose.wav";

std::string activityLanguage() {
    auto& t = app::translations();
    return t.getSecondaryLanguage(t.getLanguage("en"));
}

Point screenOf(const engine::DisplayObject& o) { return o.localToContent(0, 0); }

// Measures how long one unit of the object's x axis is on the screen, which takes in the scales of
// all its parents. The hypot keeps the result right even if the object is rotated.
double contentScale(const engine::DisplayObject& obj) {
    const Point a = obj.localToContent(0, 0), b = obj.localToContent(1, 0);
    return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

std::string Spell::voice(const std::string& name) {
    std::string lang = activityLanguage();
    // The cast matters: tolower is undefined for negative char values. A language "EN" and the
    // name "order_mistake_letter" give "Assets/audio/en/order_mistake_letter.mp3".
    for (auto& c : lang) c = char(std::tolower(static_cast<unsigned char>(c)));
    return "Assets/audio/" + lang + "/" + name + ".mp3";
}

// ---------------------------------------------------------------- creation

void Spell::onCreate() {
    useLayout("games|spell");
    for (const char* k : {"timer", "character", "showscore"}) contentData.set(k, false);
    auto asset = tools::getGameAsset(contentData.get("items"));
    // A word without letters would leave no slot to fill, and so no way to win.
    if (!asset || asset->word.empty()) throw std::runtime_error("the entry has no word to spell");
    item = asset->item;
    word = asset->word;

    const std::string audio = itemAudio();
    preloadSound(audio, itemFileBase(item, audio).value_or(BaseDir::Resources));
    for (const char* v :
         {"order_look_the_letters", "order_mistake_letter", "order_encouragement_letter"})
        preloadSound(voice(v));
    preloadSound(kAction);
    preloadSound(kLose);

    // The order is needed: the card and rows go into the frame's activity layer, and buildRows
    // reads the card's y.
    buildFrame();
    buildCard();
    buildRows();
}

void Spell::buildCard() {
    const double W = display::contentWidth(), H = display::contentHeight();
    cardGroup = display::newGroup(frame->activityLayer.get());
    cardGroup->name = "spellCard";
    const std::string img = item.get("img").asString();
    std::shared_ptr<engine::Image> pic;
    if (auto base = itemFileBase(item, img)) pic = display::newImage(nullptr, img, *base);
    double side = H / 4;
    if (pic) {
        // Fits the longer side to a quarter of the screen height. With H 800, a 400 by 300 picture
        // is scaled by 0.5 to 200 by 150, on a card of side 260.
        const double larger = std::max(pic->width(), pic->height());
        pic->xScale = pic->yScale = larger > 0 ? (H / 4) / larger : 1;
    } else {
        slog("no picture \"" + img + "\" for the word");
    }
    const double cardSide = 1.3 * side;
    // The card front goes in before the picture, which would otherwise be hidden behind it.
    // Without a picture the card is still shown.
    newSeriesPicture(cardGroup.get(), "card_front.png", cardSide, cardSide);
    if (pic) {
        cardGroup->insert(pic);
        pic->name = "spellPicture";
    }
    cardGroup->x = W / 2;
    cardGroup->y = 100 + cardSide / 2;
    // The card breathes for as long as the game lasts.
    engine::TweenParams pulse = engine::tweenOver({{"xScale", 0.95}, {"yScale", 0.95}}, 1500,
                                                  engine::easing::continuousLoop);
    pulse.iterations = 0;
    tween(cardGroup, pulse);
}

void Spell::buildRows() {
    const double W = display::contentWidth(), H = display::contentHeight();
    // Repeats buildCard's size, half of 1.3 times H / 4, so a change to the card's side must be
    // made in both places. With H 800 the card's centre is at 230 and its bottom at 360.
    const double cardBottom = cardGroup->y + 1.3 * H / 4 / 2;

    slots = tools::drawWholeWord(word);
    slots->name = "spellSlots";
    frame->activityLayer->insert(slots);
    slots->hide();
    const double w = slots->width(), h = slots->height();
    double s = 1;
    // Rows are only ever shrunk, to at most 90% of the width and 10% of the height. On a 1200 by
    // 800 screen, a row of 1500 by 100 gives min(0.72, 0.8), so 0.72. The jumbled row takes the
    // same scale, so its letters match the slots in size.
    if (w > 0 && h > 0 && (w > 0.9 * W || h > 0.1 * H)) s = std::min(0.9 * W / w, 0.1 * H / h);
    slots->xScale = slots->yScale = s;
    slots->x = W / 2;
    slots->y = cardBottom + 10 + h * s / 2;
    slots->pinAnchor();
    filled.assign(slots->letters.size(), false);

    jumbled = tools::drawWholeWord(tools::jumbleWord(word));
    jumbled->name = "spellLetters";
    frame->activityLayer->insert(jumbled);
    jumbled->xScale = jumbled->yScale = s;
    jumbled->x = W / 2;
    jumbled->y = H - 120 - jumbled->height() * s / 2;
    jumbled->setColor(kOrange.r, kOrange.g, kOrange.b);
    jumbled->hide();
    jumbled->pinAnchor();
    for (auto& l : jumbled->letters) {
        auto p = std::make_unique<Piece>();
        p->letter = l;
        p->xStart = l.picture->x;
        p->yStart = l.picture->y;
        // The drag callbacks keep this raw pointer. It stays valid while the vector grows, because
        // the vector moves the unique_ptr and not the Piece; it ends when onDestroy clears pieces.
        Piece* raw = p.get();
        p->drag =
            drag(l.picture, {.began = [this, raw](const engine::TouchEvent&) { began(*raw); },
                             .moved = [this, raw](const engine::TouchEvent& e) { moved(*raw, e); },
                             .ended = [this, raw](const engine::TouchEvent&) { ended(*raw); },
                             .accept = nullptr});
        pieces.push_back(std::move(p));
    }
}

// ---------------------------------------------------------------- start

void Spell::onShow() {
    frame->startStarter([this] { playerCanPlay(); });
}

// Each stage starts from the end of the one before: spelling, the word's audio, then the hint and
// the letters together with the voice. touchOn does not block drags; it only tells began whether
// the hint still has to be stopped.
void Spell::playerCanPlay() {
    slots->spell(guard([this] {
        play(itemAudio(), [this] {
            tutoMove();
            jumbled->fadeAllIn();
            play(voice("order_look_the_letters"), [this] { touchOn = true; });
        });
    }));
}

void Spell::tutoMove() {
    if (slots->letters.empty() || pieces.empty()) return;
    const std::string first = slots->letters[0].letter;
    tutoletter = nullptr;
    // Any piece with the right letter will do, so a repeated letter uses its first copy in the
    // jumbled row.
    for (auto& p : pieces)
        if (p->letter.letter == first) {
            tutoletter = p.get();
            break;
        }
    if (!tutoletter) return;
    // From the hint letter to the first slot, in the jumbled row's own units.
    const Point to = screenOf(*slots->letters[0].picture);
    const Point from = screenOf(*tutoletter->letter.picture);
    // Positions are compared on the screen but the picture moves in row units, hence the division:
    // 360 across the screen in a row scaled by 0.72 is 500 units.
    const double s = contentScale(*jumbled);
    const double dx = (to.x - from.x) / s, dy = (to.y - from.y) / s;
    auto& pic = tutoletter->letter.picture;
    engine::TweenParams there = engine::tweenOver({{"x", pic->x + dx}, {"y", pic->y + dy}}, 3000,
                                                  engine::easing::continuousLoop);
    there.iterations = 2;
    tutoTween = tween(pic, there);
}

void Spell::stopTuto(Piece& touched) {
    if (tutoTween) tutoTween->cancel();
    tutoTween.reset();
    corelib::audioManager().fadeoutAndKill(voice("order_look_the_letters"), 1000);
    // The hint letter is sent home only if the child took a different one. The touched letter
    // stays where it is, because began goes on to drag it from there.
    if (tutoletter && tutoletter != &touched && !tutoletter->placed)
        tween(tutoletter->letter.picture,
              engine::tweenOver({{"x", tutoletter->xStart}, {"y", tutoletter->yStart}}, 400));
    touchOn = true;
}

// ---------------------------------------------------------------- dragging

void Spell::began(Piece& p) {
    if (p.placed) return;
    if (!touchOn) stopTuto(p);
    auto& pic = p.letter.picture;
    // Picked up mid-move (the hint): dragged from where it is.
    engine::runtime().tweens().cancel(pic.get());
    if (&p == tutoletter) tutoTween.reset();
    p.x0 = pic->x;
    p.y0 = pic->y;
    play(kAction);
    tween(pic, engine::tweenOver({{"xScale", 1.5}, {"yScale", 1.5}}, 200));
}

void Spell::moved(Piece& p, const engine::TouchEvent& e) {
    if (p.placed) return;
    auto& pic = p.letter.picture;
    const double s = contentScale(*jumbled);
    // Computed from the pick-up point and the whole finger travel, not added up move by move, so
    // no rounding error builds up.
    pic->x = p.x0 + (e.x - e.xStart) / s;
    pic->y = p.y0 + (e.y - e.yStart) / s;
    // Checked on every move, so a letter snaps in as soon as it is near enough, without waiting
    // for the release.
    checkLetter(p);
}

void Spell::ended(Piece& p) {
    if (p.placed || checkLetter(p)) return;
    auto& pic = p.letter.picture;
    tween(pic, engine::tweenOver({{"xScale", 1}, {"yScale", 1}}, 200));
    play(kLose);
    // Goes back to the place in the row and not to x0, which may be a point halfway through an
    // earlier move.
    tween(pic, engine::tweenOver({{"x", p.xStart}, {"y", p.yStart}}, 500));
    play(voice("order_mistake_letter"));
}

// Takes the first free slot, in word order, that has the same letter and lies less than kSnap away
// on the screen. An offset of 30 and 40 is a distance of 50 and fits; 33 and 44 is exactly 55 and
// does not. Copies of a letter are interchangeable, so either "l" of "hello" can fill either slot.
bool Spell::checkLetter(Piece& p) {
    if (p.placed || !frame) return false;
    auto& pic = p.letter.picture;
    const Point at = screenOf(*pic);
    for (size_t i = 0; i < slots->letters.size(); ++i) {
        auto& slot = slots->letters[i];
        if (filled[i] || slot.letter != p.letter.letter) continue;
        const Point c = screenOf(*slot.picture);
        if (std::hypot(c.x - at.x, c.y - at.y) >= kSnap) continue;

        ++count;
        // Once this is set, began, moved and ended all return at once, so later events of the same
        // touch cannot move or count the letter again.
        p.placed = true;
        filled[i] = true;
        // Into the slots' row at the same place on the screen, then onto the slot.
        const double scale = pic->xScale * contentScale(*jumbled) / contentScale(*slots);
        slots->insert(pic);
        const Point local = slots->contentToLocal(at.x, at.y);
        pic->x = local.x;
        pic->y = local.y;
        pic->xScale = pic->yScale = scale;
        pic->setFillColor(kYellow);
        // Ends the pick-up growth, which could still be running and would pull the scale back to
        // 1.5. It has to precede the landing tween below, or it would cancel that too.
        engine::runtime().tweens().cancel(pic.get());
        if (&p == tutoletter) tutoTween.reset();
        if (p.drag) p.drag->stop();
        tween(pic, engine::tweenOver({{"x", slot.picture->x},
                                      {"y", slot.picture->y},
                                      {"xScale", slot.picture->xScale},
                                      {"yScale", slot.picture->yScale}},
                                     200));
        const std::string wav = tools::letterWavPath(p.letter.letter, activityLanguage());
        preloadSound(wav);
        play(wav);
        // The star is placed in the slots' own units, so it must be inserted into that group. When
        // none is created, the letter still counts.
        if (auto star = app::starUiEffect::create(slot.picture->x, slot.picture->y, 2.5, false)) {
            slots->insert(star);
            playBurst(star);
        }
        // The encouragement plays once, when exactly two slots are left: after the third letter of
        // a five-letter word. A two-letter word goes from one left to won and skips it.
        if (count == int(slots->letters.size()))
            won();
        else if (int(slots->letters.size()) - count == 2)
            play(voice("order_encouragement_letter"));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- leaving

void Spell::onHide() {
    tutoTween.reset();
    unloadSounds();
}

void Spell::onDestroy() {
    // Letters already placed were moved into the slots' group, so they go with it; the rest go
    // with the jumbled row.
    for (auto& o : {engine::DisplayObjectRef(cardGroup), engine::DisplayObjectRef(slots),
                    engine::DisplayObjectRef(jumbled)})
        if (o) o->removeSelf();
    pieces.clear();
    // It points into pieces, so it must not outlive the clear above.
    tutoletter = nullptr;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.spell", scenes::Spell);
