/*
 * A matching game in which the child drags written words onto pictures, or pictures onto words,
 * until no pair is left. Creation draws up to five short words at random, makes a label and a
 * picture token for each, and stands them in two separately mixed columns. Both kinds share one
 * touch handler, which moves the token, nudges tokens of its own kind aside and, on release, looks
 * for an overlapping partner with the same word. The objects list holds the tokens still in play:
 * a match removes them from it, and the game is won once it is empty.
 */
#include "scenes/games/read.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/game/gameTools.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes {

using engine::Value;
namespace display = engine::display;

namespace {

long long rnd(long long n) { return app::gameTools::draw(n); }

engine::Point centre(const engine::DisplayObject& o) {
    auto b = o.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

}  // namespace

void Read::onCreate() {
    contentData.set("timer", false);
    contentData.set("character", false);
    tutorial = "read";

    // A copy of the items drawn one by one; the entry keeps its own list for the report.
    std::vector<Value> left = entryItems();
    // Each pass moves one random entry across, so no entry is drawn twice. The draw is used as
    // counting from 1, hence the minus one for the index.
    while (!left.empty()) {
        const size_t i = size_t(rnd((long long)left.size()) - 1);
        shuffled.push_back(left[i]);
        left.erase(left.begin() + long(i));
    }
    // The frame options above are set before this, and the tokens below need the frame's activity
    // layer as their parent.
    auto& f = buildFrame();

    for (auto& item : shuffled) {
        std::string word = app::_T(item.get("id").asString());
        if (word.starts_with("&")) word.erase(0, 1);
        // The limit is in bytes, not letters: at most six, and an accented letter in UTF-8 takes
        // two or more of them. Once five words are kept, the remaining entries are passed over.
        if (word.empty() || word.size() >= 7 || words.size() >= 5) continue;
        words.push_back(word);
        auto label = makeLabel(word);
        auto picture = makePicture(word, item);
        // Two first words go last; later ones never land last in either column.
        for (auto [column, token] : {std::pair{&labelColumn, label}, {&pictureColumn, picture}}) {
            if (column->size() < 2)
                column->push_back(token);
            else
                column->insert(column->begin() + long(rnd((long long)column->size()) - 1), token);
        }
        objects.push_back(label);
        objects.push_back(picture);
    }
    const double halfW = display::contentWidth() / 2;
    // Both columns have one token per word, so one index serves both. Rows are 90 apart: the first
    // stands at y 200, a fifth at 560.
    for (size_t k = 1; k <= pictureColumn.size(); ++k) {
        auto& p = pictureColumn[k - 1]->obj;
        p->x = halfW / 2;
        p->y = 110 + 90.0 * double(k);
        auto& l = labelColumn[k - 1]->obj;
        l->x = halfW + halfW / 2;
        l->y = 110 + 90.0 * double(k);
    }
    for (auto& p : pictureColumn) f.activityLayer->toFront(p->obj.get());
    // One point per word, matching the single point removeID gives for each picture it takes away.
    f.setTarget(double(words.size()));
    if (words.empty()) nothingToPlay("no word short enough");
}

std::shared_ptr<Read::Token> Read::makeLabel(const std::string& word) {
    auto p = std::make_shared<Token>();
    p->id = word;
    p->kind = "txt";
    auto g = display::newGroup(frame->activityLayer.get());
    auto rect = display::newRect(g.get(), 0, 0, 300, 60);
    rect->setFillColor({0.1, 0.5, 0.9, 1});
    engine::TextOptions o;
    o.text = word;
    o.font = app::globals().fawnFont;
    o.fontSize = 20;
    display::newText(g.get(), o, 0, 0);
    g->name = "readLabel";
    p->obj = g;
    // The token owns its display object, whose listener holds the handler; a strong pointer here
    // would make a cycle and keep both alive.
    std::weak_ptr<Token> weak = p;
    engine::onTouch(g, [this, weak](const engine::TouchEvent& e) {
        auto token = weak.lock();
        return token && touched(token, e);
    });
    return p;
}

std::shared_ptr<Read::Token> Read::makePicture(const std::string& word, const Value& item) {
    auto p = std::make_shared<Token>();
    p->id = word;
    p->kind = "img";
    engine::DisplayObjectRef pic = newItemImage(frame->activityLayer.get(), item, 100, 100);
    if (!pic) {
        // Without its picture the pair can still be matched.
        auto r = display::newRect(frame->activityLayer.get(), 0, 0, 100, 100);
        r->setFillColor({0.85, 0.85, 0.9, 1});
        pic = r;
    }
    pic->name = "readPicture";
    p->obj = pic;
    std::weak_ptr<Token> weak = p;
    engine::onTouch(pic, [this, weak](const engine::TouchEvent& e) {
        auto token = weak.lock();
        return token && touched(token, e);
    });
    return p;
}

void Read::onShow() {
    after(kStartDelayMs, [this] {
        if (frame) frame->startStarter();
    });
}

void Read::onHide() {
    objects.clear();
    corelib::audioManager().unloadSoundList();
}

// ---------------------------------------------------------------- dragging

bool Read::touched(const std::shared_ptr<Token>& p, const engine::TouchEvent& e) {
    // A token already matched, or one touched after onHide has emptied the list, is ignored.
    if (std::find(objects.begin(), objects.end(), p) == objects.end()) return false;
    auto& o = *p->obj;
    switch (e.phase) {
        case engine::TouchPhase::Began:
            // Nothing moves while the countdown shows: play begins at its end.
            if (!frame || !frame->canPlay) return false;
            p->dragging = true;
            p->startPos = engine::Point{o.x, o.y};
            return true;
        case engine::TouchPhase::Moved:
            // No focus is taken: a move that comes to an object it never pressed is not its own.
            if (!p->dragging || !p->startPos) return false;
            // Called before the move, so neighbours are tested against the position left by the
            // previous event.
            checkDistances(*p);
            // Adding the finger's travel to the starting position keeps the token from jumping to
            // centre itself under the finger.
            o.x = p->startPos->x + (e.x - e.xStart);
            o.y = p->startPos->y + (e.y - e.yStart);
            return true;
        default: {
            p->dragging = false;
            p->startPos.reset();
            for (auto& other : objects)
                if (other->id == p->id && other->kind != p->kind && overLap(o, *other->obj)) {
                    // Return at once: removeID erases from the list this loop is walking.
                    removeID(p->id);
                    return true;
                }
            checkDistances(*p);
            return true;
        }
    }
}

// Compares the distance between centres with half the summed sizes on each axis; edges that merely
// touch do not count. A box 300 by 60 and one 100 by 100 overlap when their centres are less than
// 200 apart across and 80 down.
bool Read::overLap(const engine::DisplayObject& a, const engine::DisplayObject& b) {
    const auto ba = a.contentBounds(), bb = b.contentBounds();
    const auto ca = centre(a), cb = centre(b);
    return std::abs(ca.x - cb.x) < ((ba.xMax - ba.xMin) + (bb.xMax - bb.xMin)) / 2 &&
           std::abs(ca.y - cb.y) < ((ba.yMax - ba.yMin) + (bb.yMax - bb.yMin)) / 2;
}

// Pushes overlapped tokens of the same kind 2 units away vertically per call, so a longer drag
// moves them further. With the dragged token at y 250, one at 290 goes to 292. A token at exactly
// the same height stays, and pushing stops within about 100 of the top or bottom.
void Read::checkDistances(const Token& dragged) {
    const double SH = display::contentHeight();
    for (auto& other : objects) {
        if (other.get() == &dragged || other->kind != dragged.kind) continue;
        if (!overLap(*dragged.obj, *other->obj)) continue;
        auto& o = *other->obj;
        if (o.y > dragged.obj->y && o.y < SH - 100)
            o.y += 2;
        else if (o.y < dragged.obj->y && o.y > 100)
            o.y -= 2;
    }
}

// Takes out every token of the word, duplicates included, so repeated words leave together and
// each of their pictures still scores.
void Read::removeID(const std::string& id) {
    std::vector<std::shared_ptr<Token>> gone;
    for (auto& p : objects)
        if (p->id == id) gone.push_back(p);
    std::erase_if(objects, [&](const auto& p) { return p->id == id; });
    for (auto& p : gone) {
        p->obj->removeSelf();
        if (p->kind == "img" && frame) frame->addScore(1);
    }
    // One match, one success sound, however many copies of the word leave.
    if (!gone.empty()) corelib::commonUI::winSound();
    if (objects.empty()) won();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.read", scenes::Read);
