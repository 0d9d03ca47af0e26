/*
 * Runs an article from its description to the end screen. Drags and tilts move the layers, a
 * mini-game takes the touches until it is finished, and an interaction can send the camera to a
 * point before its saved events run. canPlay_ is off while the camera travels, which holds back
 * touch and tilt. The interaction and display engines are shared with other readers, so the scene
 * compares the interaction engine's facade with its own display before acting through them.
 * Callbacks hold alive_ weakly and do nothing once destroy has dropped it.
 */
#include "scenes/bookreader/article_main.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/gravity.h"
#include "corelib/ui/commonUi.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes::bookreader {

using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

// The scene's tag ends in a no-break space, as its log readers expect.
const std::string kTag = "[ART MAIN]\u00A0";
void say(const std::string& line) { engine::log(kTag + line); }

constexpr const char* kDescription = "article1.json";
constexpr const char* kEndScene = "scenes.endGame";
constexpr const char* kGravityName = "article";
constexpr double kTiltDeadZone = 0.015, kTiltStep = 0.1;

// Small tilts become 0 and larger ones pass unchanged: 0.01 gives 0, while 0.02 stays 0.02.
double deadZone(double v) { return std::fabs(v) < kTiltDeadZone ? 0 : v; }

}  // namespace

void ArticleMain::create(const engine::SceneEvent& e) {
    // A new token for each create, so callbacks tied to an earlier one have expired.
    alive_ = std::make_shared<bool>(true);
    canPlay_ = playMiniGame_ = swipeActive_ = false;
    xOffset_ = yOffset_ = 0;
    description_.reset();
    // Falls back to an empty table, so the reads below work and leave still has a table to hand
    // on.
    contentData_ = e.params.get("data").isTable() ? e.params.get("data") : Value(Table::make());
    ArticleConstant& c = article_constant();
    // The folder and its base go into the shared constants first, because the display's initialize
    // reads them from there.
    c.articleFolder = contentData_.get("path").asString("");
    c.articleDir = app::baseDirOf(contentData_.get("dir")).value_or(engine::BaseDir::Caches);
    engine::log(std::string("Article DIR : ") + engine::baseDirName(c.articleDir));

    std::string why;
    description_ = readDescription(c.articleFolder, kDescription, c.articleDir, kTag, &why);
    // The first page is taken with front() further down, so a description without pages counts as
    // unreadable.
    if (description_ && description_->pagesInfo.empty()) {
        why = "the description has no page";
        description_.reset();
    }
    if (!description_) {
        // Packs come from outside: an article that cannot be read leaves at once.
        say("cannot show the article: " + why);
        leave();
        // With description_ empty, show and hide return at once, so neither meets the missing
        // group.
        return;
    }
    // Both engines are set up before the article is displayed, as building the layers and the
    // interactions relies on them.
    articleDisplay_.initialize(description_->mainInfo);
    mainInteraction().initialize(description_->mainInfo, c, &articleDisplay_, c.articleFolder,
                                 c.articleDir);
    display::setDefaultBackground({1, 1, 1, 1});
    miniGame_.reset();
    articleGroup_ = std::make_shared<PageGroup>();
    view->insert(articleGroup_->group);
    articleDisplay_.displayArticle(description_->pagesInfo.front(), articleGroup_);
    if (auto game = mainInteraction().createInteractionWithData(description_->pagesInfo.front(),
                                                                articleGroup_))
        startMiniGame(game);
    // The back button is inserted after this, which leaves it above the article.
    view->toFront(articleGroup_->group.get());
    canPlay_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The way out for a mouse as well as for the back key, above the article.
    backBtn = corelib::commonUI::backButton([this, alive] {
        if (!alive.expired()) leave();
    });
    if (backBtn) {
        backBtn->name = "article.back";
        view->insert(backBtn);
    }
    touchListener_ = engine::runtime().input().addRuntimeTouchListener(
        [this, alive](const engine::TouchEvent& t) { return !alive.expired() && onTouch(t); });
}

// The will phase takes the shared engines back if another reader holds them, and the did phase
// starts tilt and the back key. After a failed create there is nothing to show.
void ArticleMain::show(const engine::SceneEvent& e) {
    if (!description_) return;
    if (e.isWill() && mainInteraction().facade() != &articleDisplay_) {
        // Back on show after another reader set the shared engines up.
        articleDisplay_.initialize(description_->mainInfo);
        mainInteraction().initialize(description_->mainInfo, article_constant(), &articleDisplay_,
                                     article_constant().articleFolder,
                                     article_constant().articleDir);
        // The old game and its frame check go first, or two checks would run for the one article.
        stopMiniGame();
        if (auto game = mainInteraction().createInteractionWithData(description_->pagesInfo.front(),
                                                                    articleGroup_))
            startMiniGame(game);
    }
    if (!e.isDid()) return;
    // Tilt counts from where the layers stand now.
    xOffset_ = yOffset_ = 0;
    std::weak_ptr<bool> alive = alive_;
    corelib::gravity::addListener(kGravityName, [this, alive](double x, double y) {
        if (!alive.expired()) onTilt(x, y);
    });
    listening_ = true;
    app::setBackButtonCallback(alive_, [this] { leave(); });
}

void ArticleMain::hide(const engine::SceneEvent& e) {
    if (!description_) return;
    // The back key is given up before the transition, the tilt listener only after it.
    if (e.isWill()) app::clearBackButtonCallback(alive_);
    if (e.isDid() && listening_) {
        corelib::gravity::removeListener(kGravityName);
        listening_ = false;
    }
}

// Also runs after a create that left early, so the group, the game and the description may all be
// empty.
void ArticleMain::destroy(const engine::SceneEvent&) {
    engine::runtime().input().removeListener(touchListener_);
    touchListener_ = 0;
    if (listening_) corelib::gravity::removeListener(kGravityName);
    listening_ = false;
    app::clearBackButtonCallback(alive_);
    // The camera stops before the layers are removed, so no tween goes on moving a removed layer
    // or reports an arrival.
    for (auto& t : camera_)
        if (t) t->cancel();
    camera_.clear();
    if (articleGroup_) {
        articleDisplay_.cleanGroup(articleGroup_.get());
        articleGroup_->group->removeSelf();
        articleGroup_.reset();
    }
    stopMiniGame();
    backBtn.reset();
    // Cleans the interaction engine only while it still serves this scene, or the reader now on
    // show would lose its interactions.
    if (description_ && mainInteraction().facade() == &articleDisplay_)
        mainInteraction().cleanInteraction();
    description_.reset();
    // Dropped last, since clearing the back key callback above needs the token.
    alive_.reset();
}

// Hands the article's data on to the end screen, with "back" as the reason for ending.
void ArticleMain::leave() {
    Value params(Table::make());
    params.set("data", contentData_);
    params.set("endtype", "back");
    engine::composer().gotoScene(kEndScene, "", 0, params);
}

// The target is a point in its layer's own pixels, counted from the top left. It becomes a share
// of that layer's size, and each layer then moves by the same share of its own size.
void ArticleMain::moveCameraToPos(CameraTarget target) {
    const ArticleConstant& c = article_constant();
    PageGroup& g = *articleGroup_;
    if (!g.layer(target.layer)) {
        say("no layer " + std::to_string(target.layer) + " for the camera: its events run here");
        // The events that wait for the camera still have to run, so they run without a move.
        mainInteraction().launchSavedEvent();
        return;
    }
    canPlay_ = false;
    // Switches the tile loader on, so tiles appear along the way.
    articleDisplay_.setIsMoving(true);
    const double W = display::contentWidth(), H = display::contentHeight();
    const double LW = c.width(target.layer), LH = c.height(target.layer);
    // Keeps the view half a screen from the layer's edges. The inner max makes both bounds equal
    // when the layer is narrower than the screen, because clamp must not get an upper bound below
    // the lower one.
    target.x = std::clamp(target.x, W / 2, std::max(W / 2, LW - W / 2));
    target.y = std::clamp(target.y, H / 2, std::max(H / 2, LH - H / 2));
    // On a screen 1024 wide, x = 100 on layer 1 is first held to 512, so fx = (2050 - 512) / 4100,
    // about 0.375. Layer 1 goes to x = 1538 and layer 5, 4306 wide, to about 1615.
    const double fx = (LW / 2 - target.x) / LW, fy = (LH / 2 - target.y) / LH;
    // A move still under way would pull the same layers towards its old target.
    for (auto& t : camera_)
        if (t) t->cancel();
    camera_.clear();
    std::weak_ptr<bool> alive = alive_;
    for (int n = 1; n <= int(g.layerArray.size()); ++n) {
        auto& layer = g.layerArray[size_t(n - 1)].group;
        const double tx = fx * c.width(n), ty = fy * c.height(n);
        engine::TweenParams p;
        p.props = {{"x", tx}, {"y", ty}};
        // The time follows the distance, at 1.1 ms per px: 1000 px take 1100 ms.
        p.time = std::hypot(tx - layer->x, ty - layer->y) * c.moveCamTimeCoeff;
        // The layer's helps stand above every layer and travel with it.
        if (const auto& helps = g.layerArray[size_t(n - 1)].helps)
            camera_.push_back(engine::tweenTo(helps, p));
        // Set after the helps' tween has been started from the same parameters, so only layer 1
        // reports the arrival and cameraArrived runs once per move.
        if (n == 1)
            p.onComplete = [this, alive] {
                if (!alive.expired()) cameraArrived();
            };
        camera_.push_back(engine::tweenTo(layer, p));
    }
}

void ArticleMain::cameraArrived() {
    canPlay_ = true;
    // Makes the arrival point the new start of the layers. Without it the next drag would jump
    // back to where they stood before the camera moved.
    articleDisplay_.parallaxReset(*articleGroup_);
    articleDisplay_.setIsMoving(false);
    mainInteraction().launchSavedEvent();
}

bool ArticleMain::onTouch(const engine::TouchEvent& e) {
    // An article left hidden shares the engines with the reader now on show.
    if (mainInteraction().facade() != &articleDisplay_) return false;
    // Tilt counts from zero again after a touch, since a drag gives the layers new start
    // positions.
    xOffset_ = yOffset_ = 0;
    if (!canPlay_ || !articleGroup_) return false;
    // While a game runs, touches go to it alone: no drag, no interaction.
    if (playMiniGame_) {
        mainInteraction().playGame(e);
        return false;
    }
    switch (e.phase) {
        case engine::TouchPhase::Began:
            if (auto target = mainInteraction().checkTouchInteraction(e.x, e.y))
                moveCameraToPos(*target);
            break;
        case engine::TouchPhase::Moved:
            // Tilt is ignored until the finger lifts, so the two do not move the layers against
            // each other.
            swipeActive_ = true;
            articleDisplay_.setIsMoving(true);
            articleDisplay_.parallaxMove(e, *articleGroup_);
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            swipeActive_ = false;
            // Fixes the layers where the drag left them, so the next one goes on from there.
            articleDisplay_.parallaxReset(*articleGroup_);
            articleDisplay_.setIsMoving(false);
            break;
    }
    return false;
}

void ArticleMain::onTilt(double x, double y) {
    if (!canPlay_) {
        say("can't play in accelerometer");
        return;
    }
    if (swipeActive_ || !articleGroup_) return;
    x = deadZone(x);
    y = deadZone(y);
    // The device is held level: the layers stay where they are and the tile loader rests.
    if (x == 0 && y == 0) {
        articleDisplay_.parallaxReset(*articleGroup_);
        articleDisplay_.setIsMoving(false);
        return;
    }
    xOffset_ = std::clamp(xOffset_ + kTiltStep * x, -1.0, 1.0);
    yOffset_ = std::clamp(yOffset_ + kTiltStep * y, -1.0, 1.0);
    articleDisplay_.setIsMoving(true);
    articleDisplay_.parallaxMoveCorePct(xOffset_, yOffset_, *articleGroup_);
}

void ArticleMain::startMiniGame(std::shared_ptr<engine::Group> game) {
    miniGame_ = std::move(game);
    playMiniGame_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The end of the game is polled on each frame, and only while the shared engine still serves
    // this scene.
    gameCheck_ = engine::runtime().addEnterFrameListener([this, alive](const engine::FrameEvent&) {
        if (alive.expired() || mainInteraction().facade() != &articleDisplay_ ||
            !mainInteraction().isGameFinished())
            return;
        // Comes first, so the check cannot fire again and touches go back to the article before
        // the help shows or the camera moves.
        stopMiniGame();
        mainInteraction().showHelp();
        if (auto target = mainInteraction().checkInteraction(InteractionType::EndGame))
            moveCameraToPos(*target);
    });
}

// Can be called with no game running, as show and destroy do.
void ArticleMain::stopMiniGame() {
    if (gameCheck_) engine::runtime().removeListener(gameCheck_);
    gameCheck_ = 0;
    playMiniGame_ = false;
    if (miniGame_) miniGame_->removeSelf();
    miniGame_.reset();
}

}  // namespace scenes::bookreader

KIDSAPP_SCENE("scenes.bookreader.article_main", scenes::bookreader::ArticleMain);
