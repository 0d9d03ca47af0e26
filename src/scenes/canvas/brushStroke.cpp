/*
 * Lets a finger paint over a picture and finds out when enough of it is covered. Each touch makes
 * a group of image-filled discs and bands in the paint layer, and the same shapes are given to the
 * dot manager, which tracks the dots they cover. Lifting the finger tests for the win; if it is
 * not reached and many segments have piled up, the base and paint layers are merged into one
 * picture to keep the drawing light. The functions at the end read a content record's dots file
 * into the list of points to cover.
 */
#include "scenes/canvas/brushStroke.h"

#include "app/core/contentServices.h"
#include "app/game/activityEnd.h"
#include "app/game/contentNumbers.h"
#include "app/game/dotManager.h"
#include "app/game/paintManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace scenes::canvas {

using engine::Point;
namespace display = engine::display;

namespace {

const engine::Logger llog("CANVAS");

// A tag of its own for each object, so that the destructor cancels this object's fades and leaves
// those of others running.
std::string nextTag() {
    static int n = 0;
    return "brushStroke:" + std::to_string(++n);
}

}  // namespace

std::string BrushStroke::tempFileName(int n) {
    return "paintImageTemp" + std::to_string(n) + ".png";
}

BrushStroke::BrushStroke(Layers l, Settings s)
    : settings(std::move(s)), layers(std::move(l)), tweenTag_(nextTag()) {
    // Strokes only ever gain shapes on top: the renderer keeps what they drew and
    // draws only the newest shapes, not every shape under the finger again.
    if (layers.paintLayer) layers.paintLayer->keepsPixels = true;
}

// The flag falls first, so a callback that fires during the teardown already sees the object as
// gone.
BrushStroke::~BrushStroke() {
    *alive_ = false;
    stopListening();
    // A merge still waiting has switched the activity indicator on and would have switched it off
    // itself; once it is cancelled, that falls to the destructor.
    if (flattenTimer_ && flattenTimer_->state() == engine::TimerState::Running) {
        flattenTimer_->cancel();
        engine::native::setActivityIndicator(false);
    }
    engine::runtime().tweens().cancelTag(tweenTag_);
}

void BrushStroke::listen() {
    // A repeated call keeps the first listener, so one touch never draws twice.
    if (listener_ || !layers.groupingLayer) return;
    std::weak_ptr<bool> alive = alive_;
    listener_ = engine::onTouch(layers.groupingLayer, [this, alive](const engine::TouchEvent& e) {
        auto a = alive.lock();
        return a && *a && newBrushStroke(e);
    });
}

void BrushStroke::stopListening() {
    if (!listener_) return;
    engine::runtime().input().removeListener(listener_);
    listener_ = 0;
}

std::shared_ptr<engine::Circle> paintDab(engine::Group& group, Point p, double r) {
    auto c = display::newCircle(&group, p.x, p.y, r);
    app::paintManager::imageFill(*c);
    return c;
}

std::shared_ptr<engine::Polygon> paintBand(engine::Group& group, Point from, Point to, double w) {
    auto seg = app::paintManager::getRect(from, to, w);
    std::vector<Point> corners;
    // The quad holds x and y in turn, in the group's coordinates, while the polygon wants its
    // corners relative to its centre: with the centre at (20, 20), a corner at (10, 24) becomes
    // (-10, 4).
    for (int i = 0; i < 4; ++i)
        corners.push_back({seg.quad[2 * i] - seg.centre.x, seg.quad[2 * i + 1] - seg.centre.y});
    // The quad is symmetric about the segment's midpoint: its box is centred there.
    auto poly = display::newPolygon(&group, seg.centre.x, seg.centre.y, std::move(corners));
    app::paintManager::imageFill(*poly);
    return poly;
}

// The disc drawn and the disc tested share one radius, so a dot counts as covered just where paint
// lands: a line width of 12 gives 6 for both.
void BrushStroke::dab(engine::Group& group, Point p) {
    const double r = settings.lineWidth / 2;
    paintDab(group, p, r);
    app::dotManager::checkDotsCircle(p.x, p.y, r, settings.randomAccess);
}

// Joins two touch points with a band and rounds its far end with a disc. The near end already has
// one, from the first touch or from the segment before. strokeCounter therefore counts segments,
// not touches.
void BrushStroke::segment(engine::Group& group, Point from, Point to) {
    ++strokeCounter;
    const double w = settings.lineWidth / 2;
    app::dotManager::checkDotsRect(app::paintManager::getRect(from, to, w).quad,
                                   settings.randomAccess);
    paintBand(group, from, to, w);
    dab(group, to);
}

bool BrushStroke::newBrushStroke(const engine::TouchEvent& e) {
    switch (e.phase) {
        case engine::TouchPhase::Began: {
            if (ended) return false;  // nothing is drawn once the win has started
            // Moves and releases count only after a start accepted here; one refused because the
            // win has begun leaves the flag down.
            validTouchActive = true;
            auto group = display::newGroup(layers.paintLayer.get());
            brushStrokesTable.push_back(group);
            // Ties this touch to the layer until it is lifted, so the stroke goes on when the
            // finger leaves the layer.
            engine::setFocus(layers.groupingLayer, e.id);
            const Point p = settings.convert(e.x, e.y);
            dab(*group, p);
            layers.paintLayer->toFront(group.get());
            // Starts the line anew with one point, which also makes sure that back() below has
            // something to return.
            linePoints.assign(1, p);
            fadeButtons(0);
            return true;
        }
        case engine::TouchPhase::Moved: {
            // The table can be empty in the middle of a touch, because a merge clears it; the rest
            // of that touch then draws nothing.
            if (!validTouchActive || brushStrokesTable.empty()) return false;
            const Point p = settings.convert(e.x, e.y);
            const Point last = linePoints.back();
            // A move to the same spot would give a segment without length, and would count towards
            // the merge.
            if (p.x != last.x || p.y != last.y) {
                linePoints.push_back(p);
                auto& group = brushStrokesTable.back();
                segment(*group, last, p);
                layers.paintLayer->toFront(group.get());
            }
            return true;
        }
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled: {
            if (!validTouchActive) return false;
            engine::setFocus(nullptr, e.id);
            validTouchActive = false;
            fadeButtons(1);
            endStroke();
            return true;
        }
    }
    return false;
}

// Tests for the win before anything else: on a win neither onStrokeEnd nor a merge follows. A
// merge already waiting is not scheduled again.
void BrushStroke::endStroke() {
    if (ended) return;
    if (settings.winTest && app::dotManager::checkAllDotsDone().done) {
        win();
        return;
    }
    if (settings.onStrokeEnd) settings.onStrokeEnd();
    if (strokeCounter > maxStrokesTillFlatten &&
        !(flattenTimer_ && flattenTimer_->state() == engine::TimerState::Running)) {
        // The indicator is drawn before the merge, which runs on the next frame.
        engine::native::setActivityIndicator(true);
        std::weak_ptr<bool> alive = alive_;
        flattenTimer_ = engine::performWithDelay(5, [this, alive] {
            auto a = alive.lock();
            if (a && *a) flattenBG();
        });
    }
}

void BrushStroke::fadeButtons(double alpha) {
    for (const auto& b : settings.fadedButtons) {
        if (!b) continue;
        // A quick tap starts the fade back in while the fade out still runs; without this the two
        // would pull alpha in opposite directions.
        engine::runtime().tweens().cancel(b.get());
        engine::TweenParams p;
        p.props = {{"alpha", alpha}};
        p.time = 500;
        p.tag = tweenTag_;
        engine::tweenTo(b, p);
    }
}

// Moves base and paint into a temporary group, captures it and puts the resulting picture into the
// base in place of the strokes. The strokes are removed only once that picture has been loaded.
void BrushStroke::flattenBG() {
    auto& base = layers.baseLayer;
    auto& paint = layers.paintLayer;
    auto& grouping = layers.groupingLayer;
    ++tempFileCount;
    const std::string file = tempFileName(tempFileCount);
    // Both layers clip to the drawing area, so the capture covers exactly it.
    auto temp = display::newGroup(grouping.get());
    temp->insert(base);
    temp->insert(paint);
    const bool saved = display::capture(*temp, file, engine::BaseDir::Temporary);
    std::shared_ptr<engine::Image> merged;
    if (saved)
        merged = display::newImageRect(nullptr, file, engine::BaseDir::Temporary,
                                       settings.flatWidth, settings.flatHeight);
    // Both layers must be back in the grouping layer before temp is removed, or they would go with
    // it. Base returns to index 0 and paint to 1, so new strokes stay on top.
    grouping->insert(0, base);
    grouping->insert(1, paint);
    temp->removeSelf();
    if (!merged) {
        // Keep the strokes as they are: nothing drawn is lost.
        llog("could not merge the drawing into " + file + "; the strokes stay");
        // Gives the number back, so the next attempt uses the same file name and the last good
        // picture keeps its place in the count.
        --tempFileCount;
    } else {
        // The base may hold the picture of an earlier merge; the new capture already contains it.
        base->removeAll();
        base->insert(merged);
        merged->x = merged->y = 0;
        for (auto& g : brushStrokesTable)
            if (g) g->removeSelf();
        brushStrokesTable.clear();
        // The former file goes only after its picture has been replaced: the third merge deletes
        // paintImageTemp2.png.
        if (tempFileCount > 1)
            engine::files::remove(tempFileName(tempFileCount - 1), engine::BaseDir::Temporary);
        strokeCounter = 0;
    }
    engine::native::setActivityIndicator(false);
}

void BrushStroke::win() {
    // Raised at once, because the celebration starts later and touches in between must not draw or
    // win again.
    ended = true;
    app::activityEnd::WinOptions o;
    o.contentData = settings.contentData;
    o.items = engine::Value(engine::Table::make());
    o.parent = settings.celebrationParent;
    std::weak_ptr<bool> alive = alive_;
    o.beforeCelebration = [this, alive] {
        auto a = alive.lock();
        if (!a || !*a) return;
        stopListening();
        for (const auto& b : settings.winRemovedButtons)
            if (b) {
                // The release that led to the win has just started fading buttons in; a button on
                // both lists would otherwise be removed with its tween still running.
                engine::runtime().tweens().cancel(b.get());
                b->removeSelf();
            }
    };
    app::activityEnd::winRoad(std::move(o));
}

engine::BaseDir recordDir(const engine::Value& record) {
    return app::baseDirOf(record.get("dir")).value_or(engine::BaseDir::Resources);
}

// A path of "pack" and one of "pack/" both turn "dots.json" into "pack/dots.json"; without a path
// the name stays as it is.
std::string inFolder(const engine::Value& record, const std::string& name) {
    const std::string folder = record.get("path").asString();
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The fallback stands in only for a missing field. One that is present but is no string, or no
// plain path, gives nothing, so a bad entry is reported and not silently replaced.
std::optional<std::string> checkedFile(const engine::Value& record, const std::string& key,
                                       const std::string& fallback) {
    engine::Value v = record.get(key);
    if (!v.truthy()) {  // false counts as absent
        if (fallback.empty()) return std::nullopt;
        v = fallback;
    }
    if (!v.isString() || !app::safePath(v.strRef())) {
        llog(record.get("fullid").asString("the entry") + ": field \"" + key + "\" (" +
             engine::toJson(v) + ") is not a plain path in its folder; refused");
        return std::nullopt;
    }
    return v.strRef();
}

// "dotsFilePath" is used as it stands, while "dotsFile" is a name inside the record's folder,
// "dots.json" by default. The joined path is checked again, since the folder comes from the record
// too. The result is nil on failure and never an empty list.
engine::Value readDots(const engine::Value& record) {
    std::optional<std::string> file;
    if (record.get("dotsFilePath").truthy()) {
        file = checkedFile(record, "dotsFilePath");
    } else if (auto name = checkedFile(record, "dotsFile", "dots.json")) {
        file = inFolder(record, *name);
        if (!app::safePath(*file)) {
            llog("refusing the dots file " + *file + ": not a plain path");
            file.reset();
        }
    }
    if (!file) return engine::Value();
    auto text = engine::files::readFile(*file, recordDir(record));
    if (!text) {
        llog("no dots file " + *file);
        return engine::Value();
    }
    std::string error;
    engine::Value read = engine::parseJson(*text, &error);
    // A list of points, or a record holding it under "dots"; a point is {x, y}
    // or [x, y].
    engine::Value list = read;
    if (auto t = read.asTable(); t && t->keyCount() > 0 && read.get("dots").isTable())
        list = read.get("dots");
    auto t = list.asTable();
    engine::Value dots(engine::Table::make());
    size_t refused = 0;
    // Named keys mean a record and not a list; one without a table under "dots" gets this far and
    // yields no points.
    if (t && t->keyCount() == 0) {
        namespace cn = app::contentNumbers;
        for (size_t i = 1; i <= t->size(); ++i) {
            engine::Value p = list.at(i);
            const bool pair = p.isTable() && p.asTable()->keyCount() == 0 && p.size() == 2;
            engine::Value vx = pair ? p.at(1) : p.get("x"), vy = pair ? p.at(2) : p.get("y");
            const std::string where = *file + " point " + std::to_string(i);
            auto x = cn::coordinate(vx, {where, pair ? "1" : "x"});
            auto y = x ? cn::coordinate(vy, {where, pair ? "2" : "y"}) : std::nullopt;
            if (!x || !y) {
                ++refused;
                continue;
            }
            // Both ways of writing a point come out alike: [12, 40] and {x: 12, y: 40} each give a
            // record with x 12 and y 40.
            dots.push(engine::Value(engine::Table::object({{"x", *x}, {"y", *y}})));
        }
    }
    if (refused)
        llog("the dots file " + *file + ": " + std::to_string(refused) +
             " points without a usable x and y left out");
    // An empty list would leave nothing to cover: the first stroke would win.
    if (dots.size() == 0) {
        llog("the dots file " + *file + " holds no list of points" +
             (error.empty() ? std::string() : ": " + error));
        return engine::Value();
    }
    return dots;
}

}  // namespace scenes::canvas
