/*
 * Stages the silhouette guessing game as a loop of timed steps, with the tweens' completion
 * callbacks passing control on. The stage is built dark in onCreate; once the starter has run, the
 * light comes up and the first set is drawn before its cards are shown. When the cards have risen,
 * the puppet appears and taps are let in. A right tap, a wrong tap or an unanswered walk then
 * leads to the next set, until the target score wins. playerCanTouch and switching keep these
 * paths apart, and goodItem ties the puppet to its card.
 */
#include "scenes/games/shadow.h"

#include <algorithm>
#include <cmath>

#include "app/core/contentServices.h"
#include "app/game/gameTools.h"
#include "app/game/starUiEffect.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;
namespace easing = engine::easing;

namespace {

const engine::Logger slog("SHADOW");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }

struct Ornament {
    const char* image;
    double scale, x, finalY, delay;  // x: of halfW from the centre; finalY: of screenH
};
// The order matters twice: startStage pairs these entries by index with the groups made in
// onCreate, and the first entry is the one whose wire hangs off centre.
const Ornament kOrnaments[] = {
    {"Assets/game/halfMoon.png", 0.5, -0.6, 0.2, 100},
    {"Assets/game/etoile.png", 0.7, -0.35, 0.17, 200},
    {"Assets/game/etoile.png", 0.8, 0.4, 0.15, 400},
    {"Assets/game/etoile.png", 0.6, 0.7, 0.2, 450},
};

// The stage light: its colour, darkening to black in the outer tenth of the
// radius (a vignette of radius 0.1). Baked once into a small picture drawn at
// the stage's size: filtering the whole screen on every frame costs far more.
std::shared_ptr<engine::Image> stageLight(double w, double h) {
    // Keeps the stage's proportions, with at least one row: a stage of 1000 by 600 gives 320 by
    // 192.
    const int tw = 320, th = std::max(1, int(std::lround(320 * h / w)));
    auto tex = engine::textures::create(tw, th);
    const double R = std::hypot(tw, th) / 2, inner = 0.9 * R;
    const double r = 0.988, g = 0.944, b = 0.644;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const double d = std::hypot(x + 0.5 - tw / 2.0, y + 0.5 - th / 2.0);
            // Full light up to 0.9 of the half diagonal, then a straight fall to black at the
            // corners; at 0.95 of it k is 0.5.
            const double k = 1 - std::clamp((d - inner) / (R - inner), 0.0, 1.0);
            // At full light the three channels round to 252, 241 and 164. Alpha stays at 255 even
            // where the colour is black, so fading the light in is left to the object's own alpha.
            auto c = [k](double v) { return std::uint32_t(std::lround(v * k * 255)); };
            tex->data()[size_t(y) * tw + x] = 0xff000000u | c(r) << 16 | c(g) << 8 | c(b);
        }
    return std::make_shared<engine::Image>(tex, w, h);
}

}  // namespace

// ---------------------------------------------------------------- the stage

engine::DisplayObjectRef Shadow::blackImage(engine::Group* parent, const std::string& path,
                                            double scale) {
    // Any picture becomes a silhouette by a black fill. A missing one gives null, which both uses
    // in onCreate allow for.
    auto img = display::newImage(parent, path);
    if (!img) {
        slog("no picture " + path);
        return nullptr;
    }
    img->setFillColor({0, 0, 0, 1});
    img->xScale = img->yScale = scale;
    return img;
}

void Shadow::onCreate() {
    tutorial = "shadow";
    contentData.set("timer", false);
    contentData.set("showscore", true);
    items = entryItems();
    preloadSound(winPath);
    preloadSound(wrongPath);
    // Voices as the pictures: the item's folder, the content folder, the resources.
    for (auto& item : items) {
        // A voice whose folder cannot be found is skipped here; the item itself stays in the game.
        const std::string a = item.get("audio").asString();
        if (auto base = itemFileBase(item, a)) preloadSound(a, *base);
    }

    auto& f = buildFrame();
    f.setTarget(scoreTarget);
    auto* layer = f.activityLayer.get();

    backgroundGroup = display::newGroup(layer);
    backgroundGroup->name = "stageBackground";
    backgroundGroup->x = W() / 2;
    backgroundGroup->y = H() / 2;
    auto dark = display::newRect(backgroundGroup.get(), 0, 0, W() + 16, H() + 16);
    dark->setFillColor({0, 0, 0, 1});
    light = stageLight(W() + 50, H() + 50);
    backgroundGroup->insert(light);
    light->name = "stageLight";
    light->alpha = 0;
    for (const Ornament& o : kOrnaments) {
        auto g = display::newGroup(backgroundGroup.get());
        g->name = "ornament";
        auto img = blackImage(g.get(), o.image, o.scale);
        // Without a picture the sizes count as 0, so the group still gets its wire and its place
        // just above the edge.
        const double w = img ? img->width() * o.scale : 0, hgt = img ? img->height() * o.scale : 0;
        const double finalY = o.finalY * H();
        // The wire rises by the final y, so that it reaches the top edge once dropped.
        const double lineX = o.image == kOrnaments[0].image ? -w / 3 : 0;
        // On a stage 600 high a finalY of 0.2 gives a wire of 120. The ornament comes to rest at
        // -300 + 120 = -180 from the middle, so the wire's upper end lies at -300, the top edge.
        auto wire = display::newLine(g.get(), {{lineX, 0}, {lineX, -finalY}});
        wire->fill = engine::Paint{};
        wire->setStrokeColor({0, 0, 0, 1});
        wire->strokeWidth = 2;
        g->x = o.x * W() / 2;
        g->y = -H() / 2 - hgt / 2 - 2;  // just above the top edge
        ornaments.push_back(g);
    }

    puppetGroup = display::newGroup(layer);
    puppetGroup->name = "puppets";
    // The origin of both the puppets and the decor is the middle of the bottom edge, so a negative
    // y is above that edge and a positive one is off the screen.
    puppetGroup->x = W() / 2;
    puppetGroup->y = H();

    decorGroup = display::newGroup(layer);
    decorGroup->name = "decor";
    decorGroup->x = W() / 2;
    decorGroup->y = H();
    if (auto g = blackImage(decorGroup.get(), "Assets/game/shadow_ground.png", 1)) {
        const double s = g->width() > 0 ? W() / g->width() : 1;
        g->xScale = g->yScale = s;
        g->anchorY = 1;
        g->y = 0;
        g->name = "ground";
        ground = g;
        groundHeight = g->height() * s;
    } else {
        groundHeight = 0.15 * H();
    }
}

void Shadow::onShow() {
    frame->startStarter([this] { startStage(); });
}

void Shadow::onDestroy() {
    stopAll();
    itemCardTable.clear();
    chosenAssets.clear();
    puppet.reset();
    ornaments.clear();
}

// The ornaments and the first set wait for the full three seconds of light; after that they start
// together, the ornaments staggered by their own delays.
void Shadow::startStage() {
    auto up = engine::tweenOver({{"alpha", 1}}, 3000);
    up.onComplete = [this] {
        for (size_t i = 0; i < ornaments.size(); ++i) {
            auto drop = engine::tweenOver({{"y", kOrnaments[i].finalY * H() - H() / 2}}, 1100,
                                          easing::outBounce);
            drop.delay = kOrnaments[i].delay;
            tween(ornaments[i], drop);
        }
        createItemSet();
        showPossibilities();
    };
    tween(light, up);
}

// ---------------------------------------------------------------- sets

void Shadow::createItemSet() {
    // Draws without replacement from a copy, so one entry cannot be dealt twice in a set while the
    // next set again has all items to draw from. Fewer than three items make a smaller set; none
    // leaves goodItem nil.
    chosenAssets.clear();
    goodItem = Value();
    std::vector<Value> pool = items;
    while (int(chosenAssets.size()) < cardsPerSet && !pool.empty()) {
        // draw counts from 1, so 1 is taken off for the index.
        const size_t at = size_t(app::gameTools::draw((long long)pool.size()) - 1);
        chosenAssets.push_back(pool[at]);
        pool.erase(pool.begin() + long(at));
    }
    if (chosenAssets.empty()) {
        slog("no items: no set to deal");
        return;
    }
    goodItem = chosenAssets[size_t(app::gameTools::draw((long long)chosenAssets.size()) - 1)];
}

void Shadow::showPossibilities() {
    if (chosenAssets.empty() || !frame || !frame->activityLayer) return;
    ++setsDealt;
    // The table holds the cards' lasting references. Emptying it lets the old cards go, and the
    // weak pointers in their tap handlers and bounce steps then find nothing to act on.
    itemCardTable.clear();
    itemSetGroup = display::newGroup(decorGroup.get());
    itemSetGroup->name = "cardSet";
    const std::string licence = contentData.get("licence").asString();
    std::string cardPath;
    BaseDir cardBase = BaseDir::Resources;
    // The licence name becomes a folder in the path, so it has to pass safeComponent first.
    // Otherwise the path stays empty and every card gets the plain white face.
    if (!licence.empty() && app::safeComponent(licence)) {
        cardPath = app::contentPath() + "/interface/" + licence + "/all/card_front.png";
        cardBase =
            app::baseDirOf(contentData.get("licenceData").get("dir")).value_or(BaseDir::Resources);
    }
    double cardH = cardWidth;
    const double n = double(chosenAssets.size());
    for (size_t i = 0; i < chosenAssets.size(); ++i) {
        auto card = std::make_shared<Card>();
        card->item = chosenAssets[i];
        card->img = card->item.get("img").asString();
        card->group = display::newGroup(itemSetGroup.get());
        card->group->name = "card";
        engine::DisplayObjectRef face;
        if (!cardPath.empty() && engine::files::exists(cardPath, cardBase))
            face = display::newImage(card->group.get(), cardPath, cardBase);
        if (face && face->width() > 0) {
            face->xScale = face->yScale = cardWidth / face->width();
        } else {
            slog("no card picture \"" + cardPath + "\"");
            auto plain = display::newRoundedRect(card->group.get(), 0, 0, cardWidth, cardWidth, 12);
            plain->setFillColor({1, 1, 1, 1});
            face = plain;
        }
        cardH = face->height() * face->yScale;
        newItemImage(card->group.get(), card->item, pictureWidth);
        // Centred on the screen's middle (three cards: -170, 0, 170).
        card->group->x = (double(i) + 1 - (n + 1) / 2) * cardSpacing;
        // Starts just below the screen. A plain card 150 high has its centre at 75 and rises by
        // 180 to -105, which leaves its lower edge 30 above the bottom of the screen.
        card->group->y = cardH / 2;
        // The card owns its group and the group carries this handler, so a strong pointer here
        // would keep both alive in a ring.
        std::weak_ptr<Card> weak = card;
        engine::onTap(card->group, [this, weak](const engine::TapEvent&) {
            auto c = weak.lock();
            return !c || tapCard(c);
        });
        itemCardTable.push_back(card);
    }
    auto rise = engine::tweenOver({engine::by("y", -1.2 * cardH)}, 1000, easing::outBack);
    rise.delay = 500;
    rise.onComplete = [this] {
        newPuppet();
        // Until the first right answer the good card bounces as a hint, in each set dealt. The
        // break keeps it to one card if two share a picture.
        if (score == 0)
            for (auto& c : itemCardTable)
                if (c->img == goodItem.get("img").asString()) {
                    bounceEffect(c);
                    break;
                }
        switching = false;
        playerCanTouch = true;
    };
    tween(itemSetGroup, rise);
}

// The old cards' tweens are cancelled before their table is emptied by the new deal. The old set
// takes 500 ms to slide down, which is also the delay before the new one rises, so the two do not
// cross.
void Shadow::itemSetSwitch() {
    switching = true;
    playerCanTouch = false;
    for (auto& c : itemCardTable) engine::runtime().tweens().cancel(c->group.get());
    if (itemSetGroup) {
        engine::runtime().tweens().cancel(itemSetGroup.get());
        tween(itemSetGroup,
              engine::tweenOver({{"y", itemSetGroup->height()}}, 500, easing::inBack));
    }
    createItemSet();
    showPossibilities();
}

// Grows by 0.2 and shrinks by the same amount, then calls itself again. The steps are relative, so
// a full round ends at the size it began with; a score above 0 or a card that is gone ends the
// chain.
void Shadow::bounceEffect(const std::shared_ptr<Card>& card) {
    if (score != 0) return;
    std::weak_ptr<Card> weak = card;
    auto grow = engine::tweenOver({engine::by("xScale", 0.2), engine::by("yScale", 0.2)}, 400,
                                  easing::outBack);
    grow.onComplete = [this, weak] {
        auto c = weak.lock();
        if (!c || score != 0) return;
        auto shrink =
            engine::tweenOver({engine::by("xScale", -0.2), engine::by("yScale", -0.2)}, 400);
        shrink.onComplete = [this, weak] {
            if (auto c2 = weak.lock()) bounceEffect(c2);
        };
        tween(c->group, shrink);
    };
    tween(card->group, grow);
}

// ---------------------------------------------------------------- the puppet

void Shadow::newPuppet() {
    // The former puppet stays until this point, so its sinking can finish while the new cards
    // rise. Its tweens are cancelled before its group is removed.
    if (puppet) {
        engine::runtime().tweens().cancel(puppet->group.get());
        puppet->group->removeSelf();
    }
    puppet.reset();
    if (goodItem.isNil()) return;
    auto p = std::make_shared<Puppet>();
    p->group = display::newGroup(puppetGroup.get());
    p->group->name = "puppet";
    // The stick hangs down from the group's origin. With a ground of 100 the puppet pops up to -95
    // and the stick still reaches 5 below the screen's edge.
    auto stick = display::newRect(p->group.get(), 0, 0, 10, groundHeight);
    stick->anchorY = 0;
    stick->setFillColor({0, 0, 0, 1});
    p->stick = stick;
    p->picture = newItemImage(p->group.get(), goodItem, puppetWidth);
    if (p->picture) {
        p->picture->name = "puppetPicture";
        // The same picture again, black and on top of the coloured one: fading it out is the whole
        // reveal.
        p->silhouette = newItemImage(p->group.get(), goodItem, puppetWidth);
        p->silhouette->setFillColor({0, 0, 0, 1});
        p->silhouette->name = "silhouette";
    }
    // On a stage 1000 wide the puppet starts at -350 and walks to 350, its 200 wide picture
    // staying 50 clear of either side.
    const double margin = 0.05 * W();
    p->group->x = -W() / 2 + margin + puppetWidth / 2;
    p->group->y = 0;
    puppet = p;
    auto pop = engine::tweenOver({{"y", -0.95 * groundHeight}}, 800, easing::outBack);
    pop.onComplete = [this] { walk(); };
    tween(p->group, pop);
}

void Shadow::walk() {
    if (!puppet) return;
    auto g = puppet->group;
    // The bob, up and down without end.
    auto bob = std::make_shared<std::function<void(bool)>>();
    // The function has to call itself, but holding itself strongly would keep it alive for good.
    // bobStep is the owner, and letting go of it ends the bob at the next step.
    std::weak_ptr<std::function<void(bool)>> weakBob = bob;
    *bob = [this, g, weakBob](bool up) {
        auto p = engine::tweenOver({engine::by("y", up ? -50 : 50)}, 400);
        p.onComplete = [weakBob, up] {
            if (auto b = weakBob.lock()) (*b)(!up);
        };
        tween(g, p);
    };
    bobStep = bob;
    (*bob)(true);
    const double margin = 0.05 * W();
    auto cross = engine::tweenOver({{"x", W() / 2 - margin - puppetWidth / 2}}, puppetTravelTime);
    cross.onComplete = [this, g] {
        // Leaves a newer puppet alone if this walk belonged to an earlier one.
        if (!puppet || puppet->group != g) return;
        stopPuppet();
        // A tap has already cleared the flag and its own chain deals the next set; going on here
        // would deal a second one.
        if (!playerCanTouch) return;
        // Walked off unanswered: a new set, silently.
        sink(0, 0, nullptr);
        itemSetSwitch();
    };
    tween(g, cross);
}

void Shadow::stopPuppet() {
    bobStep.reset();
    if (puppet) engine::runtime().tweens().cancel(puppet->group.get());
}

// A target of 0 takes 800 ms, others 700. An empty callback is allowed; without a puppet nothing
// moves and the callback is not run.
void Shadow::sink(double y, double delay, std::function<void()> then) {
    if (!puppet) return;
    auto p = engine::tweenOver({{"y", y}}, y == 0 ? 800 : 700, easing::inBack);
    p.delay = delay;
    p.onComplete = std::move(then);
    tween(puppet->group, p);
}

// ---------------------------------------------------------------- taps

bool Shadow::tapCard(const std::shared_ptr<Card>& card) {
    if (!playerCanTouch || switching || !frame || !frame->endType.empty()) return true;
    // The first tap decides the set: further taps are ignored until the next cards have risen.
    playerCanTouch = false;
    auto squash = engine::tweenOver({{"xScale", 0.7}, {"yScale", 0.7}}, 300);
    std::weak_ptr<engine::Group> g = card->group;
    squash.onComplete = [this, g] {
        if (auto c = g.lock())
            tween(c, engine::tweenOver({{"xScale", 1}, {"yScale", 1}}, 300, easing::outBack));
    };
    tween(card->group, squash);

    // Compares picture paths and not entries, so two cards with the same picture both count as
    // right.
    if (card->img == goodItem.get("img").asString()) {
        if (auto star = app::starUiEffect::create(card->group->x, card->group->y, 0.8, false)) {
            itemSetGroup->insert(star);
            playBurst(star);
        }
        play(winPath);
        const std::string audio = goodItem.get("audio").asString();
        if (!audio.empty()) corelib::audioManager().playVoice(audio);
        // The frame shows the point at once, while score rises after the puppet has sunk. That
        // later count stops the hint and decides between a win and a new set.
        frame->addScore(1);
        stopPuppet();
        if (puppet && puppet->silhouette) {
            auto reveal = engine::tweenOver({{"alpha", 0}}, 800);
            reveal.onComplete = [this] {
                sink(groundHeight, 0, [this] {
                    ++score;
                    if (score >= scoreTarget)
                        won();
                    else
                        itemSetSwitch();
                });
            };
            tween(puppet->silhouette, reveal);
        } else {
            // No silhouette to fade, so the sinking waits the same 800 ms and the pace stays
            // equal.
            sink(groundHeight, 800, [this] {
                ++score;
                if (score >= scoreTarget)
                    won();
                else
                    itemSetSwitch();
            });
        }
        return true;
    }

    if (auto cross = display::newImage(itemSetGroup.get(), crossPath)) {
        cross->name = "cross";
        cross->setFillColor({1, 0, 0, 1});
        cross->x = card->group->x;
        cross->y = card->group->y;
        cross->xScale = cross->yScale = 0.1;
        // Makes the cross 180 wide, a fifth wider than the card: a picture 300 wide gets a scale
        // of 0.6. Being in the set's group, it slides away with the cards.
        const double s = cross->width() > 0 ? 1.2 * cardWidth / cross->width() : 1;
        tween(cross, engine::tweenOver({{"xScale", s}, {"yScale", s}}, 800, easing::outBack));
    } else {
        slog("no cross picture " + std::string(crossPath));
    }
    play(wrongPath);
    stopPuppet();
    // A scene timer: gone with the scene, so it never moves a removed puppet.
    after(500, [this] { sink(groundHeight, 0, [this] { itemSetSwitch(); }); });
    return true;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.shadow", scenes::Shadow);
