/*
 * Finds, by reading colours back from the screen, the points where a word's mask is see-through,
 * one word after another. Showing the scene loads the words and calls nextWord, which puts up a
 * mask, queues a grid of points and starts a delayed timer. The timer's ticks drive sampleOne,
 * which sends one point or moves to the next pass. Colours come back later in answer, which files
 * matches under the current pass; these feed the following queue until save writes the last list.
 */
#include "scenes/canvas/canvassample.h"

#include <algorithm>
#include <cmath>

#include "app/core/WordManager.h"
#include "app/core/contentServices.h"
#include "app/core/sceneManager.h"
#include "app/core/tools.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"

namespace scenes::canvas {

using engine::Color;
using engine::Point;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("CANVAS SAMPLE");

// A function-local static, so one sampler serves every scene object; while it is empty, sampleOne
// reads through the display.
CanvasSample::Sampler& sampler() {
    static CanvasSample::Sampler s;
    return s;
}

double screenW() { return display::contentWidth(); }
double screenH() { return display::contentHeight(); }

}  // namespace

void CanvasSample::setSampler(Sampler s) { sampler() = std::move(s); }

Color CanvasSample::targetColor(int n) {
    switch (n) {
        case 1:
            return {1, 1, 0};
        case 3:
            return {0, 1, 1};
        default:
            return {1, 0, 1};  // 2 and 4
    }
}

std::string CanvasSample::outputName(const std::string& name) {
    return "outline_" + name + ".json";
}

CanvasSample::~CanvasSample() { *alive_ = false; }

void CanvasSample::create(const engine::SceneEvent&) {
    background = display::newRect(view.get(), screenW() / 2, screenH() / 2, screenW(), screenH());
    background->setFillColor({1, 1, 1});
    background->name = "canvassample.background";
    backBtn = corelib::commonUI::backButton([] { app::tools::fadeToHome(); });
    if (backBtn) {
        view->insert(backBtn);
        // With anchors 0 and 1 the position is the button's bottom left corner, so it stands 5
        // units above the screen's lower edge.
        backBtn->anchorX = 0;
        backBtn->anchorY = 1;
        backBtn->x = 0;
        backBtn->y = screenH() - 5;
        if (backBtn->name.empty()) backBtn->name = "backBtn";
    }
}

void CanvasSample::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    words_ = app::wordManager().getWords(26);
    // nextWord counts down from here with one-based positions: of 26 records it takes number 26
    // first and number 1 last, and 0 means none is left.
    nextIndex_ = words_.size();
    finished = false;
    background->setFillColor(targetColor(1));
    nextWord();
}

// Skips records until one has a usable name and mask, then hands over to the timer and returns;
// sampleOne calls it again after the save.
void CanvasSample::nextWord() {
    if (timer_) timer_->cancel();
    for (auto& v : valid) v.clear();
    pending.clear();
    while (nextIndex_ > 0) {
        Value rec = words_.at(nextIndex_--);
        const Value name = rec.get("name");
        if (!name.isString() || !app::safeComponent(name.strRef())) {
            // The padded copies of a short word list carry no name.
            llog("skipping a word record without a plain name: " + engine::toJson(name));
            continue;
        }
        // The folder is joined without a separator, so dir has to bring its own closing slash.
        const std::string file = rec.get("dir").asString() + "draw/masque_dessin.png";
        if (!app::safePath(file)) {
            llog("skipping " + name.strRef() + ": its folder is not a plain path");
            continue;
        }
        auto next = display::newImage(view.get(), file, engine::BaseDir::Resources);
        if (!next) {
            llog("skipping " + name.strRef() + ": no drawing mask " + file);
            continue;
        }
        // The old mask goes only once the new one has loaded, so a skipped word leaves it on the
        // screen.
        if (mask) mask->removeSelf();
        mask = next;
        mask->anchorX = mask->anchorY = 0;
        mask->x = mask->y = 0;
        mask->name = "canvassample.mask";
        if (backBtn) view->toFront(backBtn.get());
        word = name.strRef();
        // Pass 1: a 70 by 70 grid, only on the mask and the screen: a point past the
        // mask's edge shows the background and would count as transparent.
        const double w = mask->width(), h = mask->height();
        for (int i = 1; i <= 70; ++i)
            for (int j = 1; j <= 70; ++j) {
                // For a mask 700 wide, x runs 10, 20 and so on up to 700; the last is not below w
                // and is dropped, which leaves 69 columns.
                const Point p{std::floor(i * w / 70), std::floor(j * h / 70)};
                if (p.x < screenW() && p.y < screenH() && p.x < w && p.y < h) pending.push_back(p);
            }
        pass = 1;
        std::weak_ptr<bool> alive = alive_;
        timer_ = engine::performWithDelay(kStartDelayMs, [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            startPass(1);
        });
        return;
    }
    llog("every word is done");
    finished = true;
    pass = 0;
}

void CanvasSample::startPass(int n) {
    pass = n;
    background->setFillColor(targetColor(n));
    // Replaces the start delay by a timer that ticks until cancelled. Passes 2 to 4 keep this
    // timer, since sampleOne changes pass and colour itself.
    if (timer_) timer_->cancel();
    std::weak_ptr<bool> alive = alive_;
    timer_ = engine::performWithDelay(
        kSampleMs,
        [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            sampleOne();
        },
        0);
}

void CanvasSample::sampleOne() {
    if (pass < 1 || pass > 4) return;
    if (!pending.empty()) {
        const Point p = pending.back();
        pending.pop_back();
        std::weak_ptr<bool> alive = alive_;
        auto cb = [this, alive, p](Color c) {
            if (alive.expired() || !*alive.lock()) return;
            answer(p, c);
        };
        if (sampler())
            sampler()(p.x, p.y, cb);
        else
            display::colorSample(p.x, p.y, cb);
        // A tick that changes the pass sends no point, so a new background colour is set one tick
        // before it is first sampled.
        return;
    }
    // The pass is over: the next one starts at once (one without points ends at once).
    while (pending.empty()) {
        // The green circles lie on the matched points, which the next pass may sample again; left
        // in place, they would be read instead of the background.
        for (auto& m : markers_)
            if (m) m->removeSelf();
        markers_.clear();
        const int next = pass + 1;
        if (next == 2) {
            pending = valid[1];
        } else if (next == 3) {
            if (!valid[2].empty()) {
                double minX = valid[2][0].x, maxX = minX, minY = valid[2][0].y, maxY = minY;
                for (const auto& p : valid[2]) {
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y);
                    maxY = std::max(maxY, p.y);
                }
                // A single match at (100, 100) gives a box from 70 to 130 both ways, so ni and nj
                // are 6 and 49 points are tried. Near an edge the widening can go below 0, hence
                // the lower bounds in the test.
                minX -= 30, minY -= 30, maxX += 30, maxY += 30;
                const double w = mask ? mask->width() : 0, h = mask ? mask->height() : 0;
                const long ni = long(std::floor((maxX - minX) / 10)),
                           nj = long(std::floor((maxY - minY) / 10));
                for (long i = 0; i <= ni; ++i)
                    for (long j = 0; j <= nj; ++j) {
                        const Point p{minX + 10 * double(i), minY + 10 * double(j)};
                        if (p.x < screenW() && p.y < screenH() && p.x >= 0 && p.y >= 0 && p.x < w &&
                            p.y < h)
                            pending.push_back(p);
                    }
            }
        } else if (next == 4) {
            pending = valid[3];
        } else {
            // The save must come first: nextWord clears the lists and replaces the word that names
            // the file.
            save();
            nextWord();
            return;
        }
        pass = next;
        background->setFillColor(targetColor(next));
    }
}

void CanvasSample::answer(Point p, Color c) {
    if (pass < 1 || pass > 4) return;
    const Color t = targetColor(pass);
    // Straight distance between the colours: against yellow, (0.9, 0.95, 0.05) lies about 0.12
    // away and matches, while (0.9, 0.9, 0.1) lies about 0.17 away and does not.
    const double d = std::sqrt((c.r - t.r) * (c.r - t.r) + (c.g - t.g) * (c.g - t.g) +
                               (c.b - t.b) * (c.b - t.b));
    if (!(d < kMatchDistance)) return;
    auto marker = display::newCircle(view.get(), p.x, p.y, 3);
    marker->setFillColor({0, 1, 0});
    markers_.push_back(marker);
    valid[size_t(pass)].push_back(p);
}

void CanvasSample::save() {
    Value out;
    if (!valid[4].empty()) {
        out = Value(Table::make());
        for (const auto& p : valid[4]) out.push(Value(Table::object({{"x", p.x}, {"y", p.y}})));
    }
    const std::string file = outputName(word);
    if (engine::files::writeFile(file, engine::toJson(out), engine::BaseDir::Documents)) {
        written.push_back(file);
        llog("wrote " + file + " (" + std::to_string(valid[4].size()) + " points)");
    } else {
        llog("could not write " + file);
    }
}

void CanvasSample::stop() {
    *alive_ = false;
    // Callbacks already handed out hold the old flag and do nothing from now on; the fresh one
    // serves a later start.
    alive_ = std::make_shared<bool>(true);
    if (timer_) timer_->cancel();
    timer_.reset();
    pass = 0;
}

void CanvasSample::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        stop();
        return;
    }
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void CanvasSample::destroy(const engine::SceneEvent&) { stop(); }

}  // namespace scenes::canvas

// The name must equal kName, by which hide removes the scene.
KIDSAPP_SCENE("scenes.canvas.canvassample", scenes::canvas::CanvasSample);
