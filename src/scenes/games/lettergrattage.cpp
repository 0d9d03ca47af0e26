/*
 * Runs a game in which the letters of a drawn word are scratched in one after another. Creation
 * picks the word, loads the strokes and lays out the strip, the guide and the paint layer. Showing
 * the scene starts a chain of callbacks that carries letter copies into the word, plays the voices
 * and then attaches the touch handler. From there touchesLine admits a touch, newBrushStroke
 * paints and marks dots, and endStroke moves on to the next line or, after the last, to the next
 * letter. The dot and paint managers hold shared state outside the scene, so dots and fill must be
 * set again whenever the line or the letter changes.
 */
#include "scenes/games/lettergrattage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/game/dotManager.h"
#include "app/game/paintManager.h"
#include "app/game/starUiEffect.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "scenes/canvas/brushStroke.h"

namespace scenes {

using engine::BaseDir;
using engine::Point;
using engine::Value;
namespace display = engine::display;
namespace dots = app::dotManager;
namespace paint = app::paintManager;
namespace tools = app::gameTools;

namespace {

const engine::Logger llog("LETTERGRATTAGE");

const engine::Color kOrange{1, 140.0 / 255, 0, 1};
const engine::Color kGreen{0, 0.5, 0, 1};
constexpr double kBrush = LetterGrattage::lineWidth / 2;

// The same result picks the word's text in chooseWord and the voice folder in introVoices, so the
// word shown and the sentences heard agree.
std::string activityLanguage() {
    auto& t = app::translations();
    return t.getSecondaryLanguage(t.getLanguage("en"));
}

// Works byte by byte. The cast is needed because std::tolower is undefined for negative values,
// which a plain char can hold for bytes above 127.
std::string lowerText(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// splitWord entries are strings, since one letter may take several bytes, so the test compares
// whole strings.
bool isGapText(const std::string& l) { return l == " " || l == "_"; }

// Content units per local unit of obj's children.
double contentScale(const engine::DisplayObject& obj) {
    // Maps a unit step along x to content space and measures it, so position and rotation drop
    // out. If (0,0) lands on (100,50) and (1,0) on (100.5,50), the result is 0.5.
    const Point a = obj.localToContent(0, 0), b = obj.localToContent(1, 0);
    return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

// ---------------------------------------------------------------- strokes

LetterGrattage::Lines LetterGrattage::splitLines(const Lines& lines) {
    // A segment from (0,0) to (25,0) gains points at 10 and 20, then its own end at 25. The strict
    // comparison keeps a 20-long segment from getting its end twice, and a segment of length 0
    // skips the loop, so nothing is divided by zero.
    Lines out;
    for (const auto& line : lines) {
        app::letterStrokes::Line dense;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) {
                const Point a = line[i - 1], b = line[i];
                const double d = std::hypot(b.x - a.x, b.y - a.y);
                // Points every `step` along the segment while more than `step` is left.
                for (int k = 1; step * k < d; ++k)
                    dense.push_back(
                        {a.x + (b.x - a.x) * step * k / d, a.y + (b.y - a.y) * step * k / d});
            }
            // The file's own points are kept, so corners stay exact. An empty line stays an empty
            // line, which keeps the line numbers that activeLine counts in step with the strokes.
            dense.push_back(line[i]);
        }
        out.push_back(std::move(dense));
    }
    return out;
}

LetterGrattage::Lines LetterGrattage::deepcopyRepos(const Lines& lines) {
    // Works on a copy, so the caller's lines stay as they were. A point at (256,256) becomes (0,0)
    // and one at (300,200) becomes (44,-56).
    Lines out = lines;
    for (auto& line : out)
        for (auto& p : line) {
            p.x -= kShift;
            p.y -= kShift;
        }
    return out;
}

void LetterGrattage::loadData() { useStrokes(app::letterStrokes::readResources()); }

void LetterGrattage::useStrokes(const app::letterStrokes::Strokes& strokes) {
    letterData.clear();
    for (const auto& [letter, lines] : strokes.letters())
        letterData[letter] = deepcopyRepos(splitLines(lines));
}

const LetterGrattage::Lines* LetterGrattage::currentLines() const {
    // The pointer refers into letterData and holds until that map is cleared or refilled. Callers
    // must expect null for a letter without strokes.
    auto it = letterData.find(currentLetter);
    return it == letterData.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- creation

void LetterGrattage::chooseWord() {
    const auto items = entryItems();
    // An empty list must stop here, because the draw below needs at least one item in the pool.
    if (items.empty()) throw std::runtime_error("the entry has no items to write");
    const std::string lang = activityLanguage();
    const Value loc = contentData.get("loc").get(lang);
    // Words too long are dropped and drawn again; the one left last is played
    // whatever its length, so the draws are bounded by the number of items.
    std::vector<size_t> pool(items.size());
    // The pool holds indices into items, so dropping a word erases one number and leaves the items
    // themselves in place.
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = i;
    for (;;) {
        // The draw counts from 1, so 1 is taken off to get a position in the pool.
        const size_t at = size_t(tools::draw((long long)pool.size()) - 1);
        item = items[pool[at]];
        // A text given by the entry itself in this language wins over the translation table, which
        // is looked up by the item's id.
        word = loc.isString() ? loc.asString()
                              : app::translations().getText(lang, item.get("id").asString());
        // A text the table lacks comes back as "&key": the key is the word.
        if (!word.empty() && word[0] == '&') word.erase(0, 1);
        split = tools::splitWord(word);
        // The length counts entries, gaps included. With a limit of 6, words of 9, 8 and 4 entries
        // can cost two redraws at most before the last one is accepted.
        if (split.size() <= kLongestWord || pool.size() == 1) break;
        pool.erase(pool.begin() + long(at));
    }
    if (split.size() > kLongestWord)
        llog("every word is longer than " + std::to_string(kLongestWord) + ": \"" + word +
             "\" is played");
    // The kit's one rule: a space, an underscore or a letter without a picture is a gap.
    pictureOf.assign(split.size(), -1);
    // Numbers the letters without counting gaps: a letter, a space and a letter give 0, -1, 1.
    // These numbers index wordGroup->letters, so this rule must skip the same entries as the
    // drawing of the word does.
    int n = 0;
    for (size_t k = 0; k < split.size(); ++k)
        if (!isGapText(split[k]) &&
            engine::files::exists(tools::letterImagePath(split[k]), BaseDir::Resources))
            pictureOf[k] = n++;
    auto first = std::find_if(pictureOf.begin(), pictureOf.end(), [](int i) { return i >= 0; });
    // Past this check at least one entry has a picture, so currentEntry() names a real letter.
    if (first == pictureOf.end())
        throw std::runtime_error("the word \"" + word + "\" has no letter to write");
    // Gaps ahead of the first letter count as passed already. With pictureOf at -1, 0 this is 1,
    // and currentEntry() gives 1 + 1 - 1 = 1, the letter's index.
    spacecount = int(first - pictureOf.begin());
    currentLetterId = 1;
    currentLetter = tools::lowerAZ(split[currentEntry()]);
}

void LetterGrattage::onCreate() {
    tutorial = "scratch";
    useLayout("games|lettergrattage");
    contentData.set("showscore", false);
    // The order matters from here: the strip draws the chosen word, and buildStrip works out
    // guideX and guideY, which the guide and its container use afterwards.
    chooseWord();
    preloadSound(itemAudio(), itemFileBase(item, itemAudio()).value_or(BaseDir::Resources));
    loadData();

    auto& f = buildFrame();
    buildStrip();

    // guideContainer does not exist yet, so newGuide leaves the stacking alone. The container is
    // created afterwards and so lies above the guide.
    guide = newGuide(currentLetter, baseAlpha);
    // Without a letter picture the touch area and the paint layer take 512 by 512, and the scene
    // goes on.
    const double gw = guide ? guide->width() : 512, gh = guide ? guide->height() : 512;
    guideContainer = display::newContainer(f.activityLayer.get(), gw, gh);
    guideContainer->name = "letterGuideContainer";
    guideContainer->x = guideX;
    guideContainer->y = guideY;
    touchRect = display::newRect(guideContainer.get(), 0, 0, gw, gh);
    touchRect->name = "letterTouch";
    touchRect->setFillColor({1, 1, 1, 1});
    touchRect->alpha = 0.01;
    // Added after the touch rectangle, so the strokes are drawn over it.
    paintLayer = display::newContainer(guideContainer.get(), gw, gh);
    // The fill is the letter's own picture at the guide's size. nextLetter sets it again, or the
    // next letter would be painted with this one's picture.
    paint::setFill(paint::ImagePaint{tools::letterImagePath(currentLetter), BaseDir::Resources}, gw,
                   gh);
    paint::setScale(1);
    dots::cleanUp(false);
    // The dots live in the guide container's coordinates, the same frame in which touches are
    // converted and tested.
    dots::setLayer(guideContainer);
    dots::setDebugMode(false);
}

std::string LetterGrattage::itemAudio() const { return item.get("audio").asString(); }

void LetterGrattage::buildStrip() {
    const double W = display::contentWidth(), H = display::contentHeight();
    // The strip is laid out around its own origin first, card to the left and word to the right,
    // and moved to its screen place at the end, once its bounds are known.
    strip = display::newGroup(frame->activityLayer.get());
    strip->name = "wordStrip";

    // The picture, on the square card or on the series card.
    const std::string img = item.get("img").asString();
    std::shared_ptr<engine::Image> pic;
    // Created without a parent, because the card has to enter the strip first to lie behind the
    // picture.
    if (auto base = itemFileBase(item, img)) pic = display::newImage(nullptr, img, *base);
    if (!pic) llog("no picture \"" + img + "\" for the word");
    const double pw = pic ? pic->width() : 100, ph = pic ? pic->height() : 100;
    double cw = 0;
    if (contentData.get("itemSquare").truthy()) {
        auto sq = display::newImage(strip.get(), "Assets/common/write_word_square.png",
                                    BaseDir::Resources);
        if (sq) {
            cw = sq->width();
            // The smaller ratio keeps the picture within 90% of the card both ways. A 400 by 300
            // picture on a 200 by 200 card gets min(0.45, 0.6) = 0.45.
            if (pic) pic->xScale = pic->yScale = std::min(0.9 * cw / pw, 0.9 * sq->height() / ph);
            card = sq;
        }
    } else {
        if (pic) pic->xScale = pic->yScale = 0.8;
        // The card is 10% larger than the picture at its scale of 0.8: a 400 by 300 picture gets a
        // card of 352 by 264.
        card = newSeriesPicture(strip.get(), "card_front.png", 1.1 * 0.8 * pw, 1.1 * 0.8 * ph);
        if (card) cw = card->width();
    }
    if (!card) cw = pic ? pw * pic->xScale : 0;
    // Puts the right edge at 5 whatever the width: with cw at 200 the centre is at -95 and the
    // card spans -195 to 5.
    if (card) card->x = 5 - cw / 2;
    if (pic) {
        strip->insert(pic);
        pic->x = 5 - cw / 2;
        pic->name = "wordPicture";
        picture = pic;
    }

    // The word, to the right of the card, and its banner behind everything.
    wordGroup = tools::drawWholeWord(word);
    wordGroup->name = "word";
    strip->insert(wordGroup);
    wordGroup->setColor(kOrange.r, kOrange.g, kOrange.b);
    wordGroup->hide();
    const double ww = wordGroup->width(), wh = wordGroup->height();
    // Fits the word into a height of 100 and a width of 0.8 W - 100. For W = 1024, a word of 1000
    // by 200 gets min(0.5, 0.7192) = 0.5. A word without size keeps scale 1, which avoids a
    // division by zero.
    const double s = ww > 0 && wh > 0 ? std::min(100 / wh, (0.8 * W - 100) / ww) : 1;
    wordGroup->xScale = wordGroup->yScale = s;
    // Half the scaled width, so the word's left edge is at 0 of the strip.
    wordGroup->x = ww * s / 2;
    wordGroup->y = 0;
    // Copies of letters join the group on their way into the word.
    wordGroup->pinAnchor();
    if (contentData.get("wordBanner").truthy()) {
        auto b = display::newImage(nullptr, "Assets/common/write_banner.png", BaseDir::Resources);
        if (b) {
            // Index 0 is the back of the strip, so the banner goes under the card, picture and
            // word that are already in it.
            strip->insert(0, b);
            b->x = b->width() / 2;
            banner = b;
        }
    }

    // The strip: its left edge 10 from the screen's, 5 from the top or the bottom.
    const auto bounds = strip->contentBounds();
    const double stripH = bounds.yMax - bounds.yMin;
    strip->x = 10 - bounds.xMin;
    const bool top = contentData.get("topWord").truthy();
    strip->y = top ? stripH / 2 + 5 : H - stripH / 2 - 5;
    // Centres the guide in the height the strip leaves free. With H = 768 and a strip 150 high at
    // the bottom, offset is 80 and guideY is 304, the middle of the 608 units above the strip and
    // its margins.
    const double offset = stripH / 2 + 5;
    guideX = W / 2;
    guideY = top ? H / 2 + offset : H / 2 - offset;
}

std::shared_ptr<engine::Image> LetterGrattage::newGuide(const std::string& letter, double alpha) {
    auto g = display::newImage(frame->activityLayer.get(), tools::letterImagePath(letter),
                               BaseDir::Resources);
    if (!g) {
        llog("no letter picture for \"" + letter + "\"");
        return nullptr;
    }
    g->name = "letterGuide";
    g->x = guideX;
    g->y = guideY;
    g->alpha = alpha;
    // A new guide enters the layer on top, so the container is raised again to keep the touch
    // rectangle and the paint above it.
    if (guideContainer) frame->activityLayer->toFront(guideContainer.get());
    return g;
}

// ---------------------------------------------------------------- intro

void LetterGrattage::onShow() {
    hasWon = false;
    transitioninProgress = false;
    frame->showRoundedRect(false);
    // The guide stays hidden while the intro copies pass over its place; beginPlay brings it up.
    if (guide) guide->alpha = 0;
    frame->startStarter([this] { introLetter(0); });
}

// Handles one letter and calls itself from the last callback with the next entry, so letters
// follow one another. Gaps are skipped at once, while a letter takes 500 ms of waiting, 1000 ms of
// fading in and 500 ms of travel.
void LetterGrattage::introLetter(size_t from) {
    size_t k = from;
    while (k < split.size() && pictureOf[k] < 0) ++k;
    if (k >= split.size()) {
        introVoices();
        return;
    }
    after(500, [this, k] {
        auto copy = display::newImage(frame->activityLayer.get(), tools::letterImagePath(split[k]),
                                      BaseDir::Resources);
        // A copy that fails to load still has to pass control on, or the intro would stop here and
        // play would not begin.
        if (!copy) {
            introLetter(k + 1);
            return;
        }
        copy->name = "introLetter";
        copy->x = guideX;
        copy->y = guideY;
        copy->setFillColor(kOrange);
        copy->alpha = 0.5;
        wordGroup->letters[size_t(pictureOf[k])].sayLetter();
        tween(copy, engine::tweenOver({{"alpha", 1}}, 1000, [this, copy, k] {
                  joinWord(copy, k, [this, k] { introLetter(k + 1); });
              }));
    });
}

void LetterGrattage::introVoices() {
    const std::string lang = lowerText(activityLanguage());
    const std::string v1 = "Assets/audio/" + lang + "/writing_you_are_going_to_write.mp3";
    const std::string v2 = "Assets/audio/" + lang + "/writing_you_are_going_to_write_2.mp3";
    preloadSound(itemAudio(), itemFileBase(item, itemAudio()).value_or(BaseDir::Resources));
    preloadSound(v1);
    preloadSound(v2);
    // Plays the first sentence, the word and the second sentence in turn. beginPlay hangs on the
    // last callback, so touches are not handled before then. The word's sound stays loaded because
    // nextLetter plays it again at the end.
    play(v1, [this, v1, v2] {
        play(itemAudio(), [this, v2] { play(v2, [this] { beginPlay(); }); });
        corelib::audioManager().unloadSound(v1);
    });
}

void LetterGrattage::joinWord(const std::shared_ptr<engine::Image>& obj, size_t entry,
                              std::function<void()> done) {
    const int at = pictureOf[entry];
    // The callback runs even when there is nowhere to go, because the intro and the change of
    // letter both wait for it.
    if (at < 0 || !obj || !obj->parent()) {
        if (done) done();
        return;
    }
    auto& target = *wordGroup->letters[size_t(at)].picture;
    // Place and scale are read before the insert, since changing the parent changes what the
    // object's coordinates mean.
    const Point p = obj->localToContent(0, 0);
    // Keeps the size on screen: an object at scale 1 in a parent of scale 1 gets 2 in a word group
    // shown at 0.5.
    const double scale = obj->xScale * contentScale(*obj->parent()) / contentScale(*wordGroup);
    wordGroup->insert(obj);
    const Point local = wordGroup->contentToLocal(p.x, p.y);
    obj->x = local.x;
    obj->y = local.y;
    obj->xScale = obj->yScale = scale;
    tween(obj, engine::tweenOver({{"x", target.x},
                                  {"y", target.y},
                                  {"xScale", target.xScale},
                                  {"yScale", target.yScale}},
                                 500, std::move(done)));
}

void LetterGrattage::beginPlay() {
    // Guards against attaching a second drag handler.
    if (playing) return;
    playing = true;
    if (guide) guide->alpha = 0.3;
    // The three phases share one handler, which tells them apart by e.phase. accept runs
    // touchesLine first, and that sets the snapped flag the handler depends on.
    touch_ =
        drag(touchRect, {.began = [this](const engine::TouchEvent& e) { newBrushStroke(e); },
                         .moved = [this](const engine::TouchEvent& e) { newBrushStroke(e); },
                         .ended = [this](const engine::TouchEvent& e) { newBrushStroke(e); },
                         .accept = [this](const engine::TouchEvent& e) { return touchesLine(e); }});
    activeLine = 1;
    setupCurrentDotSet();
}

// ---------------------------------------------------------------- lines

void LetterGrattage::setupCurrentDotSet() {
    dots::cleanUp(false);
    const Lines* lines = currentLines();
    // An empty line has no dot to begin on: it is passed over.
    while (lines && activeLine <= int(lines->size()) && (*lines)[size_t(activeLine - 1)].empty())
        ++activeLine;
    // activeLine counts from 1, so it is past the end once it exceeds the size. No line is left to
    // show then, and the arrows go.
    if (!lines || activeLine > int(lines->size())) {
        clearMarkers();
        return;
    }
    dots::setDots((*lines)[size_t(activeLine - 1)]);
    showMarkers();
}

void LetterGrattage::clearMarkers() {
    for (auto& m : markers)
        if (m) m->removeSelf();
    markers.clear();
    // The timer must stop with the arrows, or it would keep sending new ones along the old line.
    if (markerTimer_) markerTimer_->cancel();
    markerTimer_.reset();
}

void LetterGrattage::showMarkers() {
    if (!guideContainer) return;
    frame->activityLayer->toFront(guideContainer.get());
    clearMarkers();
    if (hasWon) return;
    // The positions are copied out of the dots and shared by the arrows of this run, so an arrow
    // on its way does not depend on dots that are replaced meanwhile.
    auto path = std::make_shared<std::vector<Point>>();
    for (auto* d : dots::getCurrentDotSequence(true)) path->push_back({d->x, d->y});
    auto spawn = [this, path] {
        auto m =
            display::newImage(guideContainer.get(), "Assets/letters/arrow.png", BaseDir::Resources);
        if (!m) return;
        m->name = "letterMarker";
        m->xScale = m->yScale = 0.5;
        markers.push_back(m);
        positionMarker(m, path, 0);
    };
    // The first arrow starts at once instead of waiting for the timer.
    spawn();
    markerTimer_ = every(kMarkerEveryMs, [spawn](int) { spawn(); });
}

void LetterGrattage::positionMarker(const std::shared_ptr<engine::Image>& m,
                                    std::shared_ptr<std::vector<Point>> path, size_t i) {
    if (!m->parent()) return;  // removed meanwhile
    // At the last point the arrow fades and leaves the list, which would otherwise grow by one for
    // every arrow sent. The weak pointer lets an arrow removed earlier go, and the callback then
    // does nothing.
    if (i + 1 >= path->size()) {
        std::weak_ptr<engine::Image> weak = m;
        tween(m, engine::tweenOver({{"alpha", 0}}, 400, [this, weak] {
                  auto mk = weak.lock();
                  if (!mk) return;
                  mk->removeSelf();
                  std::erase(markers, mk);
              }));
        return;
    }
    const Point a = (*path)[i], b = (*path)[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    m->x = a.x;
    m->y = a.y;
    guideContainer->toFront(m.get());
    // Arrows pale along the way: at point 30 the alpha is 0.7.
    m->alpha = 1 - 0.01 * double(i);
    // Rounding can push dx / len just past 1, where acos gives NaN, hence the clamp. acos covers 0
    // to 180 degrees and the sign of dy picks the side: a step of (0,-10) gives 90, then -90.
    double deg = len > 0 ? std::acos(std::clamp(dx / len, -1.0, 1.0)) * 180 / M_PI : 0;
    if (dy < 0) deg = -deg;
    m->rotation = std::floor(deg * 10) / 10;
    // The time grows with the length, so the speed is even: 10 units take 50 ms. The next segment
    // starts from the callback.
    tween(m, engine::tweenOver({{"x", b.x}, {"y", b.y}}, kMarkerMsPerUnit * len,
                               [this, m, path, i] { positionMarker(m, path, i + 1); }));
}

// ---------------------------------------------------------------- scratching

// A touch lands: it draws only when its disc covers the line's next dot.
bool LetterGrattage::touchesLine(const engine::TouchEvent& e) {
    // Reset before any test, so a refused touch also leaves snapped false and newBrushStroke
    // ignores what follows of it.
    snapped = false;
    fulldist = 0;
    linePoints.clear();
    if (!playing || !guideContainer || transitioninProgress || hasWon) return false;
    const Point p = guideContainer->contentToLocal(e.x, e.y);
    snapped = dots::checkDotsCircle(p.x, p.y, kBrush, false).found;
    return snapped;
}

bool LetterGrattage::newBrushStroke(const engine::TouchEvent& e) {
    if (!playing || !guideContainer) return false;
    const Point p = guideContainer->contentToLocal(e.x, e.y);
    switch (e.phase) {
        case engine::TouchPhase::Began: {
            if (!snapped) return false;
            // One group per touch, kept in strokeGroups so that clearStrokes can remove them
            // together.
            auto group = display::newGroup(paintLayer.get());
            strokeGroups.push_back(group);
            canvas::paintDab(*group, p, kBrush);
            // Gives the list its first point; the moves that follow read linePoints.back() and
            // need it not to be empty.
            linePoints.assign(1, p);
            return true;
        }
        case engine::TouchPhase::Moved: {
            // When a line is complete but others remain, endStroke returns false and the same
            // touch goes on drawing, now against the next line's dots.
            if (!snapped || endStroke(e)) return false;
            const Point last = linePoints.back();
            if (p.x == last.x && p.y == last.y) return true;
            linePoints.push_back(p);
            // A fast finger can jump over dots between two events, so the band from the last point
            // to this one is tested as well as the disc at its end.
            const auto seg = paint::getRect(last, p, kBrush);
            const bool disc = dots::checkDotsCircle(p.x, p.y, kBrush, false).found;
            const bool band = dots::checkDotsRect(seg.quad, false).found;
            // Adds up travel without a dot, and a hit clears it, this move included. Two moves of
            // 6 without a hit make 12, over the limit of 10, and the stroke ends before that last
            // piece is painted.
            fulldist += std::hypot(p.x - last.x, p.y - last.y);
            if (disc || band) fulldist = 0;
            if (fulldist > step) {
                // Off the line: this stroke draws no more.
                snapped = false;
                showMarkers();
                return true;
            }
            if (!strokeGroups.empty()) {
                canvas::paintDab(*strokeGroups.back(), p, kBrush);
                canvas::paintBand(*strokeGroups.back(), last, p, kBrush);
            }
            return true;
        }
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled: {
            // Lifting the finger also checks for a covered line, so one completed by the last move
            // counts without another touch.
            if (!snapped || endStroke(e)) return false;
            snapped = false;
            showMarkers();
            return true;
        }
    }
    return false;
}

// A later event of a drawing touch, first of all: a covered line gives way to
// the next, and the last one finishes the letter (true: the event ends here).
bool LetterGrattage::endStroke(const engine::TouchEvent&) {
    if (!dots::checkAllDotsDone(0).done) return false;
    ++activeLine;
    const Lines* lines = currentLines();
    while (lines && activeLine <= int(lines->size()) && (*lines)[size_t(activeLine - 1)].empty())
        ++activeLine;
    if (lines && activeLine <= int(lines->size())) {
        setupCurrentDotSet();
        return false;
    }
    // Ends the touch's drawing before the letter changes, since the strokes and linePoints it was
    // using are about to be cleared.
    snapped = false;
    dots::cleanUp(false);
    prepareNextLetter();
    return true;
}

// ---------------------------------------------------------------- letters

void LetterGrattage::clearStrokes() {
    for (auto& g : strokeGroups)
        if (g) g->removeSelf();
    strokeGroups.clear();
    linePoints.clear();
    if (paintLayer) {
        // The size is read before the old layer goes; nextLetter later takes the paint fill's size
        // from the new one.
        const double w = paintLayer->width(), h = paintLayer->height();
        paintLayer->removeSelf();
        paintLayer = display::newContainer(guideContainer.get(), w, h);
    }
}

void LetterGrattage::prepareNextLetter() {
    // transitioninProgress stays set until nextLetter, and touchesLine refuses touches meanwhile,
    // so a letter cannot be finished twice.
    if (transitioninProgress || hasWon) return;
    clearMarkers();
    clearStrokes();
    transitioninProgress = true;
    if (auto star = app::starUiEffect::create(guideX, guideY, 1.5, false)) {
        frame->activityLayer->insert(star);
        playBurst(star);
    }
    corelib::commonUI::voiceLetter(currentLetter);
    auto g = guide;
    if (!g) {
        nextLetter();
        return;
    }
    g->setFillColor(kGreen);
    const size_t entry = currentEntry();
    // The guide itself becomes the finished letter: after 1000 ms it moves into the word group and
    // stays there, which is why it is not removed here.
    tween(g, engine::tweenOver({{"alpha", 1}}, 1000,
                               [this, g, entry] { joinWord(g, entry, [this] { nextLetter(); }); }));
}

void LetterGrattage::nextLetter() {
    transitioninProgress = false;
    if (hasWon) return;
    size_t k = currentEntry() + 1;
    while (k < split.size() && pictureOf[k] < 0) ++k;
    if (k >= split.size()) {
        play(itemAudio(), [this] { finished(); });
        return;
    }
    // Must come before the increment below, because currentEntry() reads both counters. With
    // pictureOf at 0, -1, 1 and the first letter done, k is 2, spacecount becomes 1 and
    // currentLetterId 2, so currentEntry() gives 2.
    spacecount += int(k - currentEntry() - 1);
    ++currentLetterId;
    currentLetter = tools::lowerAZ(split[k]);
    activeLine = 1;
    guide = newGuide(currentLetter, baseAlpha);
    const double gw = paintLayer ? paintLayer->width() : 512;
    const double gh = paintLayer ? paintLayer->height() : 512;
    paint::setFill(paint::ImagePaint{tools::letterImagePath(currentLetter), BaseDir::Resources}, gw,
                   gh);
    // Comes last, since it reads currentLetter and activeLine and raises the container over the
    // new guide.
    setupCurrentDotSet();
}

void LetterGrattage::finished() {
    if (hasWon) return;
    // Set before won(), so a second call returns and showMarkers starts no more arrows.
    hasWon = true;
    clearMarkers();
    won();
}

// ---------------------------------------------------------------- leaving

void LetterGrattage::onHide() {
    // Cleared first, so a touch event still arriving is dropped at the top of newBrushStroke.
    playing = false;
    snapped = false;
    if (touch_) touch_->stop();
    clearMarkers();
    for (auto& o : {engine::DisplayObjectRef(wordGroup), picture, card, banner})
        if (o) o->removeSelf();
    unloadSounds();
    dots::cleanUp();  // the dots' layer goes with the scene
}

void LetterGrattage::onDestroy() {
    clearMarkers();
    strokeGroups.clear();
    wordGroup.reset();
    guide.reset();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.lettergrattage", scenes::LetterGrattage);
