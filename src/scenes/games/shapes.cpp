/*
 * Runs a colour sorting game in which a train brings one wagon per colour and the child drags each
 * item onto the wagon of its own colour. Items are filtered when the scene is created; start then
 * builds the train, binds the items to its wagons and sends it in, in that order, since each step
 * uses the one before. Timers during the ride release the clouds and then the items. Each right
 * drop lowers itemCount, and zero sends the train off and wins. An item's slot number links it to
 * its place and its cloud throughout.
 */
#include "scenes/games/shapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/game/gameTools.h"
#include "app/game/starUiEffect.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/uiMaker.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::Point;
using engine::Value;
namespace display = engine::display;
namespace easing = engine::easing;

namespace {

const engine::Logger slog("COLOR SORT");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }

// Both ends are included, as draw counts from 1: rnd(7, 15) is 6 plus a draw of 1 to 9.
long long rnd(long long lo, long long hi) { return lo - 1 + app::gameTools::draw(hi - lo + 1); }

const char* const kColours[] = {"blue", "brown",  "green", "orange",
                                "pink", "purple", "red",   "yellow"};

// An exact match, so an empty colour or one in capitals has no wagon.
bool hasWagon(const std::string& c) {
    return std::find(std::begin(kColours), std::end(kColours), c) != std::end(kColours);
}

std::string cloudPath() { return app::contentPath() + "/items/Fimbo/nature/cloud.png"; }

}  // namespace

// ---------------------------------------------------------------- layout

std::vector<std::string> Shapes::pickColors(const std::vector<Value>& items) {
    // Keeps the order of first appearance, which becomes the order of the wagons behind the
    // locomotive: red, blue, red gives red, blue.
    std::vector<std::string> out;
    for (const auto& item : items) {
        const std::string c = item.get("color").asString();
        if (!c.empty() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

Point Shapes::slotPoint(int slot) {
    // Fills three columns from the left, two rows in each: slot 0 is (-0.325 W, 0), slot 3 is (0,
    // 0.25 H). The points are relative to itemGroup, which puts the rows at 0.25 H and 0.5 H on
    // the screen.
    const int column = slot / 2, row = slot % 2;
    return {(column - 1) * 0.325 * W(), row * 0.25 * H()};
}

Point Shapes::wagonCentre(const Wagon& w) {
    // Taken from the bounds on the screen, so the train's position and scale and the wagon's
    // bottom anchor are already counted in, and the result can be compared with a touch.
    auto b = w.image->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

std::string Shapes::colorPath(const std::string& color) const {
    // The folder is in lower case, with English when there is no secondary language. The unsigned
    // char matters because tolower is undefined for negative values.
    std::string lang = app::translations().getSecondaryLanguage("en");
    std::transform(lang.begin(), lang.end(), lang.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return app::contentPath() + "/loc/common/" + lang + "/" + color + ".mp3";
}

void Shapes::onCreate() {
    tutorial = "train";
    contentData.set("timer", false);
    contentData.set("showscore", true);

    // Only items that can ride: a colour with a wagon frame; six slots.
    for (auto& item : entryItems()) {
        const std::string c = item.get("color").asString();
        if (!hasWagon(c)) {
            slog("item " + item.get("id").asString() + " left out: no wagon for colour \"" + c +
                 "\"");
            continue;
        }
        // Checked after the colour, so an item without a wagon does not use up a slot.
        if (int(items.size()) == itemTotal) {
            slog("more than six items: " + item.get("id").asString() + " left out");
            continue;
        }
        items.push_back(item);
    }
    for (auto& item : items) {
        const std::string a = item.get("audio").asString();
        if (!a.empty()) preloadSound(a, app::contentDir());
    }
    preloadSound(winPath);
    preloadSound(losePath);
    // One voice per distinct colour, under the same path that playColorName builds later.
    for (const auto& c : pickColors(items)) preloadSound(colorPath(c), app::contentDir());

    // The train leaves once every item laid out is on board, however few.
    itemCount = int(items.size());
    auto& f = buildFrame();
    f.setTarget(itemCount);
    if (items.empty()) nothingToPlay("no item has a wagon for its colour");
    auto* layer = f.activityLayer.get();

    if (auto bg = display::newImage(layer, "Assets/game/bg_shapes.jpg")) {
        corelib::commonUI::bestFill(bg);
        background = bg;
    }
    trainGroup = display::newGroup(layer);
    trainGroup->name = "train";
    trainGroup->x = W() / 2;
    itemGroup = display::newGroup(layer);
    itemGroup->name = "items";
    itemGroup->x = W() / 2;
    itemGroup->y = 0.25 * H();
    decorGroup = display::newGroup(layer);
    decorGroup->name = "decor";
    decorGroup->x = W() / 2;
    decorGroup->y = 0.92 * H();
    double railH = 0;
    if (auto rail = display::newImage(decorGroup.get(), "Assets/game/railroad_shapes.png")) {
        const double s = rail->width() > 0 ? W() / rail->width() : 1;
        rail->xScale = rail->yScale = s;
        railH = rail->height() * s;
    }
    if (auto barrier = display::newImage(decorGroup.get(), "Assets/game/barrier_shapes.png")) {
        barrier->xScale = barrier->yScale = 0.5;
        barrier->x = 0.45 * W();
        // Puts the barrier's lower edge railH below the decor line: with railH 60 and a picture
        // 200 high, drawn at 100, the centre goes to 10 and the edge to 60.
        barrier->y = railH - barrier->height() * 0.5 / 2;
    }
}

void Shapes::onShow() {
    frame->startStarter([this] { start(); });
}

void Shapes::onHide() {
    // The smoke is on the stage, outside the scene's view.
    for (auto& p : puffs) p->removeSelf();
    puffs.clear();
}

void Shapes::onDestroy() {
    // Repeating onHide does no harm, as it empties the list of puffs it removes.
    onHide();
    for (auto& g : {trainGroup, itemGroup, decorGroup})
        if (g) g->removeSelf();
    wagonTable.clear();
    itemTable.clear();
    cloudTable.clear();
    items.clear();
}

// ---------------------------------------------------------------- the start

void Shapes::start() {
    if (!frame || !frame->activityLayer) return;
    colors = pickColors(items);
    createTrain();
    pickItems();
    moveTrain();
}

// Builds the train from the locomotive leftwards with every bottom at y 0, then shifts the parts
// so that the group's origin is the train's centre, and at last scales and places the group.
void Shapes::createTrain() {
    auto& maker = corelib::uiMaker();
    Value loco(engine::Table::make());
    loco.set("type", "animation");
    loco.set("sheet", trainSheet);
    loco.set("path", "Assets/game/anim_train_24fps.png");
    loco.set("fps", 24);
    loco.set("frames", 16);
    locomotive = maker.makeObject(loco, Value(), Value(), kName);
    if (!locomotive) {
        slog("no locomotive: a plain one stands in");
        locomotive = display::newRect(nullptr, 0, 0, 340, 250);
        std::static_pointer_cast<engine::Rect>(locomotive)->setFillColor({0.2, 0.2, 0.25, 1});
    }
    locomotive->name = "locomotive";
    trainGroup->insert(locomotive);
    locomotive->anchorY = 1;
    locomotive->x = 0;
    locomotive->y = 0;
    engine::DisplayObjectRef prev = locomotive;
    for (const auto& c : colors) {
        Value d(engine::Table::make());
        d.set("type", "sheet");
        d.set("sheet", wagonSheet);
        d.set("path", "Assets/game/sprite_wagons.png");
        d.set("framename", "wagon_" + c);
        auto img = maker.makeObject(d, Value(), Value(), kName);
        if (!img) {
            slog("no wagon frame for " + c);
            img = display::newRect(nullptr, 0, 0, 290, 150);
        }
        img->name = "wagon_" + c;
        trainGroup->insert(img);
        img->anchorY = 1;
        img->y = 0;
        // Edge to edge with the vehicle in front, then moved right by overlap: behind a locomotive
        // 340 wide, a wagon 290 wide gets -170 - 145 + overlap.
        img->x = prev->x - prev->width() / 2 - img->width() / 2 + overlap;
        auto w = std::make_shared<Wagon>();
        w->image = img;
        w->color = c;
        wagonTable.push_back(w);
        prev = img;
    }
    // The group's origin at the train's centre, its bottom on the decor line.
    double left = locomotive->x - locomotive->width() / 2,
           right = locomotive->x + locomotive->width() / 2, height = locomotive->height();
    // The right edge stays the locomotive's, as the wagons extend to the left; the height is that
    // of the tallest part.
    for (auto& w : wagonTable) {
        left = std::min(left, w->image->x - w->image->width() / 2);
        height = std::max(height, w->image->height());
    }
    // With edges at -600 and 170 the middle is -215, so the locomotive moves to 215 and the train
    // reaches 385 either way. The added half height centres it vertically too.
    const double mid = (left + right) / 2;
    for (auto& c : trainGroup->children()) {
        c->x -= mid;
        c->y += height / 2;
    }
    double scale = 1;
    // A long train is shrunk to the screen's width, a short one is left at its size. The exit in
    // leave counts on that limit.
    if (right - left > W()) scale = W() / (right - left);
    trainGroup->xScale = trainGroup->yScale = scale;
    trainWidth = (right - left) * scale;
    trainHeight = height * scale;
    // The front of the train touches the left edge of the screen from outside, and its wheels
    // stand on the decor line.
    trainGroup->x = -trainWidth / 2;
    trainGroup->y = decorGroup->y - trainHeight / 2;
    // The top of the locomotive's chimney, where smoke and clouds start.
    const double locoTop = locomotive->y - locomotive->height();
    // An invisible point inside the train's group, so it travels and scales with the train. Its
    // place is worked out after the shift above, from the locomotive's final position.
    auto point = display::newRect(trainGroup.get(), locomotive->x + 0.28 * locomotive->width(),
                                  locoTop + 0.12 * locomotive->height(), 1, 1);
    point->alpha = 0;
    point->name = "chimney";
    chimney = point;
}

Point Shapes::chimneyIn(const engine::Group& g) const {
    // Goes through screen coordinates, so the answer is right for any group and for the moment of
    // the call, even in mid ride.
    const Point c = chimney->localToContent(0, 0);
    return g.contentToLocal(c.x, c.y);
}

void Shapes::pickItems() {
    for (size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        auto it = std::make_shared<Item>();
        it->slot = int(i);
        it->color = item.get("color").asString();
        it->audio = item.get("audio").asString();
        // The wagons were made from these same items' colours, so createTrain has to run first for
        // this search to find them.
        for (auto& w : wagonTable)
            if (w->color == it->color) it->goodWagons = w;
        engine::DisplayObjectRef pic = newItemImage(itemGroup.get(), item, itemWidth);
        if (!pic) {
            auto disc = display::newCircle(itemGroup.get(), 0, 0, itemWidth / 2);
            disc->setFillColor({0.8, 0.8, 0.8, 1});
            pic = disc;
        }
        pic->name = "item" + std::to_string(i + 1);
        const Point s = slotPoint(int(i));
        // The home position, to which a wrong drop and the tutorial bring the item back.
        it->startX = pic->x = s.x;
        it->startY = pic->y = s.y;
        pic->isVisible = false;
        pic->xScale = pic->yScale = 0.1;
        it->image = pic;
        if (it->goodWagons) {
            auto b = it->goodWagons->image->contentBounds();
            // Dividing by 2.4 makes the target narrower than the wagon: one 240 wide accepts 100
            // to either side of its centre, not 120, which leaves a gap between neighbours. The
            // height counts in full.
            it->halfWidth = (b.xMax - b.xMin) / 2.4;
            it->halfHeight = (b.yMax - b.yMin) / 2;
        }
        itemTable.push_back(it);
    }
}

// ---------------------------------------------------------------- the arrival

void Shapes::moveTrain() {
    if (auto* s = dynamic_cast<engine::Sprite*>(locomotive.get())) s->play();
    auto p = engine::tweenOver({{"x", W() / 2}}, trainTravelMs, easing::inOutCubic);
    p.onComplete = [this] {
        trainStopped = true;
        if (auto* s = dynamic_cast<engine::Sprite*>(locomotive.get())) s->pause();
        if (smoke) stopListening(smoke);
        smoke = 0;
    };
    tween(trainGroup, p);

    // -1 means that no second has been seen yet. If the train starts at 12.4 s, the first frame
    // just notes 12 and the first puff comes at 13.
    lastSecond = -1;
    smoke = onEnterFrame([this](const engine::FrameEvent&) {
        const long long second = (long long)std::floor(engine::runtime().now() / 1000);
        if (second == lastSecond) return;
        const bool first = lastSecond < 0;
        lastSecond = second;
        if (first) return;  // a puff at each new whole second
        // Placed on the stage itself, where the chimney's screen position can be used as it is and
        // the smoke stays behind as the train moves on.
        auto puff = display::newImage(&display::stage(), cloudPath(), app::contentDir());
        if (!puff) return;
        const Point c = chimney->localToContent(0, 0);
        puff->x = c.x;
        puff->y = c.y;
        puff->xScale = puff->yScale = 0.1;
        puff->name = "smoke";
        puffs.push_back(puff);
        auto rise = engine::tweenOver(
            {{"y", 0.3 * H()}, {"xScale", 0.5}, {"yScale", 0.5}, {"alpha", 0.1}}, 3000);
        // onHide may drop the puff before it has finished rising, so the callback looks whether it
        // still exists.
        std::weak_ptr<engine::DisplayObject> weak = puff;
        rise.onComplete = [this, weak] {
            if (auto p = weak.lock()) {
                p->removeSelf();
                std::erase(puffs, p);
            }
        };
        tween(puff, rise);
    });

    // Spreads the clouds evenly so that the last one leaves the chimney 2000 ms before the train
    // stops. All slots get a cloud, also those without an item.
    const double gap = (trainTravelMs - smokeDelayMs - 2000) / itemTotal;
    for (int i = 1; i <= itemTotal; ++i)
        after(smokeDelayMs + i * gap, [this, i] { createCloud(i); });
    after(popTimeMs, [this] { popItems(); });
}

void Shapes::createCloud(int i) {
    auto cloud = display::newImage(itemGroup.get(), cloudPath(), app::contentDir());
    if (!cloud) {
        slog("no cloud picture " + cloudPath());
        // An empty entry keeps the table's index equal to the slot, on which destroyCloud relies.
        cloudTable.push_back(nullptr);
        return;
    }
    cloud->name = "cloud";
    // Behind the items, which were added to the same group earlier and would otherwise be covered.
    itemGroup->toBack(cloud.get());
    const Point from = chimneyIn(*itemGroup), slot = slotPoint(i - 1);
    cloud->x = from.x;
    cloud->y = from.y;
    cloud->xScale = cloud->yScale = 0.3;
    tween(cloud, engine::tweenOver({{"x", slot.x}, {"y", slot.y}}, cloudFlightMs));
    // The growth is a second tween beside the flight: it begins 1.5 s after the cloud has left the
    // chimney.
    auto grow = engine::tweenOver({{"xScale", 0.8}, {"yScale", 0.8}}, 1000, easing::outBack);
    grow.delay = 1500;
    tween(cloud, grow);
    cloudTable.push_back(cloud);
}

void Shapes::popItems() {
    canMove = true;
    for (auto& it : itemTable) {
        it->image->isVisible = true;
        // Between 700 and 1500 ms, drawn for each item, so they do not land all at once.
        auto pop = engine::tweenOver({{"xScale", 1}, {"yScale", 1}}, double(100 * rnd(7, 15)),
                                     easing::outBounce);
        if (it == itemTable.front()) {
            std::weak_ptr<Item> weak = it;
            pop.onComplete = [this, weak] {
                if (auto i = weak.lock()) startTuto(i);
            };
        }
        tween(it->image, pop);
        // The item owns both its picture and its drag, so the handlers hold it weakly to avoid a
        // ring of owners.
        std::weak_ptr<Item> weak = it;
        it->drag = drag(
            it->image,
            {.began =
                 [this, weak](const engine::TouchEvent&) {
                     auto i = weak.lock();
                     if (!i || !canMove) return;
                     // Comes before the position is read, because it sends the demonstrating item
                     // home; otherwise grabX and grabY could be a point in mid flight.
                     stopTuto();
                     // The pop may still be running when the child grabs the item, so it is cut
                     // short and the full size set directly.
                     engine::runtime().tweens().cancel(i->image.get());
                     i->image->xScale = i->image->yScale = 1;
                     i->grabX = i->image->x;
                     i->grabY = i->image->y;
                     if (!i->audio.empty()) play(i->audio);
                     tween(i->image, engine::tweenOver({{"xScale", 1.4}, {"yScale", 1.4}}, 100));
                 },
             .moved =
                 [weak](const engine::TouchEvent& e) {
                     auto i = weak.lock();
                     if (!i) return;
                     // Adds the finger's travel to the grabbed position, so the picture does not
                     // jump to the finger: grabbed at -100, a move from 400 to 450 gives -50.
                     i->image->x = i->grabX + (e.x - e.xStart);
                     i->image->y = i->grabY + (e.y - e.yStart);
                 },
             .ended =
                 [this, weak](const engine::TouchEvent& e) {
                     if (auto i = weak.lock()) dropped(i, e);
                 }});
    }
    // A touch anywhere else ends the tutorial too.
    onTouch([this](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Began) stopTuto();
        return false;
    });
}

// ---------------------------------------------------------------- the tutorial

void Shapes::startTuto(const std::shared_ptr<Item>& item) {
    // tutoDone stays set, so the demonstration is given once per scene, and not at all if the item
    // has no wagon or has left the stage.
    if (tutoDone || !item->goodWagons || !item->image->isOnStage()) return;
    tutoDone = tutoRunning = true;
    const Point c = wagonCentre(*item->goodWagons);
    // The item moves in itemGroup's coordinates, so the wagon's screen position is converted once,
    // before the first leg.
    tutoTarget = itemGroup->contentToLocal(c.x, c.y);
    tutoLeg(0);
}

// To the wagon and back, twice.
void Shapes::tutoLeg(int n) {
    // Even legs go out and odd ones come back. At 1200 ms each the four take 4.8 s and end at
    // home; clearing tutoRunning breaks the chain before the next leg.
    if (!tutoRunning || itemTable.empty()) return;
    if (n == 4) {
        tutoRunning = false;
        return;
    }
    auto& i = itemTable.front();
    const bool out = n % 2 == 0;
    auto p = engine::tweenOver(
        {{"x", out ? tutoTarget.x : i->startX}, {"y", out ? tutoTarget.y : i->startY}}, 1200,
        easing::inOutQuart);
    p.onComplete = [this, n] { tutoLeg(n + 1); };
    tween(i->image, p);
}

void Shapes::stopTuto() {
    if (!tutoRunning) return;
    tutoRunning = false;
    if (itemTable.empty()) return;
    auto& i = itemTable.front();
    // The leg is cancelled before the position is set, or the tween would go on moving the item
    // away from home.
    engine::runtime().tweens().cancel(i->image.get());
    i->image->x = i->startX;
    i->image->y = i->startY;
    i->image->xScale = i->image->yScale = 1;
}

// ---------------------------------------------------------------- drops

void Shapes::dropped(const std::shared_ptr<Item>& item, const engine::TouchEvent& e) {
    if (!canMove) return;
    tween(item->image, engine::tweenOver({{"xScale", 1}, {"yScale", 1}}, 100));
    bool inside = false;
    if (item->goodWagons) {
        const Point c = wagonCentre(*item->goodWagons);
        // The finger's position decides, not the picture's centre. With half sizes of 100 and 60,
        // a release 90 to the right and 50 below the wagon's centre counts, one exactly 100 to the
        // right does not.
        inside = std::abs(e.x - c.x) < item->halfWidth && std::abs(e.y - c.y) < item->halfHeight;
    }
    // Another wagon and empty ground are treated alike: the item glides home and can be tried
    // again.
    if (!inside) {
        play(losePath);
        tween(item->image, engine::tweenOver({{"x", item->startX}, {"y", item->startY}}, 400));
        return;
    }
    item->drag->stop();
    // A copy for the callback, which names the colour after the win sound, when the item may be
    // gone.
    const std::string colour = item->color;
    play(winPath, [this, colour] { playColorName(colour); });
    const Point c = wagonCentre(*item->goodWagons);
    if (auto star = app::starUiEffect::create(c.x, c.y, 0.8, false)) {
        frame->activityLayer->insert(star);
        playBurst(star);
    }
    destroyCloud(item->slot);
    // Also ends the shrinking begun at the top of this method, before the picture it works on is
    // removed.
    engine::runtime().tweens().cancel(item->image.get());
    item->image->removeSelf();
    std::erase(itemTable, item);
    frame->addScore(1);
    if (--itemCount == 0) leave();
}

void Shapes::playColorName(const std::string& color) { play(colorPath(color)); }

void Shapes::leave() {
    canMove = false;
    trainStopped = false;
    if (auto* s = dynamic_cast<engine::Sprite*>(locomotive.get())) s->play();
    // The centre goes to one and a half screens. As the train is at most one screen wide, its rear
    // has then passed the right edge, and the win follows.
    auto p = engine::tweenOver({{"x", 3 * W() / 2}}, 3000, easing::inCirc);
    p.onComplete = [this] { won(); };
    tween(trainGroup, p);
}

void Shapes::destroyCloud(int slot) {
    // The slot may have no cloud: not yet released, its picture missing, or already burst. The
    // entry is emptied right after, so a cloud bursts once.
    if (slot < 0 || size_t(slot) >= cloudTable.size() || !cloudTable[size_t(slot)]) return;
    auto cloud = cloudTable[size_t(slot)];
    cloudTable[size_t(slot)] = nullptr;
    const double delay = double(10 * rnd(10, 30));
    for (int j = 1; j <= 7; ++j) {
        auto bit = display::newImage(itemGroup.get(), cloudPath(), app::contentDir());
        if (!bit) break;
        bit->name = "cloudParticle";
        bit->x = cloud->x;
        bit->y = cloud->y;
        bit->xScale = bit->yScale = 0.4;
        // Seven directions about 51.4 degrees apart, in radians; the seventh is a full turn and
        // flies 150 straight to the right.
        const double a = j * 360.0 / 7 * M_PI / 180;
        auto fly = engine::tweenOver(
            {{"x", bit->x + 150 * std::cos(a)}, {"y", bit->y + 150 * std::sin(a)}},
            double(rnd(1200, 2000)), easing::outCubic);
        fly.delay = delay;
        std::weak_ptr<engine::DisplayObject> weak = bit;
        // The flight lasts at least as long as the 1200 ms fade and starts with it, so the bit is
        // invisible by the time it is removed.
        fly.onComplete = [weak] {
            if (auto b = weak.lock()) b->removeSelf();
        };
        tween(bit, fly);
        auto fade = engine::tweenOver({{"alpha", 0}}, 1200);
        fade.delay = delay;
        tween(bit, fade);
    }
    auto fade = engine::tweenOver({{"alpha", 0}}, 1000);
    std::weak_ptr<engine::DisplayObject> weak = cloud;
    fade.onComplete = [weak] {
        if (auto c = weak.lock()) c->removeSelf();
    };
    tween(cloud, fade);
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.shapes", scenes::Shapes);
