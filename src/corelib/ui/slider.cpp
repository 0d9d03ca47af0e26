/*
 * Shows tiles on full-screen pages set side by side in one sliding group, with a row of dots to
 * pick a page. One static state serves the whole module, so there is a single slider at a time.
 * drawSlider builds the pages, then a drag or a dot tap leads to gotoPage, which tweens the group
 * and lets drawDots move the marker when it arrives. Call clean before drawing again, because
 * drawDots makes dots only while its list is empty.
 */
#include "corelib/ui/slider.h"

#include <cmath>

#include "corelib/appHooks.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace corelib::slider {

namespace {
struct State {
    bool active = false;
    std::string name = "slider";
    std::shared_ptr<engine::Group> slide;
    std::shared_ptr<engine::Group> parent;
    // Pages count from 1; `pages` grows as drawSlider lays out tiles.
    int page = 1, pages = 0;
    double frontW = 317;
    std::vector<engine::DisplayObjectRef> dots;
    engine::DisplayObjectRef current;
    bool turning = false;
    // The x where the slide rests: taken when a touch begins, or set to the target of a page turn.
    double mark = 0;
};
State& st() {
    static State s;
    return s;
}
double screenW() { return corelib::appHooks().screenW(); }
double screenH() { return corelib::appHooks().screenH(); }

engine::Group* parentGroup() { return st().parent.get(); }

// The first call builds the dots and the marker; later calls only move the marker to the current
// page's dot and raise it above the others. A single page gets no dots.
void drawDots() {
    auto& s = st();
    if (!s.active || s.pages <= 1) return;
    double y = screenH() - 25;
    auto dotX = [&](int i) {
        // Dots stand 50 apart, centred on frontW / 2 + screenW / 2: with 3 pages, frontW 317 and a
        // screen 1000 wide they fall at 608.5, 658.5 and 708.5.
        return s.frontW / 2 + screenW() / 2 - ((s.pages - 1) / 2.0) * 50 + (i - 1) * 50;
    };
    if (s.dots.empty()) {
        for (int i = 1; i <= s.pages; ++i) {
            auto d = engine::display::newCircle(parentGroup(), dotX(i), y, 20);
            d->setFillColor({125 / 255.0, 125 / 255.0, 125 / 255.0, 1});
            d->alpha = 0.6;
            engine::onTap(d, [i](const engine::TapEvent&) {
                gotoPage(i);
                return true;
            });
            s.dots.push_back(d);
        }
    }
    if (!s.current) {
        auto c = engine::display::newCircle(parentGroup(), dotX(1), y, 10);
        c->setFillColor({1, 1, 1, 1});
        s.current = c;
    }
    if (s.page >= 1 && s.page <= int(s.dots.size())) s.current->x = s.dots[size_t(s.page - 1)]->x;
    if (auto* p = s.current->parent()) p->toFront(s.current.get());
}

bool onTouch(const engine::TouchEvent& e) {
    auto& s = st();
    if (!s.active || !s.slide) return false;
    // Swallowing touches during a turn also keeps the release of the same drag from resetting x
    // under the running tween.
    if (s.turning) return true;
    switch (e.phase) {
        case engine::TouchPhase::Began:
            s.mark = s.slide->x;
            return true;
        case engine::TouchPhase::Moved: {
            double dx = e.x - e.xStart;
            // No drag past either end: the first page refuses a move right, the last a move left.
            if ((s.page == 1 && dx > 0) || (s.page == s.pages && dx < 0)) return false;
            // On a screen 960 wide the limit is 40: a drag of -41 turns to the next page, while
            // one of -40 just moves the slide along.
            if (std::abs(dx) > screenW() / 24) {
                gotoPage(dx < 0 ? s.page + 1 : s.page - 1);
            } else {
                s.slide->x = s.mark + dx;
            }
            return true;
        }
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            // A drag too short to turn the page springs back to where it began.
            s.slide->x = s.mark;
            return true;
    }
    return true;
}
}  // namespace

bool active() { return st().active; }
const std::string& name() { return st().name; }
int currentPage() { return st().page; }
int pageCount() { return st().pages; }
std::shared_ptr<engine::Group> slideGroup() { return st().slide; }
const std::vector<engine::DisplayObjectRef>& dots() { return st().dots; }
engine::DisplayObjectRef currentDot() { return st().current; }

void drawSlider(const std::vector<engine::DisplayObjectRef>& tiles, const engine::Value&,
                const std::string& name, const std::string&, const engine::Value& opts) {
    auto& s = st();
    s.active = true;
    s.frontW = opts.get("frontW").asNumber(317);
    // Set before storeRef below, since clean looks the slide up by this same name.
    s.name = name.empty() ? "none" : name;
    s.page = 1;
    s.pages = 0;
    s.parent = std::dynamic_pointer_cast<engine::Group>(objectOf(opts.get("parent")));
    double width = opts.get("width").asNumber(220), height = opts.get("height").asNumber(154);
    double yOffset = opts.get("yOffset").asNumber(30), yspace = opts.get("yspace").asNumber(70);
    engine::Value titles = opts.get("titles");

    s.slide = engine::display::newGroup(parentGroup());
    s.slide->x = 0;
    corelib::appHooks().storeRef("slideGroup", s.slide, s.name);
    engine::onTouch(s.slide, onTouch);

    std::shared_ptr<engine::Group> page;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Six tiles to a page, in two rows of three: tile index 7 gets slot 1 of the second page,
        // so column 1, row 0.
        int slot = int(i % 6);
        if (slot == 0) {
            int p = int(i / 6);
            page = engine::display::newGroup(s.slide.get());
            // A nearly invisible backing gives the page a full-screen extent, gaps between tiles
            // included.
            auto back = engine::display::newRect(page.get(), 0, 0, screenW(), screenH());
            back->setFillColor({1, 1, 1, 1});
            back->alpha = 0.01;
            page->x = screenW() * p + screenW() / 2;
            page->y = screenH() / 2;
            s.pages += 1;
        }
        int column = slot % 3, row = slot / 3;
        const auto& tile = tiles[i];
        if (!tile) continue;
        page->insert(tile);
        // With the default sizes the columns stand at x -91.5, 158.5 and 408.5 and the rows at y
        // -47 and 177, from the page's centre.
        tile->x = s.frontW / 2 - (width + 30) + (width + 30) * column;
        tile->y = yOffset - height / 2 + row * (height + yspace);
        // The title takes its x from the middle tile of the top row, so it is placed along with
        // it. `pages` already counts this page, hence the first page reads title 1.
        if (slot == 1) {
            auto title =
                std::dynamic_pointer_cast<engine::Group>(objectOf(titles.at(size_t(s.pages))));
            if (title) {
                auto box = engine::Table::make();
                box->set("width", 3 * width + 60);
                box->set("height", title->height());
                commonUI::addBackGround(title, engine::Value(box));
                page->insert(title);
                title->x = tile->x;
                title->y = yOffset - height / 2 - 0.75 * (height + yspace);
            }
        }
    }
    drawDots();
}

// Pages are numbered from 1 and `n` is not checked here; the caller keeps it in range. `page`
// changes at once, the marker only when the tween completes.
void gotoPage(int n) {
    auto& s = st();
    if (!s.active || !s.slide) return;
    engine::runtime().tweens().cancel(s.slide.get());
    // Set after the cancel, because the onCancel of an earlier turn clears this flag.
    s.turning = true;
    // Page n is centred at (n - 1) * screenW + screenW / 2 within the slide, so this shift brings
    // it to mid-screen: page 3 on a width of 1000 needs x = -2000.
    s.mark = -(n - 1) * screenW();
    s.page = n;
    engine::TweenParams p;
    p.props = {{"x", s.mark}};
    p.time = 500;
    p.easing = engine::easing::inOutQuad;
    p.onComplete = [] {
        st().turning = false;
        drawDots();
    };
    // A turn cut short (its tween cancelled by a scene change) must not leave the
    // slider swallowing every later touch.
    p.onCancel = [] { st().turning = false; };
    engine::tweenTo(s.slide, p);
}

void clean() {
    auto& s = st();
    // Dots and marker belong to the parent group, not the slide, so they have to be removed one by
    // one.
    for (auto& d : s.dots)
        if (d) d->removeSelf();
    s.dots.clear();
    if (s.current) s.current->removeSelf();
    s.current.reset();
    // The registry lets go of the slide too, so a slider drawn again takes the same name.
    if (s.slide) {
        // The name may by now stand for another group, which must stay registered; then only this
        // slide is removed.
        if (corelib::appHooks().getRef("slideGroup", s.name) == s.slide)
            corelib::appHooks().cleanRef("slideGroup", s.name);
        else
            s.slide->removeSelf();
    }
    s.slide.reset();
    s.active = false;
    s.turning = false;
}

// Hides or shows slide, dots and marker together, leaving the page and the active state as they
// are.
void visibility(bool visible) {
    auto& s = st();
    for (auto& d : s.dots)
        if (d) d->isVisible = visible;
    if (s.current) s.current->isVisible = visible;
    if (s.slide) s.slide->isVisible = visible;
}

}  // namespace corelib::slider
