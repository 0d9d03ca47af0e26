/*
 * Builds the frame a game is played in and runs it from countdown to end. build() makes two
 * layers, one for the play area and one for the displays above it, and writes missing defaults
 * into the activity's own record. startStarter() then counts down, shows a waiting question,
 * starts music and clock and lets play begin; endGame() stops these and leads on to the win
 * display or the end scene. The current record, back button and music path are shared by all
 * frames, so a newer frame overwrites them. Timers and buttons hold weak references, so they do
 * not keep a dropped frame alive.
 */
#include "app/game/mainGame.h"

#include <cmath>
#include <cstdio>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/activityEnd.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/sheetinfo.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/tiles.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace app {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Group;
using engine::Table;
namespace display = engine::display;

namespace {

const engine::Logger glog("MAINGAME");

// State that outlives a single frame: the music can be stopped, and the last record read, after
// the frame that set them is gone.
struct Module {
    Value currentData;
    DisplayObjectRef backButton;
    std::string musicPath;
};
// A local static is made at the first call, so code running during static initialisation can use
// it too.
Module& module() {
    static Module m;
    return m;
}

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }
const std::string& font() { return globals().fawnFont; }

Value tbl() { return Value(Table::make()); }

// Writes the default when the record lacks the key.
void fill(const Value& data, const char* key, Value def) {
    // Just a nil counts as missing, so an explicit false from the record is kept. The write lands
    // in the shared table, which is why it also works on the temporary that d.get("grid") returns.
    if (data.get(key).isNil()) data.set(key, std::move(def));
}

std::shared_ptr<engine::Text> newLabel(Group* parent, const std::string& text, double size) {
    engine::TextOptions o;
    o.text = text;
    o.font = font();
    o.fontSize = size;
    auto t = display::newText(parent, o);
    t->setFillColor({1, 1, 1, 1});
    return t;
}

// width() leaves the object's own scale out, so it is multiplied in; abs keeps the size positive
// for a mirrored picture with a negative scale.
double shownWidth(const engine::DisplayObject& o) { return o.width() * std::abs(o.xScale); }
double shownHeight(const engine::DisplayObject& o) { return o.height() * std::abs(o.yScale); }

// The dark panel: black at 0.5, 15 larger than the contents, behind them.
void darkPanel(const std::shared_ptr<Group>& g) {
    corelib::commonUI::addBackGround(g, Value(), Value(Table::array({0, 0, 0, 0.5})));
}

// A picture that could not be loaded gives a paint of kind None; the frame then falls back to the
// translucent white also used without wood.
engine::Paint frameFill(bool wood) {
    if (wood) {
        engine::Paint p = engine::Paint::image("Assets/game/background.jpg");
        if (p.kind != engine::Paint::Kind::None) return p;
    }
    return engine::Paint::solid({1, 1, 1, 100.0 / 255});
}

// Goes through Value so that the score is written the same way as the target, which comes from
// targetScore.asString().
std::string numberText(double v) { return Value(v).asString(); }

}  // namespace

// ---------------------------------------------------------------- module state

Value MainGame::currentData() { return module().currentData; }
DisplayObjectRef MainGame::currentBackButton() { return module().backButton; }
// Stays set after the music has stopped; it changes when another track starts or the state is
// reset.
const std::string& MainGame::lastMusicPath() { return module().musicPath; }
void MainGame::resetForTests() { module() = Module{}; }

// The mark that lets an object outlive resetActivityLayer(). It is kept in side data attached to
// the object; taking it off writes nil, which removes the field.
void MainGame::setDontRemove(const engine::DisplayObject& obj, bool on) {
    corelib::objectData(obj).fields.set("dontRemove", on ? Value(true) : Value());
}
// An object that has no side data counts as unmarked and may be removed.
bool MainGame::isDontRemove(const engine::DisplayObject& obj) {
    auto* d = corelib::findObjectData(&obj);
    return d && d->fields.get("dontRemove").truthy();
}

std::string MainGame::formatTime(double seconds) {
    // Fractions are cut, not rounded, and negative times count as zero: 75.9 gives 75 and so "01 :
    // 15". From 100 minutes on the first part grows wider, as in "100 : 00".
    const long total = long(std::floor(std::max(0.0, seconds)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld : %02ld", total / 60, total % 60);
    return buf;
}

// ---------------------------------------------------------------- construction

std::shared_ptr<MainGame> MainGame::create(Group* layer, const std::string& mode, Value data,
                                           const std::string& timerOwner) {
    std::shared_ptr<MainGame> f(new MainGame());
    f->mode = mode.empty() ? gameMode::free : mode;
    f->timerOwner_ = timerOwner;
    // build() takes weak() for the back button, so the object must already be owned by a
    // shared_ptr. Mode and timer owner are set first because build() draws the clock according to
    // the mode.
    f->build(layer, std::move(data));
    return f;
}

// The four unnamed arguments are accepted and ignored; layer, mode and data alone decide the
// frame.
std::shared_ptr<MainGame> MainGame::newFrame(Group* layer, const std::string& mode, const Value&,
                                             const Value&, const Value&, const Value&, Value data) {
    return create(layer, mode, std::move(data));
}

// Without this the clock, which repeats without limit, would go on ticking for a frame that no
// longer exists. The layers are not taken off the scene here; removeHUD() does that.
MainGame::~MainGame() {
    cancelStarter();
    cancelClock();
}

void MainGame::build(Group* layer, Value d) {
    if (!d.isTable()) d = tbl();
    // data, d and the caller's value share one table, so the defaults written below are seen by
    // later readers of the record, such as the end scene.
    data = d;
    // 1. The defaults go into the game's own record.
    fill(d, "character", true);
    fill(d, "side", true);
    fill(d, "timer", true);
    fill(d, "showscore", true);
    fill(d, "background", true);
    fill(d, "woodroundedrect", true);
    fill(d, "leftWidth", leftWallWidth);
    fill(d, "rightWidth", rightWallWidth);
    fill(d, "topHeight", topBarHeight);
    fill(d, "groundHeight", app::groundHeight);
    fill(d, "corner_radius", 12);
    fill(d, "dir", Value(engine::baseDirName(globals().CONTENT_DIR)));
    if (d.get("grid").isTable()) {
        fill(d.get("grid"), "rows", 6);
        fill(d.get("grid"), "cols", 6);
    }
    module().currentData = d;

    // 2. The options in force.
    character = d.get("character").truthy();
    side = d.get("side").truthy();
    timer = d.get("timer").truthy();
    // An explicit false is the one value that hides the score; anything else shows it.
    showscore = !(d.get("showscore").isBool() && !d.get("showscore").asBool());
    // Kept as it came; whether it is a usable number is checked in checkTargetWin().
    targetScore = d.get("targetScore");
    backgroundMusic = d.get("backgroundMusic");
    namespace cn = app::contentNumbers;
    const std::string where = d.get("fullid").asString("the game's frame");
    leftWidth = cn::lengthOr(d, "leftWidth", leftWallWidth, where);
    rightWidth = cn::lengthOr(d, "rightWidth", rightWallWidth, where);
    topHeight = cn::lengthOr(d, "topHeight", topBarHeight, where);
    groundHeight = cn::lengthOr(d, "groundHeight", app::groundHeight, where);
    // The play area is what the four margins leave over: a content width of 1000 with margins of
    // 150 and 50 gives 800. It is the default size of the rounded frame, so the margins have to be
    // read before it.
    const double areaW = W() - rightWidth - leftWidth, areaH = H() - groundHeight - topHeight;
    rect_width = cn::sizeOr(d, "rect_width", areaW, where);
    rect_height = cn::sizeOr(d, "rect_height", areaH, where);
    cornerRadius = cn::lengthOr(d, "corner_radius", 12, where);
    backgroundOption = d.get("background").truthy();
    const bool wood = d.get("woodroundedrect").truthy();

    gameLayer = display::newGroup();
    // A new group lands on the stage. Both layers are taken off it at once and kept alive by their
    // pointers, so nothing shows half built; step 15 puts them into the scene, and without a layer
    // they stay detached.
    gameLayer->removeSelf();
    HUDLayer = display::newGroup();
    HUDLayer->removeSelf();

    // 3. Background.
    if (backgroundOption && !d.get("managedBySceneManager").truthy())
        background = corelib::commonUI::loadBG(gameLayer.get(), d);

    // 4. The activity layer.
    activityLayer = display::newGroup(gameLayer.get());
    // A group of its own above the background, so that emptying it for the next round leaves the
    // background in place.
    activityLayer->name = "activityLayer";

    // 5. Walls, invisible, anchored at their top-left corner.
    auto makeWall = [&](int i, double x, double y, double w, double h) {
        // Margins larger than the screen would give negative sizes; such a wall becomes empty
        // instead.
        auto r = display::newRect(activityLayer.get(), 0, 0, std::max(w, 0.0), std::max(h, 0.0));
        r->anchorX = r->anchorY = 0;
        r->x = x;
        r->y = y;
        r->isVisible = false;
        r->name = "wall" + std::to_string(i);
        setDontRemove(*r);
        // Stored under the same index that setWall() and setWallPhysic() take.
        wall[size_t(i)] = r;
    };
    // The side walls span the full height and the ground and top bar the full width, so they
    // overlap in the corners and leave no gap for a body to slip through.
    makeWall(leftWallIndex, 0, 0, leftWidth, H());
    makeWall(rightWallIndex, W() - rightWidth, 0, rightWidth, H());
    makeWall(groundIndex, 0, H() - groundHeight, W(), groundHeight);
    makeWall(topBarIndex, 0, 0, W(), topHeight);

    // 6. The series character, 7. its bubble.
    const std::string licence = d.get("licence").asString();
    // The licence becomes a folder name in the path below, so one that safeComponent() refuses
    // gives no character, just like an empty one.
    if (character && !licence.empty() && safeComponent(licence)) {
        const std::string folder = contentPath() + "/interface/" + licence + "/all/";
        front =
            corelib::commonUI::loadLocalImage(folder + (side ? "gamefront.png" : "headfront.png"));
    }
    // No character means no bubble either, and setItemQuestion() then drops its picture.
    if (front) {
        activityLayer->insert(front);
        front->name = "front";
        const double w = front->width(), h = front->height();
        // The picture is shrunk when too large but not enlarged. With a left margin of 155 and a
        // picture 300 wide the scale is 150 / 300 = 0.5.
        double s = 1;
        if (side && w > leftWidth - 5) s = (leftWidth - 5) / w;
        if (!side && h > topHeight - 5) s = (topHeight - 5) / h;
        front->xScale = front->yScale = s;
        front->anchorX = front->anchorY = 0.5;
        // Placed by its centre: in the side layout it stands in the bottom left corner; in the top
        // bar its centre at 1.5 widths leaves one full width free on its left.
        if (side) {
            front->x = shownWidth(*front) / 2;
            front->y = H() - shownHeight(*front) / 2;
        } else {
            front->x = 1.5 * shownWidth(*front);
            front->y = shownHeight(*front) / 2 + 5;
        }
        setDontRemove(*front);
        bulle = display::newImage(activityLayer.get(),
                                  side ? "Assets/game/bulle.png" : "Assets/game/bulle_head.png");
        if (bulle) {
            bulle->name = "bulle";
            const double bw = bulle->width(), bh = bulle->height();
            double bs = 1;
            if (side && bw > leftWidth - 5) bs = (leftWidth - 5) / bw;
            if (!side && bh > topHeight - 35) bs = (topHeight - 35) / bh;
            bulle->xScale = bulle->yScale = bs;
            if (side) {
                bulle->x = shownWidth(*bulle) / 2;
                const double frontTop = front->y - shownHeight(*front) / 2;
                // The bubble's lower edge ends 5 below the character's top, so the two overlap
                // slightly. With the top at 400 and a bubble 100 high, its centre is at 355.
                bulle->y = frontTop + 5 - shownHeight(*bulle) / 2;
            } else {
                bulle->x = front->x + shownWidth(*front) / 2 + 5 + shownWidth(*bulle) / 2;
                bulle->y = shownHeight(*bulle) / 2 + 5;
            }
            // Stays hidden until showQuestion().
            bulle->isVisible = false;
            setDontRemove(*bulle);
        }
    }

    // 8. The play-area frame, centred on the play area, 5 lower; hidden.
    roundedRect = display::newRoundedRect(activityLayer.get(), leftWidth + areaW / 2,
                                          topHeight + (areaH + 10) / 2, rect_width, rect_height,
                                          cornerRadius);
    roundedRect->name = "roundedRect";
    roundedRect->strokeWidth = 10;
    roundedRect->stroke = engine::Paint::solid({1, 1, 1, 1});
    // The grid below takes over this fill and the stroke, so they must be set before it is built.
    roundedRect->fill = frameFill(wood);
    roundedRect->isVisible = false;
    setDontRemove(*roundedRect);

    // 9. The checkerboard: cells where row + column is even.
    if (d.get("grid").isTable()) {
        grid = display::newGroup(activityLayer.get());
        grid->name = "grid";
        // The base and the cells are laid out around the group's own origin, which is moved to the
        // middle of the play area at the end.
        auto base = display::newRect(grid.get(), 0, 0, areaW, areaH);
        base->fill = roundedRect->fill;
        base->stroke = roundedRect->stroke;
        base->strokeWidth = roundedRect->strokeWidth;
        const std::string where = d.get("fullid").asString("the game's frame") + " grid";
        const double rows = app::contentNumbers::countOr(d.get("grid"), "rows", 1, 100, 6, where);
        const double cols = app::contentNumbers::countOr(d.get("grid"), "cols", 1, 100, 6, where);
        if (rows > 0 && cols > 0) {
            const double cw = areaW / cols, ch = areaH / rows;
            for (int r = 1; r <= int(std::floor(rows)); ++r)
                for (int c = 1; c <= int(std::floor(cols)); ++c) {
                    if ((r + c) % 2 != 0) continue;
                    // Cell centres count from the middle: with areaW 600 and 6 columns, cw is 100,
                    // so column 1 lies at 50 - 300 = -250 and column 6 at 250.
                    auto cell = display::newRect(grid.get(), (c - 0.5) * cw - areaW / 2,
                                                 (r - 0.5) * ch - areaH / 2, cw, ch);
                    cell->setFillColor({1, 1, 1, 100.0 / 255});
                    cell->name = "cell";
                }
        }
        // Centred exactly, without the 5 downwards that the rounded frame has.
        grid->x = leftWidth + areaW / 2;
        grid->y = topHeight + areaH / 2;
        setDontRemove(*grid);
    }

    // 10. Score.
    if (showscore) drawScore();
    // 11. The question caption.
    HUDQuestion = newLabel(HUDLayer.get(), "", 20);
    // The caption's resting place; setQuestion() returns it here after a picture question has
    // moved it.
    HUDQuestion->x = 300;
    HUDQuestion->y = 60;
    HUDQuestion->name = "question";
    // 12. Clock.
    if (timer) drawClock();
    // 13. Starter.
    HUDStarter = std::make_shared<Starter>();
    // An empty text that holds the place until startStarter() swaps in the countdown sprite.
    auto starter = newLabel(HUDLayer.get(), "", 100);
    starter->x = W() / 2;
    starter->y = H() / 2;
    HUDStarter->object = starter;
    // 14. Back button.
    std::weak_ptr<MainGame> self = weak();
    // The frame holds the button and the button holds this callback; a strong pointer here would
    // close a circle and keep both alive for good.
    backBtn_ = corelib::commonUI::backButton([self] {
        if (auto f = self.lock()) f->backAction();
    });
    if (backBtn_) {
        backBtn_->name = "backBtn";
        HUDLayer->insert(backBtn_);
    }
    module().backButton = backBtn_;
    // 15. Into the scene.
    if (layer) {
        // The displays go in second so that they are drawn above the play area.
        layer->insert(gameLayer);
        layer->insert(HUDLayer);
    }
}

void MainGame::drawScore() {
    HUDScore = std::make_shared<Score>();
    auto g = display::newGroup(HUDLayer.get());
    g->name = "score";
    g->anchorChildren = true;
    HUDScore->group = g;
    if (auto star = display::newImage(g.get(), "Assets/game/etoile.png")) {
        star->xScale = star->yScale = 0.35;
        // The star's right edge sits at -3 and the text's left edge at 3, so a longer score grows
        // to the right without touching the star.
        star->anchorX = 1;
        star->anchorY = 0.5;
        star->x = -3;
    }
    std::string text = "0";
    if (!targetScore.isNil()) text = "0/" + targetScore.asString();
    HUDScore->scoreText = newLabel(g.get(), text, 20);
    HUDScore->scoreText->anchorX = 0;
    HUDScore->scoreText->anchorY = 0.5;
    HUDScore->scoreText->x = 3;
    // Comes after star and text because the panel is measured from them.
    darkPanel(g);
    // The clock takes the middle of the screen, so with a clock the score moves 180 to the right.
    g->x = timer ? W() / 2 + 180 : W() / 2;
    g->y = 50;
    // In this layout the bubble shares the top bar with the score, which moves right in steps of
    // 30 until it is clear. With the bubble ending at 500 and a score 100 wide at 560, 520 > 460
    // moves it on, and it stops at 620, where 520 > 520 fails. The guard ends the search after 100
    // steps.
    if (!side && bulle) {
        for (int guard = 0; guard < 100; ++guard) {
            const double right = bulle->contentBounds().xMax;
            if (!(right + 20 > g->x - g->width())) break;
            g->x += 30;
        }
    }
}

void MainGame::drawClock() {
    HUDtimer = std::make_shared<Clock>();
    auto g = display::newGroup(HUDLayer.get());
    g->name = "clock";
    g->anchorChildren = true;
    HUDtimer->group = g;
    // The timed mode counts down from 60 seconds; the other modes count up from zero.
    HUDtimer->countDown = mode == gameMode::time;
    HUDtimer->time = HUDtimer->countDown ? 60 : 0;
    HUDtimer->timerText = newLabel(g.get(), formatTime(HUDtimer->time), 20);
    HUDtimer->timerText->anchorX = 0;
    HUDtimer->timerText->anchorY = 0.5;
    HUDtimer->timerText->x = 3;
    HUDtimer->clock = display::newImage(g.get(), "Assets/game/timer.png");
    if (HUDtimer->clock) {
        HUDtimer->clock->xScale = HUDtimer->clock->yScale = 0.35;
        HUDtimer->clock->anchorX = 1;
        HUDtimer->clock->anchorY = 0.5;
        HUDtimer->clock->x = -5;
    }
    // A panel 30 wider than the contents' own 15, shifted 10 to the right.
    const auto b = g->localBounds();
    // The bounds were taken before the panel joins the group, so it does not count towards its own
    // size.
    auto panel = display::newRoundedRect(nullptr, (b.xMin + b.xMax) / 2 + 10, (b.yMin + b.yMax) / 2,
                                         b.width() + 45, b.height() + 15, 15);
    panel->removeSelf();
    panel->setFillColor({0, 0, 0, 0.5});
    // Index 0 is the lowest place, which puts the panel behind text and icon.
    g->insert(0, panel);
    g->x = W() / 2;
    g->y = 50;
}

// ---------------------------------------------------------------- methods

void MainGame::hideBackBtn() {
    // Works through alpha because the end of the countdown sets isVisible to true, which would
    // bring the button back.
    if (backBtn_) backBtn_->alpha = 0;
}

void MainGame::removeHUD() {
    backBtn_.reset();
    // The timer handles live in HUDStarter and HUDtimer, so both are cancelled before those are
    // reset below. On a second call the pointers are empty and nothing happens.
    cancelStarter();
    cancelClock();
    if (HUDLayer) HUDLayer->removeSelf();
    if (gameLayer) gameLayer->removeSelf();
    HUDtimer.reset();
    HUDStarter.reset();
    HUDQuestion.reset();
    HUDScore.reset();
    HUDEndPopUpLayer.reset();
    for (auto& w : wall) w.reset();
    roundedRect.reset();
    front.reset();
    HUDLayer.reset();
    gameLayer.reset();
}

namespace {
// Takes out one child per pass and then looks again from the top, because a removal shifts the
// indices. Inner groups are emptied before they go.
void emptyGroup(Group& g) {
    while (g.numChildren() > 0) {
        bool removed = false;
        for (size_t i = g.numChildren(); i-- > 0;) {
            auto child = g.child(i);
            // A marked group is skipped whole, its contents untouched. A mark on something inside
            // an unmarked group does not save it, since its parent is removed.
            if (MainGame::isDontRemove(*child)) continue;
            if (auto* inner = dynamic_cast<Group*>(child.get())) emptyGroup(*inner);
            child->removeSelf();
            removed = true;
            break;
        }
        // What is left is marked; without this the outer loop would run for ever.
        if (!removed) break;
    }
}
}  // namespace

void MainGame::resetActivityLayer() {
    if (!activityLayer) return;
    emptyGroup(*activityLayer);
    // The question's picture and caption panel carry no mark, so they have just been removed;
    // dropping the pointers keeps showQuestion() from using them.
    if (item && !item->isOnStage()) item.reset();
    if (txtbg && !txtbg->isOnStage()) txtbg.reset();
}

void MainGame::setWallPhysic(int wallIndex, double friction, double bounce,
                             const engine::physics::CollisionFilter* filter) {
    // An unknown index, or a wall already gone after removeHUD(), is ignored.
    if (wallIndex < 1 || wallIndex > 4 || !wall[size_t(wallIndex)]) return;
    auto& w = wall[size_t(wallIndex)];
    // The old body goes first, so a repeated call replaces the wall's friction, bounce and filter.
    engine::physics::removeBody(w.get());
    engine::physics::BodyOptions o;
    o.type = engine::physics::BodyType::Static;
    engine::physics::Element el;
    el.friction = friction;
    el.bounce = bounce;
    if (filter) el.filter = *filter;
    o.elements = {el};
    engine::physics::addBody(w, o);
}

// Index 0 means walls 1 to 3; the fourth is reached by naming it. A named wall is handled in the
// first pass and the loop then returns.
void MainGame::setWall(bool isPhysic, const engine::Color* color, int currentWallIndex) {
    for (int i = 1; i <= 3; ++i) {
        const int index = currentWallIndex ? currentWallIndex : i;
        if (index < 1 || index > 4) return;
        auto& w = wall[size_t(index)];
        if (w) {
            if (isPhysic)
                // The ground bounces like the side walls.
                setWallPhysic(index, 0.5, 0.3);
            else
                engine::physics::removeBody(w.get());
            if (color) {
                // Visibility depends on the colour, not on the body: a wall can be solid and
                // unseen, and a call without a colour hides one shown before.
                w->setFillColor(*color);
                w->isVisible = true;
                if (auto* p = w->parent()) p->toFront(w.get());
            } else {
                w->isVisible = false;
            }
        }
        if (currentWallIndex) return;
    }
}

void MainGame::showRoundedRect(bool show) {
    if (roundedRect) roundedRect->isVisible = show;
}

void MainGame::updateScoreDisplay() {
    if (!HUDScore) return;
    redrawScore();
}

// Callers must have checked HUDScore. The text is set first because the panel is fitted to its new
// width: a score of 3 with target 10 reads "3 / 10".
void MainGame::redrawScore() {
    std::string text = numberText(HUDScore->score);
    if (!targetScore.isNil()) text += " / " + targetScore.asString();
    HUDScore->scoreText->setText(text);
    darkPanel(HUDScore->group);
}

void MainGame::setTarget(double score) {
    // Without a score display the new target is not stored at all.
    if (!HUDScore) return;
    targetScore = Value(score);
    updateScoreDisplay();
}

void MainGame::addScore(double score) {
    if (!HUDScore) return;
    // There is no lower bound, so a negative amount takes points away and can lead below zero.
    HUDScore->score += score;
    updateScoreDisplay();
}

void MainGame::setScore(double score) {
    if (!HUDScore) return;
    HUDScore->score = score;
    updateScoreDisplay();
}

bool MainGame::checkTargetWin() {
    // Unlike the other score methods, which quietly do nothing, this one treats a missing display
    // as a programming error.
    if (!HUDScore) throw std::logic_error("checkTargetWin needs the score display");
    // A missing target, or one that is not a count from 0 to 1000000000, becomes 1000. A target of
    // 0 is reached at once.
    const double target =
        targetScore.isNil()
            ? 1000
            : app::contentNumbers::count(targetScore, 0, 1000000000,
                                         {data.get("fullid").asString("the game"), "targetScore"})
                  .value_or(1000);
    if (HUDScore->score >= target) {
        // Once the game has ended this call changes nothing, but the result is still true while
        // the score reaches the target.
        endGame("win");
        return true;
    }
    return false;
}

void MainGame::setQuestion(const std::string& question, const Value& itemData) {
    if (!HUDQuestion) return;
    Value show = gameConf()["showItemName"];
    // An explicit false in the configuration blanks the caption; an absent setting leaves the
    // question's text.
    HUDQuestion->setText(show.isBool() && !show.asBool() ? "" : question);
    if (itemData.isTable()) {
        setItemQuestion(itemData);
    } else {
        // An earlier picture question may have moved the caption to the bubble and hidden it.
        HUDQuestion->x = 300;
        HUDQuestion->y = 60;
        HUDQuestion->isVisible = true;
    }
}

// Prepares the question without showing it: picture and caption stay hidden until showQuestion().
void MainGame::setItemQuestion(const Value& itemData) {
    if (!activityLayer) return;
    if (item) {
        item->removeSelf();
        item.reset();
    }
    // Tells the end of the countdown that a question is waiting to be shown.
    questionActive = true;
    // Emptied when the item has no sound, so that the previous question's sound is not played
    // again.
    questionAudio = itemData.get("audio").isString() ? itemData.get("audio").strRef() : "";
    const std::string img = itemData.get("img").asString();
    if (!img.empty() && safePath(img)) {
        // The picture is looked for in the item's own folder, or the resources when it names none,
        // and then in the content folder.
        const BaseDir dir = baseDirOf(itemData.get("dir")).value_or(BaseDir::Resources);
        std::shared_ptr<engine::Image> pic;
        if (engine::files::exists(img, dir)) pic = display::newImage(nullptr, img, dir);
        if (!pic && engine::files::exists(img, contentDir()))
            pic = display::newImage(nullptr, img, contentDir());
        if (pic) item = pic;
    }
    if (item && bulle) {
        activityLayer->insert(item);
        item->name = "questionItem";
        // Sized by height: 60 % of the bubble in the side layout, its full height in the top bar.
        // A bubble 100 high and a picture 300 high give 60 / 300 = 0.2.
        const double target = shownHeight(*bulle) * (side ? 0.6 : 1);
        // A picture of no height keeps scale 1 instead of dividing by zero.
        const double s = item->height() > 0 ? target / item->height() : 1;
        item->xScale = item->yScale = s;
        item->x = bulle->x;
        item->y = bulle->y;
        item->isVisible = false;
        bulle->isVisible = false;
    } else if (item) {
        // Without a bubble the picture has nowhere to go.
        item.reset();
    }
    // Here the setting must be truthy; the translated id then replaces the text that setQuestion()
    // has put in.
    if (gameConf()["showItemName"].truthy() && HUDQuestion) {
        const std::string id = itemData.get("id").isNil() ? "none" : itemData.get("id").asString();
        HUDQuestion->setText(_t(id));
        if (txtbg) {
            txtbg->removeSelf();
            txtbg.reset();
        }
        if (item) {
            txtbg = display::newGroup(activityLayer.get());
            txtbg->name = "captionPanel";
            // Measured after setText(), so the panel fits the new caption.
            const double w = HUDQuestion->width(), h = HUDQuestion->height();
            auto panel = display::newRoundedRect(txtbg.get(), 0, 0, w + 15, h + 15, 15);
            panel->setFillColor({0, 0, 0, 0.5});
            const double bubbleTop = bulle->y - shownHeight(*bulle) / 2;
            const double bubbleBottom = bulle->y + shownHeight(*bulle) / 2;
            // In the side layout the caption goes above the bubble, otherwise below it, with a gap
            // of 10. With h at 25 the panel is 40 high, so above a bubble top at 300 its centre is
            // 270.
            const double y =
                side ? bubbleTop - 10 - (h + 15) / 2 : bubbleBottom + 10 + (h + 15) / 2;
            txtbg->x = item->x;
            txtbg->y = y;
            HUDQuestion->x = item->x;
            HUDQuestion->y = y;
            txtbg->isVisible = false;
            HUDQuestion->isVisible = false;
        }
    }
}

void MainGame::showQuestion() {
    if (!questionAudio.empty()) corelib::audioManager().play(questionAudio);
    // The order is the drawing order: each object is moved to the front of its parent, so the
    // picture ends above the bubble.
    for (const DisplayObjectRef& o :
         {bulle, item, DisplayObjectRef(txtbg), DisplayObjectRef(HUDQuestion)}) {
        if (!o) continue;
        o->isVisible = true;
        if (auto* p = o->parent()) p->toFront(o.get());
    }
}

void MainGame::playBackgroundMusic(const std::string& path) {
    if (path.empty()) return;
    auto& am = corelib::audioManager();
    am.preloadStream(path, BaseDir::Resources);
    Value o = tbl();
    // -1 loops the music until it is stopped.
    o.set("loops", -1);
    am.play(path, o);
    module().musicPath = path;
}

void MainGame::stopBackgroundMusic() {
    const std::string path = module().musicPath;
    if (path.empty()) return;
    auto& am = corelib::audioManager();
    // Playing music fades out over two seconds before it is freed; a track that is not playing is
    // unloaded at once.
    if (am.isLoaded(path) && engine::audio::isChannelPlaying(am.handle(path)))
        am.fadeoutAndKill(path, 2000);
    else
        am.unloadSound(path);
}

// ---------------------------------------------------------------- countdown and clock

void MainGame::keepTimer(const engine::TimerHandle& t) {
    // Without an owner's name the timer is not registered, and cancelling it is left to this
    // frame.
    if (t && !timerOwner_.empty()) corelib::timerManager().addTimer(timerOwner_, t);
}

void MainGame::cancelStarter() {
    // Stops the ticking but leaves the countdown's picture, which endGame() removes itself.
    if (HUDStarter && HUDStarter->timer) HUDStarter->timer->cancel();
}

void MainGame::cancelClock() {
    if (HUDtimer && HUDtimer->timer) HUDtimer->timer->cancel();
}

// Four ticks, one second apart: the first two show frames 2 and 3, the third shows frame 4 and
// calls preFunction, the fourth starts play. Play thus begins four seconds after the call.
void MainGame::startStarter(std::function<void()> startFunction,
                            std::function<void()> preFunction) {
    // Refused on a second call, after removeHUD() and after the end of the game.
    if (started_ || !HUDLayer || !endType.empty()) {
        glog("the countdown runs once per frame");
        return;
    }
    started_ = true;
    canPlay = false;
    const double startTime = mode == gameMode::time ? 60 : 0;
    // A frame built without a clock gets an empty one here, so the code below can rely on
    // HUDtimer; it does not tick from here unless the timer option is on.
    if (!HUDtimer) {
        HUDtimer = std::make_shared<Clock>();
        HUDtimer->group = display::newGroup(HUDLayer.get());
        HUDtimer->group->name = "clock";
        HUDtimer->timerText = newLabel(HUDtimer->group.get(), "", 20);
        HUDtimer->timerText->x = W() / 2;
        HUDtimer->timerText->y = 50;
    } else {
        HUDtimer->time = startTime;
        HUDtimer->timerText->setText(formatTime(startTime));
    }
    HUDtimer->countDown = mode == gameMode::time;
    HUDLayer->toFront(HUDtimer->group.get());

    // The countdown sprite takes the starter text's place.
    if (HUDStarter && HUDStarter->object) HUDStarter->object->removeSelf();
    if (!HUDStarter) HUDStarter = std::make_shared<Starter>();
    std::shared_ptr<engine::Sprite> sprite;
    // Without the sheet the sprite stays null and the countdown runs its full time unseen.
    if (auto sheet = corelib::loadImageSheet("Assets.animation.countdown")) {
        engine::SequenceData seq;
        seq.name = "start";
        seq.start = 1;
        seq.count = std::min(4, sheet->frameCount());
        sprite = display::newSprite(HUDLayer.get(), sheet, {seq});
        sprite->setSequence("start");
        sprite->setFrame(1);
        sprite->x = W() / 2;
        sprite->y = H() / 2;
        sprite->name = "countdown";
    }
    HUDStarter->object = sprite;
    std::weak_ptr<MainGame> self = weak();
    HUDStarter->timer = engine::performWithDelay(
        1000,
        [self, startFunction, preFunction](const engine::TimerEvent& e) {
            auto f = self.lock();
            if (!f || !f->HUDStarter) return;
            auto sp = std::dynamic_pointer_cast<engine::Sprite>(f->HUDStarter->object);
            if (e.count < 3) {
                if (sp) sp->setFrame(e.count + 1);
                return;
            }
            if (e.count == 3) {
                if (sp) {
                    sp->setFrame(4);
                    engine::TweenParams p;
                    // Grows and fades for exactly the second until the next tick, which removes
                    // the sprite.
                    p.props = {{"xScale", 2.5}, {"yScale", 2.5}, {"alpha", 0.2}};
                    p.time = 1000;
                    engine::tweenTo(sp, p);
                }
                // Runs one second before the start, while canPlay is still false.
                if (preFunction) preFunction();
                return;
            }
            if (sp) sp->removeSelf();
            f->HUDStarter->object.reset();
            if (f->questionActive) f->showQuestion();
            if (f->data.get("backgroundMusic").isString())
                f->playBackgroundMusic(f->data.get("backgroundMusic").strRef());
            // The clock starts with play, so the countdown costs no playing time.
            if (f->timer) f->startClock();
            if (startFunction) startFunction();
            // startFunction() may itself end the game; canPlay must then stay false.
            if (self.expired() || !f->endType.empty()) return;
            if (f->backBtn_) f->backBtn_->isVisible = true;
            f->canPlay = true;
        },
        4);
    HUDStarter->time = 0;
    keepTimer(HUDStarter->timer);
}

void MainGame::startClock() {
    if (!HUDtimer || !endType.empty()) return;
    std::weak_ptr<MainGame> self = weak();
    HUDtimer->timer = engine::performWithDelay(
        1000,
        [self](const engine::TimerEvent&) {
            auto f = self.lock();
            if (!f || !f->HUDtimer || !f->HUDtimer->group) return;
            auto& c = *f->HUDtimer;
            if (c.countDown) {
                // The time falls before the check, so a start at 60 ends the game on the 60th
                // tick, with "00 : 00" on display.
                c.time -= 1;
                c.timerText->setText(formatTime(c.time));
                if (c.time <= 0) {
                    if (c.timer) c.timer->cancel();
                    // endGame() drops the clock that c refers to, so c must not be used after this
                    // call.
                    f->endGame("timeout");
                }
            } else {
                c.time += 1;
                c.timerText->setText(formatTime(c.time));
            }
        },
        0);
    keepTimer(HUDtimer->timer);
}

void MainGame::backAction() {
    cancelStarter();
    cancelClock();
    endGame("back");
}

// ---------------------------------------------------------------- end

void MainGame::endGame(const std::string& endtypeIn) {
    // Comes before the check for an earlier end, so the music is stopped even when the game is
    // already over.
    if (!module().musicPath.empty()) stopBackgroundMusic();
    // The first end counts: a timeout after a win changes nothing.
    if (!endType.empty()) return;
    // After removeHUD there is nothing left to end.
    if (!hasHUD()) return;
    const std::string endtype = endtypeIn.empty() ? "done" : endtypeIn;
    if (backBtn_) {
        backBtn_->removeSelf();
        // A newer frame may have put its own button here, which must stay.
        if (module().backButton == backBtn_) module().backButton.reset();
        backBtn_.reset();
    }
    canPlay = false;
    // A countdown still running stops here, so an end during it never starts play;
    // a frame without clock simply has nothing to cancel.
    cancelStarter();
    if (HUDStarter && HUDStarter->object) {
        HUDStarter->object->removeSelf();
        HUDStarter->object.reset();
    }
    cancelClock();
    // Set before the win display or end scene opens, so that a call to endGame() from there
    // returns at the check above.
    endType = endtype;
    glog("end of the game: " + endtype);
    if (endtype == "win") {
        // After a win the layers stay, because the display is shown inside HUDLayer; beforeLeaving
        // takes them down later.
        activityEnd::WinOptions o;
        o.contentData = data;
        o.parent = HUDLayer;
        std::weak_ptr<MainGame> self = weak();
        o.beforeLeaving = [self] {
            if (auto f = self.lock()) f->removeHUD();
        };
        activityEnd::winRoad(std::move(o));
        return;
    }
    // For the other ends the layers go first, then the scene opens from data, which removeHUD()
    // does not clear.
    removeHUD();
    activityEnd::openEndScene(data, endtype);
}

void MainGame::endGamePopUpDisplay(const std::string& endText) {
    if (!HUDLayer) return;
    if (HUDQuestion) HUDQuestion->removeSelf();
    canPlay = false;
    HUDEndPopUpLayer = display::newGroup(HUDLayer.get());
    // The panel runs from the left margin to the right edge and from the top bar to the bottom,
    // covering the ground and right wall too.
    const double pw = W() - leftWidth, ph = H() - topHeight;
    auto panel =
        display::newRect(HUDEndPopUpLayer.get(), leftWidth + pw / 2, topHeight + ph / 2, pw, ph);
    panel->setFillColor({0.1, 0.5, 0.1, 0.9});
    engine::TextOptions o;
    o.text =
        endText.empty() ? "BRAVO ! Le jeu est terminé, que veux-tu faire à présent ?" : endText;
    o.font = font();
    o.fontSize = 20;
    // Leaves 20 free on either side of the centred text.
    o.width = pw - 40;
    o.align = engine::TextAlign::Center;
    auto t = display::newText(HUDEndPopUpLayer.get(), o);
    t->setFillColor({1, 1, 1, 1});
    // Anchored at its top, so a longer text grows downwards from the same line.
    t->anchorY = 0;
    t->x = leftWidth + pw / 2;
    t->y = topHeight + 100;
    std::weak_ptr<MainGame> self = weak();
    for (int i = 1; i <= 3; ++i) {
        auto b = display::newImageRect(HUDEndPopUpLayer.get(), "Assets/common/back.png",
                                       BaseDir::Resources, 40, 40);
        if (!b) continue;
        // At a quarter, half and three quarters of the panel: with a left margin of 100 and pw 800
        // that is 300, 500 and 700. The three buttons do the same thing.
        b->x = leftWidth + pw * 0.25 * i;
        b->y = H() - 250;
        engine::onTap(b, [self](const engine::TapEvent&) {
            auto f = self.lock();
            if (!f) return true;
            Value items = f->data.get("items");
            // This also removes the button being tapped; f keeps the frame alive until the handler
            // is done.
            f->removeHUD();
            Value p = tbl();
            p.set("activity", "none");
            p.set("items", items);
            engine::composer().gotoScene(gameConfLoader().HOMESCREEN(), "", 0, p);
            return true;
        });
    }
}

}  // namespace app
