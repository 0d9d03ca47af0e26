/*
 * Builds the all-games screen for one category and rebuilds it whole when another is chosen.
 * drawScene gathers the entries once, filters them with sortGames and keeps what it draws in
 * tiles, categoryButtons and elements; cleanScene empties these three, so it has to run before
 * each redraw. The chosen category is also kept in the app's globals, where gameContext finds it
 * for the next visit. Music runs apart from the drawing: show starts it after a delay and hide
 * stops it. Delayed and touch callbacks test a weak copy of alive_ before they use the screen.
 */
#include "scenes/licences/games.h"

#include <algorithm>
#include <tuple>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/contentServices.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/slider.h"
#include "corelib/ui/tiles.h"
#include "corelib/ui/uiMaker.h"
#include "engine/input.h"
#include "engine/log.h"
#include "scenes/licences/homeModel.h"

namespace scenes::home {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Table;
namespace display = engine::display;

namespace {

const engine::Logger glog("GAMES");

std::string folder() { return app::contentPath() + "/interface/games/all"; }

// A category button is 200 units high at half scale, with 15 between two.
constexpr double kCategoryStep = 115;
// An open category's button reaches this far from the left edge.
constexpr double kCategoryWidth = 260;

}  // namespace

// An engine that is in none of these lists appears under no category, because sortGames keeps only
// listed names. Each category also needs a picture games_<category>.png and a translation under
// the same word.
const std::vector<ActivityGroup>& activityGroups() {
    static const std::vector<ActivityGroup> groups = {
        {"write", {"spell", "read", "letterreader", "write", "grid", "wordpuzzle"}},
        {"draw", {"canvas", "grattage", "stickers"}},
        {"count", {"orderpuzzle", "connectdots"}},
        {"grow",
         {"puzzle", "memory", "candycrush", "differences", "hiddensquare", "maze", "smartrace"}},
    };
    return groups;
}

// An unknown category gives an empty table, not an error. Entries whose gameEngine is not a string
// are left out.
Value sortGames(const Value& games, const std::string& category) {
    Value out(Table::make());
    const ActivityGroup* group = nullptr;
    for (const auto& g : activityGroups())
        if (category == g.category) group = &g;
    if (!group) return out;
    // Value tables count from 1, so the loop runs up to and including size().
    for (size_t i = 1; i <= games.size(); ++i) {
        Value e = games.at(i);
        Value engineName = e.get("gameEngine");
        if (!engineName.isString()) continue;
        for (const char* t : group->gameTypes)
            if (engineName.strRef() == t) {
                out.push(e);
                break;
            }
    }
    return out;
}

std::string gameContext() {
    Value c = app::globals().gameContext;
    if (c.isString() && !c.strRef().empty() && c.strRef() != "none") return c.asString();
    return "write";
}

void Games::create(const engine::SceneEvent&) {
    allGames = Value(Table::make());
    gamesFetched = false;
    musicPath = folder() + "/music.mp3";
    drawScene(gameContext());
}

// Only the second phase counts, when the screen is fully shown. The music waits another second,
// and a timer left from an earlier call is cancelled so that it cannot start twice.
void Games::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    app::globals().specialContext = "games";
    // alive_ is owned by this object alone, so the weak pointer expires with it and the callback
    // then leaves the destroyed screen untouched.
    std::weak_ptr<bool> alive = alive_;
    if (musicTimer_) musicTimer_->cancel();
    musicTimer_ = engine::performWithDelay(1000, [this, alive] {
        if (!alive.expired()) playMusic();
    });
}

// The first phase clears the screen and stops the music, the second removes the scene. The timer
// is cancelled before stopMusic, or it could start the music again after the fade.
void Games::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        if (musicTimer_) musicTimer_->cancel();
        musicTimer_.reset();
        cleanScene();
        stopMusic();
        return;
    }
    // Every visit builds the screen anew, on the category last chosen.
    engine::composer().removeScene(kName);
}

// Covers a destruction without a preceding hide. After a hide the three containers are already
// empty and the loops do nothing.
void Games::destroy(const engine::SceneEvent&) {
    if (musicTimer_) musicTimer_->cancel();
    cleanScene();
}

void Games::cleanScene() {
    corelib::slider::clean();
    for (auto& [name, obj] : elements)
        if (obj) obj->removeSelf();
    elements.clear();
    for (auto& t : tiles)
        if (t) t->removeSelf();
    tiles.clear();
    for (auto& b : categoryButtons)
        if (b) b->removeSelf();
    categoryButtons.clear();
}

void Games::changeContext(const std::string& category) {
    context = category;
    app::globals().gameContext = Value(category);
    cleanScene();
    drawScene(category);
}

void Games::drawScene(const std::string& category) {
    context = category;
    const double H = display::contentHeight();
    auto& cm = app::contentManager();
    auto recent = cm.GetMostRecentData(folder());
    const BaseDir base = recent.dir.value_or(BaseDir::Resources);
    // Without a descriptor an empty table stands in, so the lookups below find nothing and the
    // screen is still drawn.
    Value descriptor = recent.data.isTable() ? recent.data : Value(Table::make());
    if (!recent.data.isTable()) glog("no descriptor for the games");
    // Fetched on the first drawing only. A change of category filters the same list again.
    if (!gamesFetched) {
        allGames = cm.getAllGames();
        gamesFetched = true;
    }
    Value list = sortGames(allGames, category);

    DisplayObjectRef background, title;
    try {
        // An exception leaves both objects null. The checks below then skip them, and the tiles
        // and buttons still appear.
        std::tie(background, title) = corelib::commonUI::licenceScene("games", "games", base);
    } catch (const std::exception& ex) {
        glog(std::string("no background or title: ") + ex.what());
    }
    if (background) {
        view->insert(background);
        view->toBack(background.get());
        elements["background"] = background;
    }

    Value marks = animationData().get("newcontent");
    for (size_t i = 1; i <= list.size(); ++i) {
        Value e = list.at(i);
        // An entry without a directory of its own takes that of the descriptor. This must happen
        // before the tile is made from the entry.
        if (!e.get("dir").truthy() && descriptor.get("dir").truthy())
            e.set("dir", descriptor.get("dir"));
        // The entry is the tile's action record: a tap bounces it and starts the entry.
        auto tile = corelib::commonUI::drawMarkedTile(e, "games", marks);
        if (!tile) continue;
        tiles.push_back(tile);
    }
    Value opts(Table::make());
    opts.set("parent", corelib::objectValue(view));
    // The tiles go to the slider before the character is sized, because their left edge, read from
    // contentBounds further down, limits the room for it.
    corelib::slider::drawSlider(tiles, descriptor, "activities", "games", opts);
    if (title) {
        view->insert(title);
        elements["title"] = title;
    }

    // The back button only when the build is explicitly not a single-series one.
    Value mono = app::gameConf().get("mono");
    DisplayObjectRef back;
    if (mono.isBool() && !mono.asBool()) {
        try {
            std::weak_ptr<bool> alive = alive_;
            back = corelib::commonUI::backButton(
                [this, alive] {
                    if (!alive.expired()) goBack();
                },
                true);
        } catch (const std::exception& ex) {
            glog(std::string("no home button: ") + ex.what());
        }
    }
    double margin = 20;
    if (back) {
        auto b = back->contentBounds();
        margin = b.xMax - b.xMin;
    }

    const std::string frontPath = folder() + "/front.png";
    DisplayObjectRef front = base == BaseDir::Resources
                                 ? display::newImageRect(nullptr, frontPath, base, 488, 592)
                                 : corelib::commonUI::loadLocalImage(frontPath, 488, 592);
    // The category buttons stack from under the home button down the left side;
    // the character stands under them or, where that leaves it smaller (a wide
    // screen), beside them, left of the tiles: never under a button.
    const double top = back ? back->contentBounds().yMax + 10 : 10;
    const size_t groups = activityGroups().size();
    // The last button has no gap after it, hence the 15 taken off. Without a back button top is
    // 10, and four categories end at 10 + 460 - 15 = 455.
    const double buttonsBottom = top + double(groups) * kCategoryStep - 15;
    if (front) {
        double tilesLeft = display::contentWidth();
        for (const auto& t : tiles)
            if (t) tilesLeft = std::min(tilesLeft, t->contentBounds().xMin);
        // Each candidate is the largest scale that fits both height and width. With H 768,
        // tilesLeft 400 and top 10, below is min(293/592, 380/488) = 0.49 and beside is
        // min(748/592, 120/488) = 0.25, so the character stands under the buttons.
        const double below = std::min((H - 20 - buttonsBottom) / 592, (tilesLeft - 20) / 488);
        const double besideLeft = kCategoryWidth + 10;
        const double beside = std::min((H - 10 - top) / 592, (tilesLeft - 10 - besideLeft) / 488);
        // The lower bound also catches a negative result, which arises when there is no room at
        // all; a negative scale would mirror the picture.
        const double scale = std::clamp(std::max(below, beside), 0.1, 0.65);
        view->insert(front);
        front->xScale = front->yScale = scale;
        // Anchored at its bottom edge, the character stands 10 above the lower screen edge at
        // whatever scale was chosen.
        front->anchorY = 1;
        front->x =
            (below >= beside ? 10 + std::min(margin, std::max(0.0, tilesLeft - 20 - 488 * scale))
                             : besideLeft) +
            488 * scale / 2;
        front->y = H - 10;
        front->name = "gamesCharacter";
        elements["front"] = front;
    }
    if (back) {
        view->insert(back);
        back->name = "gamesHomeButton";
        elements["home"] = back;
    }

    int n = 0;
    std::weak_ptr<bool> alive = alive_;
    for (const auto& g : activityGroups()) {
        const std::string cat = g.category;
        auto button = display::newGroup(view.get());
        const std::string path = folder() + "/games_" + cat + ".png";
        DisplayObjectRef pic = display::newImage(button.get(), path, BaseDir::Resources);
        if (!pic) {
            glog("no button picture " + path);
            auto r = display::newRect(button.get(), 0, 0, 520, 200);
            r->setFillColor({0.3, 0.5, 0.8, 1});
            pic = r;
        }
        pic->anchorX = 0;
        pic->x = 0;
        pic->y = 0;
        engine::TextOptions o;
        o.text = app::_t(cat);
        o.font = app::globals().fawnFont;
        o.fontSize = 50;
        // The text box is 190 narrower than the picture, 330 for a 520 one, and at least 1 so that
        // a narrow picture cannot make it negative.
        o.width = std::max(1.0, pic->width() - 190);
        o.align = engine::TextAlign::Left;
        auto label = display::newText(button.get(), o, 30, 0);
        label->anchorX = 0;
        label->setFillColor({1, 1, 1, 1});
        // A closed button shows only its disc: its name would be cut by the edge.
        label->isVisible = cat == category;
        button->xScale = button->yScale = 0.5;
        // The left edge is the anchor, so -135 pushes a closed button off the screen by that much.
        // Of one 260 wide, 125 stay visible.
        button->x = cat == category ? 0 : -135;
        // y is the button's centre, hence the 50. With top 10 the centres are 60, 175, 290 and
        // 405, and the last button ends at 455, the value of buttonsBottom.
        button->y = top + kCategoryStep * n + 50;
        button->name = "category." + cat;
        // Each phase is consumed, but only the release switches, so a press alone does not rebuild
        // the screen.
        engine::onTouch(button, [this, alive, cat](const engine::TouchEvent& e) {
            if (alive.expired()) return true;
            if (e.phase == engine::TouchPhase::Ended) changeContext(cat);
            return true;
        });
        categoryButtons.push_back(button);
        ++n;
    }
    // The category buttons were added to the view after the back button and would otherwise lie
    // over it.
    if (back) view->toFront(back.get());
}

void Games::playMusic() {
    // The delay may end when another scene is already current; the music must not start there.
    if (engine::composer().currentName() != kName) return;
    Value sound = app::preferences().byName("soundEnabled");
    if (sound.isBool() && !sound.asBool()) return;
    auto& am = corelib::audioManager();
    am.preloadSound(musicPath, app::globals().CONTENT_DIR);
    Value o(Table::make());
    o.set("loops", -1);
    am.play(musicPath, o);
    musicPlaying = true;
}

// Music that is playing fades out over a second; otherwise the sound is only unloaded. Clearing
// the flag sends a repeated call down the second path.
void Games::stopMusic() {
    auto& am = corelib::audioManager();
    if (musicPlaying)
        am.fadeoutAndKill(musicPath, 1000);
    else
        am.unloadSound(musicPath);
    musicPlaying = false;
}

void Games::goBack() {
    Value p(Table::make());
    p.set("activity", "none");
    std::vector<DisplayObjectRef> objs;
    // Only the objects in elements are handed over for the fade, not the tiles or the category
    // buttons.
    for (auto& [k, v] : elements) objs.push_back(v);
    app::tools::fadeToHome(objs, p);
}

}  // namespace scenes::home

// The name must equal Games::kName, which hide uses to remove the scene and playMusic to recognise
// it.
KIDSAPP_SCENE("scenes.licences.games", scenes::home::Games);
