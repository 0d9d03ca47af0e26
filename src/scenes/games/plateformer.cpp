/*
 * Runs a side-scrolling world drawn from a theme record, and on top of it a game in which the
 * character jumps to the card with the right answer. Each frame scrolls the layers by the time
 * elapsed, moves the character against its own layer so that it keeps its place on screen, and
 * replaces pictures that have gone off to the left. Touching a card settles the question, but the
 * next one is asked when the hidden cards have scrolled away; the win is found at that same
 * moment. Runner does the drawing, recycling and scoring, while Plateformer adds the jump, the
 * platforms that switch on and off and the two card heights. The world must be drawn after physics
 * and frame are set up, since its pictures get bodies and go into the frame's layer.
 */
#include "scenes/games/plateformer.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/questionsManager.h"
#include "corelib/tools/Utilities.h"
#include "corelib/tools/anchors.h"
#include "corelib/tools/sheetinfo.h"
#include "corelib/ui/commonUi.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::DisplayObject;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace physics = engine::physics;

namespace {

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

// Takes the numbered items and then the named entries, so a list in the content may be written as
// an array or as a record.
std::vector<Value> listOf(const Value& v) {
    std::vector<Value> out;
    auto t = v.asTable();
    if (!t) return out;
    for (const auto& x : t->items()) out.push_back(x);
    for (const auto& [k, x] : t->entries()) out.push_back(x);
    return out;
}

// The picker puts the question on the frame through this.
class FrameQuestion : public app::questionsManager::QuestionDisplay {
  public:
    explicit FrameQuestion(app::MainGame* f) : f_(f) {}
    void setQuestion(const std::string& text, const Value& item) override {
        if (f_) f_->setQuestion(text, item);
    }

  private:
    // Borrowed from the scene's frame: the object lives for the length of one pickQuestion call.
    app::MainGame* f_;
};

}  // namespace

// ================================================================ runner engine

BaseDir Runner::contentFolder() const { return app::contentDir(); }

void Runner::say(const std::string& line) const { engine::Logger{logTag()}(line); }

BaseDir Runner::worldDir() const { return contentFolder(); }

// The leading slash is required because it joins the name to the folder: "/sky.png" is accepted,
// "sky.png" and a bare "/" are refused. An empty result means refused, and createImage then gives
// no picture.
std::string Runner::themeFile(const Value& entry) const {
    const std::string file = entry.get("file").asString("");
    // The name comes with the content: only a plain path below the game's folder.
    if (file.size() < 2 || file[0] != '/' || !app::safePath(std::string_view(file).substr(1))) {
        say(entryName() + " " + themeName() + ": field \"file\" (\"" + file +
            "\") is no plain path below the game's folder; picture refused");
        return "";
    }
    return folder + file;
}

// A whole number from 1 up to the key's randGap rounded down: 40.7 gives 1 to 40, and anything
// between 0 and 1 gives 1. Zero or less means no random part.
double Runner::randomGap(const Key& key) const {
    const double r = key.randGap;
    return r > 0 ? double(rnd(1, (long long)std::floor(std::max(1.0, r)))) : 0;
}

// Sets the common state, then builds in a fixed order: physics before the world, whose pictures
// receive bodies, and the frame before resetGame, which draws into it.
void Runner::createRunner(const std::string& mode, double gravityY) {
    layers.clear();
    cards.clear();
    character.reset();
    characterLayer = 0;
    // -1 means that the ground line is not known yet; drawWorld sets it from the first ground
    // picture.
    decorHeight = -1;
    currentQuestion = 1;
    validMove = true;
    layerSpeed = kLayerSpeed;
    assetSize = kAssetSize;
    questionKey = nullptr;
    questionLayer = nullptr;

    contentData.set("character", true);
    contentData.set("side", false);
    contentData.set("background", false);
    contentData.set("topHeight", 150);
    contentData.set("timer", false);
    preloadItemSounds();
    folder = contentData.get("path").asString("");
    usePhysics(0, gravityY);
    lastFrameTime = engine::runtime().now();
    auto& f = buildFrame(mode);
    f.showRoundedRect(true);
    resetGame();

    onEnterFrame([this](const engine::FrameEvent&) { enterFrame(); });
    onCollision([this](const physics::CollisionEvent& e) {
        // After a card is touched, validMove stays false until nextQuestion, so one question
        // cannot be answered twice.
        if (e.phase != "began" || !validMove) return;
        if (!e.object1 || !e.object2 || e.object1->name.empty() || e.object2->name.empty()) return;
        contact(*e.object1, *e.object2);
    });
}

// The world is on screen before the countdown starts; enterFrame holds it still until the frame
// says that play may go on.
void Runner::resetGame() {
    stopAll();
    drawWorld();
    currentQuestion = 1;
    after(kCountdownDelayMs, [this] {
        if (frame) frame->startStarter();
    });
}

// Each early return leaves no layers and no character, and the frame loop then has nothing to
// move.
void Runner::drawWorld() {
    const engine::Logger log(logTag());
    const std::string themePath = folder + "/" + themeName();
    theme = corelib::Utilities::extractJsonDataAtPath(themePath, worldDir());
    if (!theme.isTable() || !theme.get("layer").isTable()) {
        log("no world: the theme \"" + themePath + "\" cannot be read");
        theme = Value();
        return;
    }
    // The sheet first: without a character there is no world to run in.
    const std::string sheetPath = folder + "/character.json";
    std::shared_ptr<const corelib::SheetInfo> info;
    try {
        auto text = engine::files::readFile(sheetPath, worldDir());
        // Thrown so that an unreadable file and a malformed sheet end in the same message below.
        if (!text) throw corelib::SheetError("cannot be read");
        info = corelib::SheetInfo::fromJson(*text, sheetPath);
    } catch (const std::exception& e) {
        log("no world: the character sheet \"" + sheetPath + "\": " + e.what());
        return;
    }
    sheet_ = engine::newImageSheet(folder + "/character.png", worldDir(),
                                   corelib::engineSheetOptions(*info));
    if (!sheet_ || sheet_->frameCount() < 1) {
        log("no world: no picture for the character sheet");
        sheet_.reset();
        return;
    }

    sceneLayer = display::newGroup(frame->activityLayer.get());
    sceneLayer->name = "runnerWorld";
    const auto layerList = listOf(theme.get("layer"));
    if (layerList.empty()) log(entryName() + " " + themeName() + ": no \"layer\" to draw");
    // questionLayer and questionKey point into these vectors, so room is reserved first: growing a
    // vector later would move its elements and leave the pointers dangling. The same holds for the
    // keys of each layer.
    layers.reserve(layerList.size());
    const double W = display::contentWidth(), H = display::contentHeight();
    for (size_t i = 0; i < layerList.size(); ++i) {
        layers.emplace_back();
        Layer& L = layers.back();
        // The layer's number is also its speed factor: the third layer moves three times as fast
        // as the first. characterLayer uses it to recognise the character's layer.
        L.speed = int(i + 1);
        L.group = display::newGroup(sceneLayer.get());
        L.group->name = "runnerLayer" + std::to_string(i + 1);
        auto images = layerList[i].get("layerImage").asTable();
        if (!images) {
            log(entryName() + " " + themeName() + ": layer " + std::to_string(i + 1) +
                " has no \"layerImage\" record; left empty");
            continue;
        }
        // The ground line must be known before the cards and the character.
        std::vector<std::pair<std::string, Value>> keys;
        // The order is put right within one layer only, so the question record has to be in the
        // ground's layer or a later one for decorHeight to be known.
        for (const auto& [k, v] : images->entries())
            if (k != "question" && v.isTable()) keys.emplace_back(k, v);
        Value q = images->get("question");
        if (q.isTable()) keys.emplace_back("question", q);
        L.keys.reserve(keys.size());
        for (auto& [name, rec] : keys) {
            L.keys.push_back(Key{name, rec.get("layerImageInfo"), rec.get("layerImageList"), {}});
            Key& key = L.keys.back();
            if (!key.info.isTable()) key.info = Value(Table::make());
            namespace cn = app::contentNumbers;
            const std::string where = entryName() + " " + themeName() + " " + name;
            const Value pos = key.info.get("position");
            key.x = cn::shareOr(pos, "x", 0, where) * W;
            // A line's y is a share of the height; the question's, where the
            // cards' room is measured from, is in pixels.
            key.y = name == "question" ? cn::coordinateOr(pos, "y", 0, where)
                                       : cn::shareOr(pos, "y", 0, where);
            key.gap = cn::coordinateOr(key.info, "gap", 0, where);
            key.randGap = cn::coordinateOr(key.info, "randGap", 0, where);
            double x = key.x;
            // The pointers are set before nextQuestion because makeCard hangs the cards in
            // questionLayer. The character comes after the cards and so starts out above them.
            if (name == "question") {
                questionLayer = &L;
                questionKey = &key;
                nextQuestion(x);
                createCharacter(L);
                continue;
            }
            // The same product as in scrollLayers, so a recycled picture stands on the same line
            // as the first ones.
            const double y = key.y * H;
            // Recycling draws only from the entries that gave a picture.
            Value usable(Table::make());
            for (const Value& entry : listOf(key.list)) {
                if (!entry.isTable()) continue;
                if (auto img = createImage(L, key, entry, x, y)) {
                    key.images.push_back(img);
                    usable.push(entry);
                    if (name == "ground" && decorHeight == -1)
                        decorHeight = groundLine(entry, *img, y);
                }
                // The step is taken even when the entry gave no picture: with x = 0 and a gap of
                // 300, a refused second entry leaves a hole at 300 and the third still stands at
                // 600.
                x += key.gap + randomGap(key);
            }
            key.list = usable;
        }
    }
    if (character && bringCharacterForwardAtBuild()) character->parent()->toFront(character.get());
    // Taken again after loading, so the time spent drawing the world does not count as a first,
    // huge step.
    lastFrameTime = engine::runtime().now();
}

// Density falls as the area grows, so density times area stays kBodyWeight whatever the picture's
// size: 200 by 100 gets kBodyWeight / 20000, and twice that area gets half the density. A picture
// without area gets 1 instead of a division by zero.
double Runner::imageDensity(const DisplayObject& img) const {
    const double area = img.width() * img.height();
    return area > 0 ? kBodyWeight / area : 1;
}

// Counts y as the picture's lower edge: a ground picture 80 high at y = 600 gives 520 as the line
// to run on.
double Runner::groundLine(const Value&, const DisplayObject& img, double y) const {
    return y - img.height();
}

// Used both for the first drawing and for recycling, so both give the picture the same name,
// anchor and body. Null means no picture, and the callers then leave it out of the row.
engine::DisplayObjectRef Runner::createImage(Layer& layer, Key& key, const Value& entry, double x,
                                             double y) {
    const std::string file = themeFile(entry);
    if (file.empty()) return nullptr;
    auto img = display::newImage(layer.group.get(), file, worldDir());
    if (!img) {
        say("no picture \"" + file + "\" for \"" + key.name + "\"");
        return nullptr;
    }
    img->name = key.name;
    // The anchor first: the body follows the picture's bounds.
    const Value ref = key.info.get("position").get("refPoint");
    corelib::anchor(img.get(), ref.isString() ? ref.asString() : "Center");
    img->x = x;
    img->y = y;
    if (key.info.get("physic").truthy()) {
        physics::BodyOptions o;
        o.type = physics::BodyType::Static;
        physics::Element el;
        el.density = imageDensity(*img);
        el.friction = 0.3;
        el.bounce = 0;
        o.elements = {el};
        auto body = physics::addBody(img, o);
        // Such platforms start switched off, and plateformEnable turns them on when the character
        // is above them.
        if (body && key.name == "plateform" && switchesPlatforms()) body->setActive(false);
    }
    return img;
}

void Runner::createCharacter(Layer& layer) {
    if (!sheet_) return;
    engine::SequenceData seq;
    seq.name = "run";
    seq.start = 1;
    seq.count = sheet_->frameCount();
    // The time is for the whole cycle, so each frame lasts kCharacterFrameMs however many the
    // sheet has.
    seq.time = kCharacterFrameMs * seq.count;
    seq.loopCount = 0;
    character = display::newSprite(layer.group.get(), sheet_, {seq});
    character->name = "character";
    character->xScale = character->yScale = 1;
    character->y = characterStartY();
    character->play();
    characterLayer = layer.speed;
    addCharacterBody();
    const Value position = theme.get("character").get("position");
    if (!theme.get("character").isNil() && !position.isTable())
        say(entryName() + " " + themeName() + ": the \"character\" gives no \"position\" record");
    character->x +=
        app::contentNumbers::coordinateOr(position, "x", 0, entryName() + " " + themeName()) +
        app::leftWallWidth;
    // Adds the middle between the top bar and the ground line: with a bar of 100 and a line at 500
    // the character starts 300 below characterStartY.
    character->y += (app::topBarHeight + decorHeight) / 2;
    // Read after the last change of position: Plateformer's update puts the character back to this
    // x every frame.
    characterX = character->x;
    characterLastY = character->y;
}

void Runner::addCharacterBody() {
    physics::BodyOptions o;
    o.type = physics::BodyType::Dynamic;
    // Upright whatever it meets: its rotation is put back every frame anyway.
    o.isFixedRotation = true;
    physics::Element el;
    el.density = imageDensity(*character);
    el.friction = 0.3;
    el.bounce = 0.2;
    o.elements = {el};
    physics::addBody(character, o);
}

// x is a position within the question's layer. The count rises on right answers alone, so a wrong
// one brings another question without progress. With 5 questions, the fifth right answer makes it
// 6, and the win follows here once those cards are gone.
void Runner::nextQuestion(double x) {
    validMove = true;
    removeQuestion();
    if (currentQuestion > maxQuestions) {
        layerSpeed = 1;
        if (character) {
            // Without its body the character fades where it is and no longer falls or collides.
            physics::removeBody(character.get());
            engine::TweenParams p;
            p.props = {{"alpha", 0}};
            p.time = kWinFadeMs;
            tween(character, p);
        }
        won();
        return;
    }
    askQuestion(x);
}

// Removing a card's group takes its picture, text and burst along. The list is emptied too,
// because scrollLayers steers by its first and last card.
void Runner::removeQuestion() {
    for (auto& c : cards)
        if (c->group) c->group->removeSelf();
    cards.clear();
}

// The display adapter lets the picker set the question's text on the frame while it chooses. No
// question found gives nil, which callers read as an empty list.
Value Runner::pickQuestion(const std::string& difficulty) {
    FrameQuestion display(frame.get());
    Value q = app::questionsManager::getFindQuestionFromAssetList(
        contentData.get("items"), difficulty, app::translations().getLanguage("en"), &display);
    return q.isTable() ? q.get("elementList") : Value();
}

// The card, its picture and its body belong to one group, so the whole card scrolls and disappears
// as one. The name "question" on the group is what contact looks for.
std::shared_ptr<Runner::Card> Runner::makeCard(const Value& item, int number, double x, double y,
                                               const std::vector<BaseDir>& cardDirs,
                                               const std::vector<BaseDir>& itemDirs) {
    const engine::Logger log(logTag());
    auto c = std::make_shared<Card>();
    c->item = item;
    c->isAnswer = item.get("isAnswer").truthy();
    c->number = number;
    auto* parent = questionLayer ? questionLayer->group.get() : sceneLayer.get();
    c->group = display::newGroup(parent);
    c->group->name = "question";
    c->group->x = x;
    c->group->y = y;

    // Tries the folders in the order given and takes the first that has the file; null leaves the
    // caller to draw a replacement.
    auto load = [](engine::Group* g, const std::string& path, const std::vector<BaseDir>& dirs,
                   double side) -> engine::DisplayObjectRef {
        if (path.empty()) return nullptr;
        for (BaseDir d : dirs)
            if (engine::files::exists(path, d))
                return display::newImageRect(g, path, d, side, side);
        return nullptr;
    };
    const std::string licence = contentData.get("licence").asString("");
    if (app::safeComponent(licence))
        c->card = load(c->group.get(),
                       app::contentPath() + "/interface/" + licence + "/all/card_front.png",
                       cardDirs, assetSize);
    if (!c->card) {
        log("no card picture for the series \"" + licence + "\": a plain card");
        auto r =
            display::newRoundedRect(c->group.get(), 0, 0, assetSize, assetSize, assetSize / 10);
        r->setFillColor({1, 1, 1, 1});
        r->stroke = engine::Paint::solid({0.2, 0.2, 0.3, 1});
        r->strokeWidth = 3;
        c->card = r;
    }
    const std::string img = item.get("img").asString("");
    c->picture = load(c->group.get(), img, itemDirs, 0.9 * assetSize);
    if (!c->picture) {
        // The card still names its item, so the question can be answered.
        log("no picture \"" + img + "\" for a card");
        engine::TextOptions o;
        o.text = item.get("id").asString("");
        o.font = app::globals().fawnFont;
        o.fontSize = assetSize / 6;
        o.width = 0.9 * assetSize;
        o.align = engine::TextAlign::Center;
        auto t = display::newText(c->group.get(), o);
        t->setFillColor({0.1, 0.1, 0.2, 1});
        c->picture = t;
    }

    physics::BodyOptions o;
    o.type = physics::BodyType::Static;
    physics::Element el;
    // A sensor reports the touch without stopping the character. The box has a fixed size, so it
    // stays the same whichever picture or text the card ends up with.
    el.isSensor = true;
    el.boxWidth = el.boxHeight = assetSize;
    o.elements = {el};
    physics::addBody(c->group, o);
    return c;
}

// The two objects may come in either order. The card is then found by identity, so a contact with
// a group no longer in the list is ignored.
void Runner::contact(DisplayObject& a, DisplayObject& b) {
    DisplayObject* other = a.name == "character" ? &b : b.name == "character" ? &a : nullptr;
    if (!other || other->name != "question") return;
    for (auto& c : cards)
        if (c->group.get() == other) {
            touchCard(*c);
            return;
        }
}

void Runner::touchCard(Card& c) {
    validMove = false;
    if (c.isAnswer) {
        corelib::commonUI::winSound();
        c.burst = corelib::commonUI::explosion(c.group.get(), true, c.card);
    } else {
        c.burst = corelib::commonUI::explosion(c.group.get(), false, c.card);
    }
    // The card is hidden, not removed: its place in the layer still tells scrollLayers when to ask
    // the next question.
    if (c.card) c.card->isVisible = false;
    if (c.picture) c.picture->isVisible = false;
    if (c.isAnswer) {
        if (frame) frame->addScore(1);
        ++currentQuestion;
    } else {
        corelib::commonUI::failSound();
    }
    if (c.burst) {
        // It stays in its card (and goes with it); its last frame is not left showing.
        std::weak_ptr<engine::Sprite> weak = c.burst;
        c.burst->setSpriteListener([weak](const engine::SpriteEvent& e) {
            if (auto s = weak.lock(); s && e.phase == "ended") s->isVisible = false;
        });
        c.burst->play();
    }
}

void Runner::enterFrame() {
    const double now = engine::runtime().now();
    const double dt = (now - lastFrameTime) / 1000;
    // Updated before the test for play, so waiting time is dropped: after a pause of ten seconds
    // the next step covers one frame, not ten seconds.
    lastFrameTime = now;
    if (!frame || !frame->canPlay) return;
    update(dt);
}

void Runner::scrollLayers(double dt) {
    const double H = display::contentHeight();
    for (auto& L : layers) {
        // With layerSpeed 60, layer 2 and 0.02 seconds, the layer moves 2.4 to the left, and the
        // character inside it moves 2.4 to the right to stay in place on screen.
        const double d = L.speed * layerSpeed * dt;
        L.group->x -= d;
        if (L.speed == characterLayer && character) {
            character->x += d;
            characterX = character->x;
        }
        for (auto& key : L.keys) {
            beforeKey(key);
            const bool question = &key == questionKey;
            if (question ? cards.empty() : key.images.empty()) continue;
            DisplayObject& first = question ? *cards.front()->group : *key.images.front();
            // The first picture is the leftmost. At x = 100 and 200 wide it is replaced once its
            // layer has passed -300. Using the full width makes sure it is out of sight even when
            // anchored at its left edge.
            if (L.group->x >= -(first.x + first.width())) continue;
            const DisplayObject& last = question ? *cards.back()->group : *key.images.back();
            // Worked out before anything is removed, since the last picture can also be the first.
            // It is a position within the layer, so the distance already scrolled does not matter.
            const double x = last.x + key.gap + randomGap(key);
            if (question) {
                nextQuestion(x);
                // Not once the game is over: the win has its own voice.
                if (frame && frame->endType.empty()) frame->showQuestion();
                continue;
            }
            const double y = key.y * H;
            // The picture leaves at the front and its successor joins at the back, which keeps the
            // row sorted from left to right. If the new one cannot be made, the row is one
            // shorter.
            key.images.front()->removeSelf();
            key.images.pop_front();
            const auto list = listOf(key.list);
            if (list.empty()) continue;
            const Value& entry = list[size_t(rnd(1, (long long)list.size()) - 1)];
            if (auto img = createImage(L, key, entry, x, y)) key.images.push_back(img);
        }
    }
}

// The vertical speed is kept, so gravity and the jump go on working.
void Runner::keepUpright() {
    if (!character) return;
    character->rotation = 0;
    if (auto* body = physics::bodyOf(character.get())) {
        // It runs with the world, never across it.
        body->setLinearVelocity(0, body->linearVelocity().y);
        body->setAngularVelocity(0);
    }
}

// The cards go while their layer still exists, and the two raw pointers are cleared because the
// layers they pointed into are gone.
void Runner::onDestroy() {
    removeQuestion();
    layers.clear();
    character.reset();
    sceneLayer.reset();
    sheet_.reset();
    questionKey = nullptr;
    questionLayer = nullptr;
}

// ================================================================ platform game

void Plateformer::onCreate() {
    jumpState = "none";
    NbTopAnswers = NbBottomAnswers = 0;
    tutorial = "plateformer";
    createRunner(app::MainGame::gameMode::time, kGravity);
    // The world was drawn inside createRunner, so the frame's front is raised above it afterwards.
    if (frame->front && frame->front->parent()) frame->front->parent()->toFront(frame->front.get());
    frame->setTarget(maxQuestions);
    onTap([this](const engine::TapEvent&) {
        characterJump();
        return false;
    });
}

// Restores the speed that the win lowers to 1.
void Plateformer::onShow() { layerSpeed = kLayerSpeed; }

// Card 1 goes above the middle of the free height and any other below it. With T = 150 and a
// height of 600 the middle is 150 + 350 * 0.5 = 325; a spacing of 200 would then give 205 and 401.
double Plateformer::cardY(int number) const {
    const double T = frame ? frame->topHeight : 150;
    const double M = T + (display::contentHeight() - 100 - T) * 0.5;
    return number == 1 ? M - 0.6 * spacebetweenAssetAndPlateform
                       : M + 0.38 * spacebetweenAssetAndPlateform;
}

void Plateformer::update(double dt) {
    if (character) {
        // y grows downwards, so the first frame in which it has increased marks the top of the
        // jump: 290, 285, 286 turns "start" into "fall" at 286.
        if (jumpState == "start" && character->y > characterLastY) jumpState = "fall";
        characterLastY = character->y;
        // Undoes a sideways push from a collision, before scrollLayers moves the character along
        // with its layer.
        character->x = characterX;
    }
    scrollLayers(dt);
    keepUpright();
    // Recycled pictures and new cards are added above the character, so it is raised again every
    // frame.
    if (character && character->parent()) character->parent()->toFront(character.get());
}

void Plateformer::addCharacterBody() {
    Runner::addCharacterBody();
    auto* body = physics::bodyOf(character.get());
    if (!body) return;
    // A platform switched on beside the character would push it sideways: it
    // meets the character only from above (as it was before this step).
    body->setPreCollisionListener([this](const physics::CollisionEvent& e) {
        if (!e.other || e.other->name != "plateform" || !character || !e.setEnabled) return;
        // The platform's top edge is compared with the character's feet, with 1 of tolerance. A
        // platform 40 high centred at 400 has its top at 380: feet at 390 pass through, feet at
        // 380 land.
        const double top = e.other->y - e.other->anchorY * e.other->height();
        if (character->y + character->height() / 2 > top + 1) e.setEnabled(false);
    });
}

// The state goes from "none" to "start" here, to "fall" in update and back to "none" on the
// ground, so a second jump cannot begin in the air. Storing the height makes the test for falling
// begin from the take-off point.
void Plateformer::characterJump() {
    if (!frame || !frame->canPlay || jumpState != "none" || !character) return;
    auto* body = physics::bodyOf(character.get());
    if (!body) return;
    jumpState = "start";
    characterLastY = character->y;
    body->applyForceAtCenter(0, -jumpForce);
}

void Plateformer::beforeKey(Key& key) {
    if (key.name == "plateform") plateformEnable(key);
}

// The first platform decides for the whole row. It is switched on when the character is above its
// top, and off when the jump is over. As only the ground ends a jump, a platform stays solid under
// a character that has landed on it.
void Plateformer::plateformEnable(Key& key) {
    if (key.images.empty() || !character) return;
    auto& first = *key.images.front();
    auto* firstBody = physics::bodyOf(&first);
    if (!firstBody) return;
    auto all = [&key](bool on) {
        for (auto& img : key.images)
            if (auto* b = physics::bodyOf(img.get())) b->setActive(on);
    };
    if (character->y < first.y - first.height() / 2 && !firstBody->isActive())
        all(true);
    else if (jumpState == "none" && firstBody->isActive())
        all(false);
}

void Plateformer::contact(DisplayObject& a, DisplayObject& b) {
    DisplayObject* other = a.name == "character" ? &b : b.name == "character" ? &a : nullptr;
    if (!other) return;
    if (other->name == "ground") {
        // A ground contact during "start" is ignored, so touching the ground at take-off does not
        // end the jump at once.
        if (jumpState == "fall") jumpState = "none";
        return;
    }
    Runner::contact(a, b);
}

void Plateformer::askQuestion(double x) {
    Value list = pickQuestion(app::questionsManager::DIFFICULTY_SPECIAL);
    auto els = listOf(list);
    if (els.empty()) return;
    // Keeps the right answer from being at the same height three times running. After two below, a
    // third draw below brings the count to 3, the two cards are swapped and the answer goes above,
    // with the counts restarted at 1 above and 0 below. The other direction works the same way.
    if (els.size() >= 2) {
        if (els[1].get("isAnswer").truthy()) {
            ++NbBottomAnswers;
            NbTopAnswers = 0;
        } else {
            NbBottomAnswers = 0;
            ++NbTopAnswers;
        }
        if (NbBottomAnswers >= 3) {
            std::swap(els[0], els[1]);
            NbTopAnswers = 1;
            NbBottomAnswers = 0;
        }
        if (NbTopAnswers >= 3) {
            std::swap(els[0], els[1]);
            NbTopAnswers = 0;
            NbBottomAnswers = 1;
        }
    }
    // Cards are numbered from 1 and share the same x, so the character meets them together and the
    // height of its path decides which one it touches.
    for (size_t i = 0; i < els.size(); ++i)
        cards.push_back(createTarget(els[i], int(i + 1), int(els.size()), x));
}

std::shared_ptr<Runner::Card> Plateformer::createTarget(const Value& item, int number, int,
                                                        double x) {
    return makeCard(item, number, x, cardY(number), {contentFolder()}, {contentFolder()});
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.plateformer", scenes::Plateformer);
