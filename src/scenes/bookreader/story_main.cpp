/*
 * Runs one opening of a story, from reading its description to handing control to the end scene.
 * Three page groups hold the previous, current and next page; a turn shifts them by one place and
 * slides them, and the free place is filled when the slide ends. Buttons, drags, tilt and
 * mini-games act through flags: canPlay_ is down during a turn and playMiniGame_ is up during a
 * game. The interaction engine and the story constants are shared with other readers, so code that
 * runs later first compares the engine's facade with this scene's own display. Delayed callbacks
 * hold a weak alive_ and do nothing once destroy has dropped it.
 */
#include "scenes/bookreader/story_main.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/gravity.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes::bookreader {

using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("STORY MAIN");
constexpr const char* kDescription = "magazine1.json";

// The page texts in the chosen language: "texts_<language>.json" of the story's
// folder, each page's chunks in a list ([["...", "..."], ...]), in place of the
// description's own; a page it leaves out, or gives no list of texts, keeps its own.
void useTextsOfLanguage(Description& d, const std::string& folder, engine::BaseDir dir) {
    const auto& texts = app::translations();
    const std::string lang = texts.getContextLanguage("books", texts.getLanguage("en"));
    // The language becomes part of a file name, so one that is no plain path component is dropped
    // here and the description's texts stay.
    if (!app::safeComponent(lang)) return;
    const std::string file = "texts_" + lang + ".json";
    auto path = mediaPath(folder, "", file, false, llog.prefix());
    if (!path || !engine::files::exists(*path, dir)) return;
    auto text = engine::files::readFile(*path, dir);
    std::string error;
    // A file that exists but cannot be read gives a nil value, which takes the same way out as
    // broken JSON.
    const Value pages = text ? engine::parseJson(*text, &error) : Value();
    if (!pages.isTable()) {
        llog(*path + " is no list of page texts" + (error.empty() ? "" : ": " + error));
        return;
    }
    // Tables count from 1 and pagesInfo from 0. With 3 lists for 5 pages, pages 1 to 3 are
    // replaced and 4 and 5 are untouched; lists beyond the last page are ignored.
    for (size_t p = 1; p <= pages.size() && p <= d.pagesInfo.size(); ++p) {
        const Value chunks = pages.at(p);
        std::vector<std::string> out;
        for (size_t i = 1; chunks.isTable() && i <= chunks.size(); ++i)
            if (chunks.at(i).isString()) out.push_back(chunks.at(i).asString());
        // Entries that are no strings were skipped above, so a list holding none of them ends up
        // empty and must not wipe the page's own text.
        if (!out.empty()) d.pagesInfo[p - 1].textContent = std::move(out);
    }
}
constexpr const char* kEndScene = "scenes.endGame";
constexpr const char* kGravityName = "article";
constexpr double kTiltDeadZone = 0.015, kTiltSpeed = 5;

double deadZone(double v) { return std::fabs(v) < kTiltDeadZone ? 0 : v; }

}  // namespace

StoryMain::Tilt& StoryMain::tilt() {
    static Tilt t;
    return t;
}

std::shared_ptr<PageGroup> StoryMain::group(int position) const {
    return position >= 1 && position <= 3 ? groups_[size_t(position - 1)] : nullptr;
}

void StoryMain::create(const engine::SceneEvent& e) {
    // A new token for each opening: callbacks that still watch an earlier one find it expired.
    alive_ = std::make_shared<bool>(true);
    currentPage_ = 1;
    canPlay_ = canSwipe_ = playMiniGame_ = swipeActive_ = false;
    lastPage_.reset();
    magazineContent_.reset();
    maxPage_ = 0;
    gameLayer_.reset();
    // Kept whole because leave() hands it back to the end scene; without a table the scene works
    // on an empty one.
    contentData_ = e.params.get("data").isTable() ? e.params.get("data") : Value(Table::make());
    StoryConstant& c = story_constant();
    c.storyFolder = contentData_.get("path").asString("");
    c.storyDir = app::baseDirOf(contentData_.get("dir")).value_or(engine::BaseDir::Caches);

    std::string why;
    magazineContent_ =
        readDescription(c.storyFolder, kDescription, c.storyDir, llog.prefix(), &why);
    if (magazineContent_) {
        const int pages = int(magazineContent_->pagesInfo.size());
        const auto& given = magazineContent_->mainInfo.maxPage;
        if (!given) llog("no maxPage in the description: " + std::to_string(pages) + " pages");
        // The smaller number wins, since page() indexes pagesInfo without a check: maxPage 8 with
        // 5 records gives 5 pages, maxPage 3 with 5 records shows only 3.
        maxPage_ = std::min(given.value_or(pages), pages);
        if (given && *given > pages)
            llog("maxPage " + std::to_string(*given) + " but " + std::to_string(pages) +
                 " page records: " + std::to_string(maxPage_) + " pages");
        if (maxPage_ < 1) why = "the description has no page";
    }
    if (magazineContent_) useTextsOfLanguage(*magazineContent_, c.storyFolder, c.storyDir);
    if (!magazineContent_ || maxPage_ < 1) {
        // Packs come from outside: a story that cannot be read leaves at once.
        llog("cannot show the story: " + why);
        // An empty magazineContent_ marks a failed opening: show, hide and destroy test it before
        // they touch the shared engines.
        magazineContent_.reset();
        leave();
        return;
    }

    // Must come before showCurrentPage, which lays pages out with the display and arms the
    // interaction that are initialised here.
    setUpEngines();
    display::setDefaultBackground({1, 1, 1, 1});
    for (auto& g : groups_) {
        g = std::make_shared<PageGroup>();
        view->insert(g->group);
    }
    showCurrentPage();
    std::weak_ptr<bool> alive = alive_;
    touchListener_ = engine::runtime().input().addRuntimeTouchListener(
        [this, alive](const engine::TouchEvent& t) { return !alive.expired() && onTouch(t); });
}

void StoryMain::show(const engine::SceneEvent& e) {
    if (!magazineContent_) return;
    // Done in the "will" phase, so the engines belong to this story again before it is fully on
    // show.
    if (e.isWill() && mainInteraction().facade() != &storyDisplay_) retakeEngines();
    if (!e.isDid()) return;
    std::weak_ptr<bool> alive = alive_;
    corelib::gravity::addListener(kGravityName, [alive](double x, double y) {
        if (alive.expired()) return;
        tilt().speedX = kTiltSpeed * deadZone(x);
        tilt().speedY = kTiltSpeed * deadZone(y);
    });
    // tiltFrame_ also guards against a second frame listener when show comes twice without a hide
    // between.
    if (!tiltFrame_)
        tiltFrame_ =
            engine::runtime().addEnterFrameListener([this, alive](const engine::FrameEvent& f) {
                if (!alive.expired()) onTiltFrame(f.time);
            });
    // The back key leaves as the home button does, whatever the buttons' pictures.
    app::setBackButtonCallback(alive_, [this] { goToHome(); });
}

// Back on show after another reader set the shared engines up: they are set
// up for this story again and the current page is armed afresh.
void StoryMain::retakeEngines() {
    // The engines come first, because the interaction created below must act on this story's data.
    // A game left from before is stopped next, so that its layer and frame listener do not remain
    // beside the new ones.
    setUpEngines();
    stopMiniGame();
    if (auto game = mainInteraction().createInteractionWithData(page(currentPage_), groups_[1]))
        startMiniGame(game);
}

void StoryMain::setUpEngines() {
    StoryConstant& c = story_constant();
    std::weak_ptr<bool> alive = alive_;
    // Wraps a method so that a button can call it at any time; after destroy the call does
    // nothing.
    auto guarded = [this, alive](void (StoryMain::*fn)()) {
        return [this, alive, fn] {
            if (!alive.expired()) (this->*fn)();
        };
    };
    storyDisplay_.initialize(magazineContent_->mainInfo,
                             {guarded(&StoryMain::goToHome), guarded(&StoryMain::swipeToNextPage),
                              guarded(&StoryMain::swipeToPreviousPage)});
    mainInteraction().initialize(magazineContent_->mainInfo, c, &storyDisplay_, c.storyFolder,
                                 c.storyDir);
}

void StoryMain::hide(const engine::SceneEvent& e) {
    if (e.isWill()) app::clearBackButtonCallback(alive_);
    if (!e.isDid() || !magazineContent_) return;
    corelib::gravity::removeListener(kGravityName);
    engine::runtime().removeListener(tiltFrame_);
    tiltFrame_ = 0;
}

void StoryMain::destroy(const engine::SceneEvent&) {
    app::clearBackButtonCallback(alive_);
    auto& rt = engine::runtime();
    rt.input().removeListener(touchListener_);
    touchListener_ = 0;
    // A running tilt frame means the scene was not fully hidden before. Only then is the gravity
    // listener removed, since it goes by name and another reader may have registered the same name
    // by now.
    if (tiltFrame_) {
        corelib::gravity::removeListener(kGravityName);
        rt.removeListener(tiltFrame_);
        tiltFrame_ = 0;
    }
    for (auto& t : slides_)
        if (t) t->cancel();
    slides_.clear();
    if (textStep_) textStep_->cancel();
    textStep_.reset();
    // Once another reader has taken the engine over, the interaction in it is not this story's to
    // clean.
    if (magazineContent_ && mainInteraction().facade() == &storyDisplay_)
        mainInteraction().cleanInteraction();
    for (auto& g : groups_) {
        if (!g) continue;
        storyDisplay_.cleanGroup(g.get());
        g->group->removeSelf();
        g.reset();
    }
    stopMiniGame();
    alive_.reset();
    magazineContent_.reset();
}

void StoryMain::leave() {
    Value params(Table::make());
    params.set("data", contentData_);
    params.set("endtype", "back");
    engine::composer().gotoScene(kEndScene, "", 0, params);
}

void StoryMain::goToHome() { leave(); }

void StoryMain::swipeToNextPage() {
    // Refuses a turn while a slide runs, during a mini-game and past the last page;
    // swipeToPreviousPage keeps the same rule at page 1.
    if (!canPlay_ || playMiniGame_ || currentPage_ + 1 > maxPage_) return;
    swipeToPage(currentPage_ + 1);
}

void StoryMain::swipeToPreviousPage() {
    if (!canPlay_ || playMiniGame_ || currentPage_ - 1 < 1) return;
    swipeToPage(currentPage_ - 1);
}

void StoryMain::swipeToPage(int page) {
    canSwipe_ = canPlay_ = false;
    // Going forward, the page may still have an event of its own to play. Then the page stays, and
    // input is locked only for changePageDelay, after which the next swipe tries again.
    if (page == currentPage_ + 1 && mainInteraction().findAndLaunchNextPageEvent()) {
        engine::log("next page event found");
        std::weak_ptr<bool> alive = alive_;
        textStep_ = engine::performWithDelay(story_constant().changePageDelay, [this, alive] {
            if (alive.expired()) return;
            canSwipe_ = canPlay_ = true;
        });
        return;
    }
    // lastPage_ still holds the page being left; showCurrentPage compares the two to find the
    // direction.
    currentPage_ = page;
    mainInteraction().cleanInteraction();
    showCurrentPage();
}

// A content width of 1024 gives 1177, one of 1366 gives 1366.
double StoryMain::slideX() { return std::max(kSlideX, double(display::contentWidth())); }

void StoryMain::showCurrentPage() {
    const double delay = story_constant().changePageDelay;
    const double dx = slideX();
    const double x0 = StoryDisplay::pageLeft(display::contentWidth(), display::contentHeight());
    std::weak_ptr<bool> alive = alive_;
    auto slide = [&](const std::shared_ptr<PageGroup>& g, double x, bool incoming) {
        engine::TweenParams p;
        p.props = {{"x", x}};
        p.time = delay;
        // Only the incoming page reports its end, so slideEnded runs once for a turn although two
        // groups slide.
        if (incoming)
            p.onComplete = [this, alive] {
                if (!alive.expired()) slideEnded();
            };
        slides_.push_back(engine::tweenTo(g->group, p));
    };
    slides_.clear();
    // On opening nothing slides: the current page is laid out in place, and its successor, if
    // there is one, waits to the right. groups_[0] stays empty, as page 1 has no predecessor.
    if (!lastPage_) {
        canPlay_ = true;
        groups_[1]->group->x = x0;
        storyDisplay_.displayPage(page(currentPage_), currentPage_, groups_[1]);
        if (currentPage_ < maxPage_) {
            groups_[2]->group->x = x0 + dx;
            storyDisplay_.displayPage(page(currentPage_ + 1), currentPage_ + 1, groups_[2]);
        }
    } else if (*lastPage_ == currentPage_ - 1) {
        // Going from page 3 to 4, the group of page 2 is discarded, page 3 moves to place 0 and
        // the page 4 already laid out moves to the middle. The new group on the right is empty
        // until slideEnded puts page 5 in it. The discarded group has to go before its place is
        // overwritten, or it would stay in the view.
        storyDisplay_.cleanGroup(groups_[0].get());
        groups_[0]->group->removeSelf();
        groups_[0] = groups_[1];
        groups_[1] = groups_[2];
        groups_[2] = std::make_shared<PageGroup>();
        groups_[2]->group->x = x0 + dx;
        view->insert(groups_[2]->group);
        slide(groups_[0], x0 - dx, false);
        slide(groups_[1], x0, true);
    } else if (*lastPage_ == currentPage_ + 1) {
        storyDisplay_.cleanGroup(groups_[2].get());
        groups_[2]->group->removeSelf();
        groups_[2] = groups_[1];
        groups_[1] = groups_[0];
        groups_[0] = std::make_shared<PageGroup>();
        groups_[0]->group->x = x0 - dx;
        view->insert(groups_[0]->group);
        slide(groups_[2], x0 + dx, false);
        slide(groups_[1], x0, true);
    }
    // Comes after the groups have changed places, so that groups_[1] is the page now being read. A
    // returned group means the page opens with a mini-game; null means it has none.
    if (auto game = mainInteraction().createInteractionWithData(page(currentPage_), groups_[1]))
        startMiniGame(game);
    view->toFront(groups_[1]->group.get());
    lastPage_ = currentPage_;
    markCurrentPage();
}

void StoryMain::markCurrentPage() {
    for (size_t k = 0; k < groups_.size(); ++k)
        if (groups_[k]) StoryDisplay::showButtons(*groups_[k], k == 1);
}

// Fills both sides again, not only the empty one: after the turn from 3 to 4, page 5 goes into
// groups_[2] and page 3 is laid out anew in groups_[0]. canPlay_ is raised last, so no turn can
// start before both neighbours stand ready.
void StoryMain::slideEnded() {
    if (currentPage_ < maxPage_)
        storyDisplay_.displayPage(page(currentPage_ + 1), currentPage_ + 1, groups_[2]);
    if (currentPage_ > 1)
        storyDisplay_.displayPage(page(currentPage_ - 1), currentPage_ - 1, groups_[0]);
    markCurrentPage();
    canPlay_ = true;
}

// Expects no game to be running, since gameCheck_ is overwritten. Turns are refused during a game,
// and retakeEngines stops an old one first. The end of the game is found by asking the engine on
// each frame.
void StoryMain::startMiniGame(std::shared_ptr<engine::Group> game) {
    gameLayer_ = std::move(game);
    playMiniGame_ = true;
    std::weak_ptr<bool> alive = alive_;
    gameCheck_ = engine::runtime().addEnterFrameListener([this, alive](const engine::FrameEvent&) {
        if (alive.expired() || mainInteraction().facade() != &storyDisplay_ ||
            !mainInteraction().isGameFinished())
            return;
        // Stopping first removes this listener and lowers playMiniGame_, so the end-of-game
        // interaction is checked once.
        stopMiniGame();
        mainInteraction().showHelp();
        mainInteraction().checkInteraction(InteractionType::EndGame);
    });
}

void StoryMain::stopMiniGame() {
    if (gameCheck_) engine::runtime().removeListener(gameCheck_);
    gameCheck_ = 0;
    playMiniGame_ = false;
    if (gameLayer_) gameLayer_->removeSelf();
    gameLayer_.reset();
}

bool StoryMain::onTouch(const engine::TouchEvent& e) {
    // A story left hidden shares the engines with the reader now on show.
    if (!canPlay_ || mainInteraction().facade() != &storyDisplay_) return false;
    if (playMiniGame_) {
        mainInteraction().playGame(e);
        return false;
    }
    const auto& g = groups_[1];
    switch (e.phase) {
        case engine::TouchPhase::Began:
            swipeX_ = e.x;
            canSwipe_ = true;
            mainInteraction().checkTouchInteraction(e.x, e.y);  // no camera in a story
            break;
        case engine::TouchPhase::Moved:
            // swipeToPage lowers canSwipe_ and slideEnded does not raise it, so after a page has
            // slid in, the same drag cannot turn another; the finger must come down again.
            if (!canSwipe_) break;
            swipeActive_ = true;
            storyDisplay_.parallaxMove(e, *g);
            if (std::fabs(e.x - swipeX_) > story_constant().minDistToSwipe) {
                if (e.x < swipeX_)
                    swipeToNextPage();
                else
                    swipeToPreviousPage();
            }
            // The distance is measured from the last move, not from the start of the touch, so
            // speed decides. If the limit were 20, moves at 100, 110 and 120 would turn nothing,
            // while a jump from 100 to 130 would go back a page.
            swipeX_ = e.x;
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            swipeActive_ = false;
            storyDisplay_.parallaxReset(*g);
            break;
    }
    return false;
}

void StoryMain::onTiltFrame(double now) {
    // A drag moves the same layers, so tilt waits while one is active.
    if (!canPlay_ || swipeActive_ || !groups_[1]) return;
    Tilt& t = tilt();
    const double step = t.lastMove ? (now - *t.lastMove) / 1000 : 0;
    if (t.speedX == 0 && t.speedY == 0) return;
    t.lastMove = now;
    // Offsets are shares of the full shift and stay within -1 and 1. A reading of 0.1 gives speed
    // 0.5; over a frame of 16 ms the step is 0.016 and the offset grows by 0.008.
    t.xOffset = std::clamp(t.xOffset + t.speedX * step, -1.0, 1.0);
    t.yOffset = std::clamp(t.yOffset + t.speedY * step, -1.0, 1.0);
    storyDisplay_.parallaxMoveCorePct(t.xOffset, t.yOffset, *groups_[1]);
}

}  // namespace scenes::bookreader

KIDSAPP_SCENE("scenes.bookreader.story_main", scenes::bookreader::StoryMain);
