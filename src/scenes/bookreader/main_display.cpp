/*
 * Builds a page's layers and plays its animations for the readers that share it. initialize sets
 * the sizes and folders, then displayGroup empties the group, adds the layers and the UI layer,
 * and starts the animations that wait for no event. play and endRun hand each animation back and
 * forth, one way at a time, until it loops, stays, returns to its start or is removed. Parallax
 * calls move each layer from a stored start position, which parallaxReset brings up to date. Layer
 * and animation numbers count from 1.
 */
#include "scenes/bookreader/main_display.h"

#include <algorithm>

#include "corelib/tools/sheetinfo.h"
#include "engine/log.h"

namespace scenes::bookreader {

namespace display = engine::display;
using engine::BaseDir;

namespace {

void say(const std::string& line) { engine::log(MainDisplay::kTag + line); }

constexpr const char* kHelpSheet = "Assets.mag_common.all_ssheet_help_touchpos";
constexpr const char* kBlowHelp = "Assets/mag_common/all_help_blow.png";
constexpr int kHelpFrames = 31;
constexpr double kHelpTime = 3000;
constexpr int kMaxChildren = 7;

}  // namespace

PageGroup::PageGroup() : group(std::make_shared<engine::Group>()) {}

// Gives null for a number outside the layers, so callers check it. The pointer goes stale when the
// layer list changes.
LayerGroup* PageGroup::layer(int n) {
    return n >= 1 && n <= int(layerArray.size()) ? &layerArray[size_t(n - 1)] : nullptr;
}
const LayerGroup* PageGroup::layer(int n) const {
    return n >= 1 && n <= int(layerArray.size()) ? &layerArray[size_t(n - 1)] : nullptr;
}

// One instance for all readers: the last call to initialize decides which folder and sizes it
// works with.
MainDisplay& mainDisplay() {
    static MainDisplay d;
    return d;
}

void MainDisplay::initialize(const ReaderConstant& constant, std::string activityFolder,
                             std::string magazineNum, BaseDir dir) {
    constant_ = constant;
    activityFolder_ = std::move(activityFolder);
    animFolder_ = activityFolder_ + "/Animation/";
    magazineNum_ = std::move(magazineNum);
    dir_ = dir;
}

// Turns a point counted from the layer's top left corner into the layer group's coordinates, where
// the layer is centred on the zone. With a zone 1024 wide and a layer 4100 wide, x = 2050 becomes
// 2050 - 1538 = 512, the middle. For an unknown layer the point is unchanged.
engine::Point MainDisplay::placed(const PageGroup& g, int layer, engine::Point p) const {
    const LayerGroup* l = g.layer(layer);
    double w = l && layer <= constant_.maxLayer ? constant_.width(layer) : g.zoneWidth;
    double h = l && layer <= constant_.maxLayer ? constant_.height(layer) : g.zoneHeight;
    return {p.x + (g.zoneWidth - w) / 2, p.y + (g.zoneHeight - h) / 2};
}

void MainDisplay::displayGroup(const PageRecord& data, const std::shared_ptr<PageGroup>& gp,
                               DisplayMode displayMode, std::optional<StoryPageInfo> otherInfo) {
    if (!gp) return;
    PageGroup& g = *gp;
    const double ratio = otherInfo ? otherInfo->ratio : 1;
    // The same group can be shown again, and without this its old layers and animations would stay
    // under the new ones.
    cleanGroup(&g);
    // A group without a zone of its own fills the screen.
    if (g.zoneWidth <= 0 || g.zoneHeight <= 0) {
        g.zoneWidth = display::contentWidth();
        g.zoneHeight = display::contentHeight();
    }
    if (otherInfo) g.page = otherInfo->page;
    const double baseW = std::min(g.zoneWidth, constant_.width(1));
    const double baseH = std::min(g.zoneHeight, constant_.height(1));
    for (int n = 1; n <= constant_.maxLayer; ++n) {
        LayerGroup layer;
        layer.group = display::newGroup(g.group.get());
        layer.group->name = "reader.layer" + std::to_string(n);
        layer.width = constant_.width(n);
        layer.height = constant_.height(n);
        // An article's layers stay empty here; its tiles are added by its own display.
        if (displayMode == DisplayMode::Story) {
            auto path = mediaPath(activityFolder_, "",
                                  storyLayerFile(magazineNum_, otherInfo ? otherInfo->page : 1, n),
                                  false, kTag);
            auto pic = path && engine::files::exists(*path, dir_)
                           ? display::newImage(layer.group.get(), *path, dir_)
                           : nullptr;
            if (pic) {
                pic->name = "reader.picture" + std::to_string(n);
                pic->x = g.zoneWidth / 2;
                pic->y = g.zoneHeight / 2;
                pic->xScale = pic->yScale = ratio;
                // The picture's real size replaces the constant one, so the movement limits below
                // fit what is drawn. Without a picture the constants stand.
                layer.width = pic->width();
                layer.height = pic->height();
                layer.elementArray.push_back(pic);
            } else {
                say("no picture for layer " + std::to_string(n) + " of page " +
                    std::to_string(g.page));
            }
        }
        // Half of what sticks out of the zone: (4100 - 1024) / 2 = 1538 for layer 1 and 1641 for a
        // layer 4306 wide, in a zone 1024 wide. These differences give the parallax. A layer
        // smaller than the zone gets 0 and stays still.
        layer.maxXMove = std::max(0.0, (layer.width - baseW) / 2);
        layer.maxYMove = std::max(0.0, (layer.height - baseH) / 2);
        g.layerArray.push_back(std::move(layer));
    }
    g.group->xScale = g.group->yScale = ratio;
    g.maxLayer = constant_.maxLayer;
    // Added after the layers, so it stands above them.
    g.uiLayer = display::newGroup(g.group.get());
    g.uiLayer->name = "reader.uiLayer";
    // Five layers and the UI layer make six children. Going over the limit is only logged.
    if (g.group->numChildren() > size_t(kMaxChildren))
        engine::log("ERROR TOO MUCH LAYER !!!!!!!!!!!!!!!!");
    // Comes last, because creating an animation's object needs its layer to exist.
    setUpAnimations(data, gp);
}

void MainDisplay::setUpAnimations(const PageRecord& data, const std::shared_ptr<PageGroup>& gp) {
    if (!data.animationList) {
        say("there is no anim in this page");
        return;
    }
    gp->hasAnimationList = true;
    for (const auto& rec : *data.animationList) {
        auto a = std::make_shared<AnimationRun>();
        a->rec = rec;
        // The group owns its runs, so a strong pointer back would keep both alive for ever; the
        // field is locked before each use.
        a->currentGroup = gp;
        // Records that are not valid are added too, so the numbers used by launchAnimation still
        // match the data's list.
        gp->animationArray.push_back(a);
    }
    for (auto& a : gp->animationArray) {
        if (!a->rec.valid) continue;
        // Without a start event the animation plays now. With one it waits for launchAnimation,
        // and shows its first state meanwhile if the record says so.
        if (!a->rec.startevent)
            play(a);
        else if (a->rec.show && createObject(*a, *gp))
            resetToStart(*a);
    }
}

// Empties the group but keeps it and its zone, so displayGroup can fill it again.
void MainDisplay::cleanGroup(PageGroup* g) {
    if (!g) return;
    // Animations go first, while their layers still exist: remove also stops their timers and
    // tweens.
    for (auto it = g->animationArray.rbegin(); it != g->animationArray.rend(); ++it) remove(**it);
    g->animationArray.clear();
    g->hasAnimationList = false;
    for (auto it = g->layerArray.rbegin(); it != g->layerArray.rend(); ++it) {
        for (auto& e : it->elementArray)
            if (e) e->removeSelf();
        for (auto& [index, tile] : it->tiles)
            if (tile.object) tile.object->removeSelf();
        if (it->group) it->group->removeSelf();
        if (it->helps) it->helps->removeSelf();
    }
    g->layerArray.clear();
    if (g->uiLayer) g->uiLayer->removeSelf();
    g->uiLayer.reset();
    g->text.reset();
    g->chunks.reset();
    g->nextChunk = 1;
}

// Makes a sprite when the asset has a usable frame list, else a still picture. On false the run
// has no object and the caller must not play it.
bool MainDisplay::createObject(AnimationRun& a, PageGroup& g) {
    const AnimationRecord& r = a.rec;
    LayerGroup* layer = g.layer(r.layer);
    if (!layer || !layer->group) {
        engine::log("FATAL ERROR : no layer " + std::to_string(r.layer) + " for the animation " +
                    r.asset);
        return false;
    }
    auto path = mediaPath(activityFolder_, "Animation/", r.asset, true, kTag);
    if (!path) return false;
    const engine::Point start = placed(g, r.layer, r.startpos);
    auto list = mediaPath(activityFolder_, "Animation/", frameListPath(r.asset), true, kTag);
    if (list && engine::files::exists(*list, dir_)) {
        std::shared_ptr<const corelib::SheetInfo> info;
        try {
            auto text = engine::files::readFile(*list, dir_);
            info = corelib::SheetInfo::fromJson(text.value_or(""), *list);
        } catch (const corelib::SheetError& e) {
            // info stays empty after this, so the code falls through to the still picture.
            say(std::string("unusable frame list, a still picture instead: ") + e.what());
        }
        if (info) {
            auto sheet = engine::newImageSheet(*path, dir_, corelib::engineSheetOptions(*info));
            if (!sheet) {
                say("no picture for the animation " + r.asset);
                return false;
            }
            engine::SequenceData seq;
            seq.name = "anim";
            seq.start = 1;
            seq.count = sheet->frameCount();
            seq.time = r.timeanim;
            seq.bounce = r.reverse;
            // One run is one pass (there and back for a bounce), unless the
            // frames cycle for the whole run or for ever.
            const bool endless = r.loop || r.timeanim != r.time;
            // A run of 1000 ms with frames of 1000 ms plays once, or twice with reverse. A run of
            // 3000 ms over the same frames cycles for ever, and the timer in play ends it.
            seq.loopCount = endless ? 0 : (r.reverse ? 2 : 1);
            auto s = display::newSprite(layer->group.get(), sheet, {seq});
            s->name = "reader.anim." + r.asset;
            s->x = start.x;
            s->y = start.y;
            s->alpha = r.startalpha;
            a.sprite = s;
            a.displayObject = s;
            a.isSpriteSheet = true;
            return true;
        }
    }
    if (!engine::files::exists(*path, dir_)) {
        say("no picture for the animation " + r.asset);
        return false;
    }
    auto img = display::newImage(layer->group.get(), *path, dir_);
    if (!img) return false;
    img->name = "reader.anim." + r.asset;
    img->alpha = r.startalpha;
    // Takes the place of the layer's picture, if that is still attached. The new picture keeps the
    // old one's position, so startpos is not used here.
    if (r.replace && !layer->elementArray.empty() && layer->elementArray.front() &&
        layer->elementArray.front()->parent() == layer->group.get()) {
        DisplayObjectRef old = layer->elementArray.front();
        img->x = old->x;
        img->y = old->y;
        const auto& kids = layer->group->children();
        // The index is read before the old picture leaves. The new one then goes into the same
        // slot and keeps its depth among the layer's children.
        size_t at = size_t(std::find(kids.begin(), kids.end(), old) - kids.begin());
        old->removeSelf();
        layer->group->insert(at, img);
        layer->elementArray.front() = img;
    } else {
        img->x = start.x;
        img->y = start.y;
    }
    a.displayObject = img;
    a.isSpriteSheet = false;
    return true;
}

// Starts one way of an animation. With reverse and forward set, the first call goes to the end
// values and clears forward; endRun calls again, and that second way goes to the start values and
// sets it.
void MainDisplay::play(const std::shared_ptr<AnimationRun>& ap) {
    AnimationRun& a = *ap;
    const AnimationRecord& r = a.rec;
    if (a.isPlaying) {
        say("anim is already launched");
        return;
    }
    auto g = a.currentGroup.lock();
    if (!g) return;
    // Raised before the object is made, and lowered again on failure so that a later launch can
    // try once more.
    a.isPlaying = true;
    if (!a.displayObject && !createObject(a, *g)) {
        a.isPlaying = false;
        return;
    }
    const bool back = r.reverse && !a.forward;
    // Callbacks hold the run weakly, so one that fires after the group was cleaned finds nothing
    // to do.
    std::weak_ptr<AnimationRun> weak = ap;
    if (r.endalpha != r.startalpha) {
        engine::TweenParams p;
        p.props = {{"alpha", back ? r.startalpha : r.endalpha}};
        p.time = r.time;
        a.fade = engine::tweenTo(a.displayObject, p);
    }
    if (r.endpos.x != r.startpos.x || r.endpos.y != r.startpos.y) {
        engine::Point to = placed(*g, r.layer, back ? r.startpos : r.endpos);
        engine::TweenParams p;
        p.props = {{"x", to.x}, {"y", to.y}};
        p.time = r.time;
        a.move = engine::tweenTo(a.displayObject, p);
    }
    // On the way back of a bounce the sprite is still playing, so it is not restarted and the
    // listener from the first way stays.
    if (a.sprite && !a.sprite->isPlaying()) {
        if (r.time == r.timeanim) {
            a.spriteListening = true;
            a.sprite->setSpriteListener([this, weak](const engine::SpriteEvent& e) {
                // Each of these phases marks the end of one way through the frames; others are
                // ignored.
                if (e.phase != "ended" && e.phase != "bounce" && e.phase != "loop") return;
                if (auto run = weak.lock(); run && run->spriteListening) endRun(run);
            });
        }
        a.sprite->play();
    }
    // Flipped only after the targets above were chosen, as they depend on the old value.
    if (r.reverse) a.forward = !a.forward;
    // Exactly one thing ends a run: the sprite's own events when its frames last as long as the
    // run, else this timer.
    if (!a.sprite || r.time != r.timeanim) {
        a.endTimer = engine::performWithDelay(r.time, [this, weak] {
            if (auto run = weak.lock()) {
                // Cleared before endRun, which may play again and store a new timer here.
                run->endTimer.reset();
                endRun(run);
            }
        });
    }
}

void MainDisplay::cancelTweens(AnimationRun& a) {
    // A run ends when its time is up, so its moves stand at their ends.
    for (auto* t : {&a.fade, &a.move}) {
        if (*t && (*t)->isActive()) (*t)->cancel();
        t->reset();
    }
}

void MainDisplay::endRun(const std::shared_ptr<AnimationRun>& ap) {
    AnimationRun& a = *ap;
    const AnimationRecord& r = a.rec;
    if (!a.isPlaying) return;
    // Must be off before the calls to play below, which refuse a run that is still playing.
    a.isPlaying = false;
    if (a.displayObject) {
        auto g = a.currentGroup.lock();
        // The way just run: forward was flipped at its start for `reverse`.
        const bool wasBack = r.reverse && a.forward;
        // The end values are set by hand, because cancelTweens may cut a tween off just before its
        // last step.
        if (r.endalpha != r.startalpha)
            a.displayObject->alpha = wasBack ? r.startalpha : r.endalpha;
        if (g && (r.endpos.x != r.startpos.x || r.endpos.y != r.startpos.y)) {
            engine::Point to = placed(*g, r.layer, wasBack ? r.startpos : r.endpos);
            a.displayObject->x = to.x;
            a.displayObject->y = to.y;
        }
    }
    cancelTweens(a);
    if (r.loop) {
        // Without reverse each round jumps back to the start; with it the next round simply goes
        // the other way.
        if (!r.reverse) resetToStart(a);
        play(ap);
    } else if (r.reverse && !a.forward) {
        // Only the first way is done, so the way back follows before anything else is decided.
        play(ap);
    } else if (r.stay) {
        if (a.sprite) a.sprite->pause();
        // Stays marked as playing, so the object keeps its last state and a further launch is
        // refused until it is removed.
        a.isPlaying = true;
    } else if (r.show) {
        resetToStart(a);
    } else {
        remove(a);
    }
}

// Puts place, alpha and frame back without starting anything. If the group is gone only the place
// is left as it is.
void MainDisplay::resetToStart(AnimationRun& a) {
    if (!a.displayObject) return;
    if (auto g = a.currentGroup.lock()) {
        engine::Point p = placed(*g, a.rec.layer, a.rec.startpos);
        a.displayObject->x = p.x;
        a.displayObject->y = p.y;
    }
    a.displayObject->alpha = a.rec.startalpha;
    if (a.sprite) a.sprite->setFrame(1);
}

// Takes the object off the screen but keeps the run in the list, so a later launch makes a new
// object. Without an object it does nothing.
void MainDisplay::remove(AnimationRun& a) {
    if (!a.displayObject) return;
    if (a.sprite) {
        // The listener goes before the pause, so no sprite event can end a run that is being taken
        // down.
        a.spriteListening = false;
        a.sprite->setSpriteListener(nullptr);
        a.sprite->pause();
    }
    if (a.endTimer) a.endTimer->cancel();
    a.endTimer.reset();
    cancelTweens(a);
    a.displayObject->removeSelf();
    a.displayObject.reset();
    a.sprite.reset();
    a.isPlaying = false;
}

// animIndex counts from 1 in the order of the data. Numbers out of range and records that are not
// valid are logged and skipped.
void MainDisplay::launchAnimation(PageGroup& g, int animIndex) {
    if (!g.hasAnimationList) {
        say("initialize main_display first");
        return;
    }
    if (animIndex < 1 || animIndex > int(g.animationArray.size()) ||
        !g.animationArray[size_t(animIndex - 1)]->rec.valid) {
        say("error with anim index : " + std::to_string(animIndex));
        return;
    }
    play(g.animationArray[size_t(animIndex - 1)]);
}

void MainDisplay::removeAnimation(PageGroup& g, int animIndex) {
    if (!g.hasAnimationList) {
        say("initialize main_display first");
        return;
    }
    if (animIndex < 1 || animIndex > int(g.animationArray.size())) {
        say("error with anim index : " + std::to_string(animIndex));
        return;
    }
    // A record that is not valid needs no check here, since remove ignores a run without an
    // object.
    remove(*g.animationArray[size_t(animIndex - 1)]);
}

// Loaded on first use and kept. A failed load is not remembered, so the next call tries again.
std::shared_ptr<engine::ImageSheet> MainDisplay::helpSheet() {
    if (!helpSheet_) helpSheet_ = corelib::loadImageSheet(kHelpSheet);
    return helpSheet_;
}

// Returns the help it made, or null when the layer, the position or the picture is missing.
DisplayObjectRef MainDisplay::showHelp(const InteractionRecord& it, PageGroup& g, bool blowByTap) {
    if (it.interactiontype == InteractionType::Blow && blowByTap) {
        // No microphone: the tapping hand where the blow picture would be.
        auto sheet = helpSheet();
        if (!g.uiLayer || !sheet) return nullptr;
        engine::SequenceData seq;
        seq.name = "help";
        seq.start = 1;
        // Never asks for more frames than the sheet has.
        seq.count = std::min(kHelpFrames, sheet->frameCount());
        seq.time = kHelpTime;
        seq.loopCount = 0;
        auto s = display::newSprite(g.uiLayer.get(), sheet, {seq});
        s->name = "reader.blowHelp";
        s->x = display::contentWidth() / 2.0;
        s->y = g.zoneHeight - 80;
        s->play();
        return s;
    }
    switch (it.interactiontype) {
        case InteractionType::Touch:
        case InteractionType::TouchPos: {
            LayerGroup* layer = g.layer(it.layer);
            if (!layer || !layer->group) {
                engine::log("FATAL ERROR : no layer " + std::to_string(it.layer) +
                            " for the help of a " + interactionTypeName(it.interactiontype) +
                            " interaction");
                return nullptr;
            }
            if (!it.position) {
                say("no position for the help of a touch interaction");
                return nullptr;
            }
            auto sheet = helpSheet();
            if (!sheet) return nullptr;
            engine::SequenceData seq;
            seq.name = "help";
            seq.start = 1;
            seq.count = std::min(kHelpFrames, sheet->frameCount());
            seq.time = kHelpTime;
            seq.loopCount = 0;
            // Made once per layer, at its first help, and kept until the group is cleaned.
            if (!layer->helps && g.uiLayer) {
                // Over every layer, under the text band and the buttons.
                layer->helps = display::newGroup(g.group.get());
                layer->helps->name = "reader.helps" + std::to_string(it.layer);
                const auto& kids = g.group->children();
                const auto ui = std::find(kids.begin(), kids.end(), g.uiLayer);
                // Inserting at the UI layer's index puts the helps just below it. The new group
                // was added at the end, so it does not shift that index.
                g.group->insert(size_t(ui - kids.begin()), layer->helps);
            }
            engine::Group* parent = layer->helps ? layer->helps.get() : layer->group.get();
            // The helps start where the layer now stands; later moves set both together.
            parent->x = layer->group->x;
            parent->y = layer->group->y;
            auto s = display::newSprite(parent, sheet, {seq});
            s->name = "reader.help";
            engine::Point p = placed(g, it.layer, *it.position);
            s->x = p.x;
            s->y = p.y;
            s->play();
            return s;
        }
        case InteractionType::Blow: {
            if (!g.uiLayer) return nullptr;
            auto img = display::newImage(g.uiLayer.get(), kBlowHelp, BaseDir::Resources);
            if (!img) return nullptr;
            img->name = "reader.blowHelp";
            img->x = display::contentWidth() / 2.0;
            img->y = g.zoneHeight - 80;
            return img;
        }
        case InteractionType::EndGame:
            break;
    }
    return nullptr;
}

void MainDisplay::parallaxMove(const engine::TouchEvent& e, PageGroup& g) {
    parallaxMoveCore(e.x - e.xStart, e.y - e.yStart, g);
}

// Turns pixels into a share of the full travel: 500 px with maxXMove 2000 give 0.25. A limit of 0
// gives no movement and avoids dividing by zero.
void MainDisplay::parallaxMoveCore(double xMove, double yMove, PageGroup& g) {
    parallaxMoveCorePct(constant_.maxXMove ? xMove / constant_.maxXMove : 0,
                        constant_.maxYMove ? yMove / constant_.maxYMove : 0, g);
}

// Each layer moves by the same share of its own limit: 0.25 moves layer 1 by 384.5 px when its
// limit is 1538, and a layer with limit 1641 by about 410. The clamp keeps the layer's edge from
// coming into the zone, even for shares beyond 1.
void MainDisplay::parallaxMoveCorePct(double xPct, double yPct, PageGroup& g) {
    if (g.layerArray.empty()) {
        say("No current layer array");
        return;
    }
    for (auto& l : g.layerArray) {
        l.group->x = std::clamp(l.startXPos + xPct * l.maxXMove, -l.maxXMove, l.maxXMove);
        l.group->y = std::clamp(l.startYPos + yPct * l.maxYMove, -l.maxYMove, l.maxYMove);
        if (l.helps) {
            l.helps->x = l.group->x;
            l.helps->y = l.group->y;
        }
    }
}

// Makes the present position the start for the next move. Moves are counted from these starts and
// do not add up, so this has to follow each finished drag or camera move.
void MainDisplay::parallaxReset(PageGroup& g) {
    for (auto& l : g.layerArray) {
        l.startXPos = l.group->x;
        l.startYPos = l.group->y;
    }
}

}  // namespace scenes::bookreader
