/*
 * Turns a page's interaction records into live state and answers touches, detected blows and other
 * interaction types by running the matching record's events. `initialize` comes first, then
 * `createInteractionWithData` arms the list for a page and `cleanInteraction` disarms it. A match
 * goes through `trigger`, which either hands the caller a camera target and leaves the events to
 * `launchSavedEvent`, or passes straight to `runEvents`, which drives the display facade and the
 * sounds. The popup record, the saved index and the `done` marks are shared by these paths, and
 * the page group is held weakly, so each use locks it first.
 */
#include "scenes/bookreader/main_interaction.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Languages/translations.h"
#include "corelib/coreutils.h"
#include "corelib/net/netHooks.h"
#include "corelib/tools/audioManager.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/recording.h"
#include "engine/runtime.h"

namespace scenes::bookreader {

namespace display = engine::display;

namespace {

void say(const std::string& line) { engine::log(MainInteraction::kTag + line); }

// Compared with the averaged value of `checkBlow`, which is ten times the natural logarithm of the
// level: -39 is crossed at a level of about 0.020, -6 at about 0.55.
double thresholdFor(const std::string& platformCode) { return platformCode == "osx" ? -6 : -39; }

bool hasEvent(const InteractionRecord& r, EventType t) {
    for (const auto& e : r.startevent)
        if (e.eventType == t) return true;
    return false;
}

// The language the activity is read in.
std::string language() {
    const auto& texts = app::translations();
    return texts.getContextLanguage("books", texts.getLanguage("en"));
}

std::string formatG(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// Built on the first call and shared by every caller, so state left by one reader stays until
// `initialize` or `cleanInteraction` clears it.
MainInteraction& mainInteraction() {
    static MainInteraction m;
    return m;
}

MainInteraction::MainInteraction() = default;
MainInteraction::~MainInteraction() = default;

void MainInteraction::initialize(const MainInfo& mainInfo, const ReaderConstant& constant,
                                 DisplayFacade* manager_display, std::string activityFolder,
                                 engine::BaseDir dir) {
    armed_ = false;
    list_.clear();
    currentGroup_.reset();
    (void)mainInfo;  // nothing of it is needed here
    constant_ = constant;
    manager_display_ = manager_display;
    activityFolder_ = std::move(activityFolder);
    gameFolder_ = activityFolder_ + "/Game/";
    dir_ = dir;
    gameIsFinished_ = false;
    savedInteractionIndex_ = -1;
    resetPopup();
    // Must come before the recorder is replaced, because it stops the tuner on the one that is
    // still running.
    stopBlowDetection();
    recording_ = std::make_unique<engine::Recording>();
}

void MainInteraction::resetForTests() {
    stopBlowDetection();
    armed_ = false;
    list_.clear();
    currentGroup_.reset();
    resetPopup();
    levelWindow_.clear();
    pitchWindow_.clear();
    dbWindow_.clear();
    levelSource_ = nullptr;
    tapCount_ = 0;
    lastTap_.reset();
    gameIsFinished_ = false;
    savedInteractionIndex_ = -1;
    recording_.reset();
    manager_display_ = nullptr;
}

// Arms the page's interactions. Returns the mini-game's group when an unfinished end-game record
// has its layer and picture file, and null otherwise. The helps are shown only when no mini-game
// group is returned.
std::shared_ptr<engine::Group> MainInteraction::createInteractionWithData(
    const PageRecord& data, const std::shared_ptr<PageGroup>& g) {
    currentGroup_ = g;
    if (!data.interactionList || !g) {
        // A page without interactions stays disarmed, which makes the touch, help and clean-up
        // calls return early.
        armed_ = false;
        list_.clear();
        return nullptr;
    }
    armed_ = true;
    list_.clear();
    bool blow = false;
    int index = 0;
    for (const auto& rec : *data.interactionList) {
        InteractionRun it;
        it.rec = rec;
        // Indexes start at 1, so -1 in the popup and in the saved index can mean "none".
        it.index = ++index;
        for (const auto& e : rec.startevent) it.events.push_back(EventRun{e});
        blow = blow || rec.interactiontype == InteractionType::Blow;
        list_.push_back(std::move(it));
    }
    // Has to run before `showHelp` below: it settles `blowByTap_`, which decides whether the
    // blow's help is the blow picture or the tapping sprite.
    if (blow) {
        startBlowDetection();
        debugTexts_.clear();
        if (g->uiLayer) {
            for (double y : {100.0, 130.0, 160.0}) {
                engine::TextOptions o;
                o.font = "DejaVu Sans Bold";
                o.fontSize = 20;
                auto t = display::newText(g->uiLayer.get(), o, 180, y);
                t->setFillColor({0, 0, 0, 1});
                t->name = "reader.blowDebug";
                debugTexts_.push_back(t);
            }
        }
    }
    for (auto& it : list_) {
        if (it.rec.interactiontype != InteractionType::EndGame || it.done) continue;
        LayerGroup* layer = g->layer(it.rec.layer);
        auto path = mediaPath(activityFolder_, "Game/", it.rec.mainAsset, true, kTag);
        if (!layer || !path || !engine::files::exists(*path, dir_)) {
            say("no mini-game picture " + it.rec.mainAsset + (layer ? "" : " (no such layer)"));
            // Ends the search at the first end-game record that cannot be shown, even if another
            // follows; the page then gets its ordinary helps.
            break;
        }
        auto group = display::newGroup(layer->group.get());
        group->name = "reader.miniGame";
        group->x = layer->group->x;
        group->y = layer->group->y;
        auto pic = display::newImage(group.get(), *path, dir_);
        if (pic) {
            pic->x = g->zoneWidth / 2;
            pic->y = g->zoneHeight / 2;
        }
        gameIsFinished_ = false;
        return group;
    }
    showHelp();
    return nullptr;
}

// Dropping the handle as well as the object lets a later `showHelp` build the help again, as long
// as the interaction is not done.
void MainInteraction::removeHelp(InteractionRun& it) {
    if (it.helpObject) it.helpObject->removeSelf();
    it.helpObject.reset();
}

// Can be called repeatedly: an interaction whose help is already up is skipped, and one whose help
// could not be made is tried again.
void MainInteraction::showHelp() {
    auto g = currentGroup_.lock();
    if (!armed_ || !g) return;
    for (auto& it : list_)
        if (it.rec.showhelp && !it.done && !it.helpObject)
            it.helpObject = mainDisplay().showHelp(it.rec, *g, blowByTap_);
}

void MainInteraction::resetPopup() {
    popUp_.interactionIndex = -1;
    popUp_.animIndex.clear();
}

// Takes down the animations the popup launched, then forgets them. When the page group is already
// gone, only the forgetting is left to do.
void MainInteraction::closePopup() {
    auto g = currentGroup_.lock();
    if (g && manager_display_)
        for (int a : popUp_.animIndex) manager_display_->removeAnimation(*g, a);
    resetPopup();
}

// Starts one interaction. With a camera event, nothing is run yet: the index is saved and the
// target returned, so that the caller can move the camera and then call `launchSavedEvent`.
// Without one, the events run at once and null is returned.
std::optional<CameraTarget> MainInteraction::trigger(InteractionRun& it) {
    removeHelp(it);
    // Marked before the events run, so a page-turning interaction fires once; other kinds stay
    // available for the next touch.
    if (hasEvent(it.rec, EventType::NextPage)) it.done = true;
    for (const auto& e : it.rec.startevent) {
        if (e.eventType != EventType::MoveCamera) continue;
        savedInteractionIndex_ = it.index;
        return CameraTarget{e.target.x, e.target.y, it.rec.layer};
    }
    savedInteractionIndex_ = -1;
    runEvents(it);
    return std::nullopt;
}

// Runs the events in record order. `it` is a reference into `list_`, so nothing called from here
// may rebuild or clear that list.
void MainInteraction::runEvents(InteractionRun& it) {
    auto g = currentGroup_.lock();
    if (!g || !manager_display_) return;
    // A popup belongs to one interaction: starting another closes it, while repeating the same one
    // leaves the replacement to the animation case below.
    if (popUp_.interactionIndex != -1 && popUp_.interactionIndex != it.index) closePopup();
    for (auto& ev : it.events) {
        const EventRecord& e = ev.rec;
        switch (e.eventType) {
            case EventType::Animation: {
                // When an event steps through several animations, the last one launched gives way
                // to the next, unless `showAll` asks for them to pile up.
                if (ev.animIndex != 0 && e.id.size() > 1 && !e.showAll)
                    manager_display_->removeAnimation(*g, ev.animIndex);
                int chosen;
                if (e.random) {
                    chosen = e.id[size_t(engine::runtime().random(1, (long long)e.id.size()) - 1)];
                } else {
                    chosen = e.id[ev.currentIdIndex - 1];
                    // The position is 1-based and wraps: with three ids it goes 1, 2, 3, then 3 %
                    // 3 + 1 = 1 again. The id list must not be empty.
                    ev.currentIdIndex = ev.currentIdIndex % e.id.size() + 1;
                }
                // An id of 0 is a step that shows nothing. The popup is forgotten, so a later
                // `closePopup` has nothing to remove.
                if (chosen == 0) {
                    resetPopup();
                    break;
                }
                manager_display_->launchAnimation(*g, chosen);
                ev.animIndex = chosen;
                if (e.ispopup) {
                    popUp_.animIndex.push_back(chosen);
                    popUp_.interactionIndex = it.index;
                }
                break;
            }
            case EventType::Audio: {
                const auto& s =
                    e.sounds[size_t(engine::runtime().random(1, (long long)e.sounds.size()) - 1)];
                playSound(s);
                break;
            }
            case EventType::NextPage:
                manager_display_->setTextContent(*g);
                break;
            // Already dealt with in `trigger`; when the saved events run after the camera move,
            // there is nothing more to do for it.
            case EventType::MoveCamera:
                break;
        }
    }
}

// An "audio" event's sound: "Sound/<language>/<name>.mp3" of the activity's
// folder in the chosen language, else "Sound/<name>.mp3"; a name that is not a
// plain word plays nothing.
void MainInteraction::playSound(const std::string& name) {
    // The name becomes part of a path, so dots and slashes are refused. The cast is needed because
    // `isalnum` is undefined for negative `char` values, which accented bytes can give.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain) {
        say("sound \"" + name + "\" is no sound name: not played");
        return;
    }
    const std::string folder = activityFolder_ + "/Sound/";
    for (const std::string& path :
         {folder + language() + "/" + name + ".mp3",
          folder + name + ".mp3"}) {
        if (!engine::files::exists(path, dir_)) continue;
        say("sound " + name + ": " + path);
        corelib::audioManager().preloadSound(path, dir_);
        corelib::audioManager().play(path);
        return;
    }
    say("sound " + name + " (no file in " + folder + ": not played)");
}

// Finds the interaction a tap belongs to. The first open "touch" record, or a blow replaced by a
// tap, wins at once in list order, even over a nearer "touchPos" found earlier in the loop.
// Otherwise the nearest "touchPos" in reach is triggered, and a tap that hits nothing closes the
// popup.
std::optional<CameraTarget> MainInteraction::checkTouchInteraction(double x, double y) {
    auto g = currentGroup_.lock();
    if (!armed_ || !g) return std::nullopt;
    // The touch in the page's own units: the page is drawn scaled to the
    // screen (1.17 at 1200x800), and its points are where the child sees them.
    if (g->group && g->group->xScale > 0 && g->group->yScale > 0) {
        x = (x - g->group->x) / g->group->xScale;
        y = (y - g->group->y) / g->group->yScale;
    }
    // Starting from the reach makes one comparison do both jobs. It is strict, so a point exactly
    // at the reach is missed and of two equally near points the earlier record wins.
    double best = constant_.maxDistToTouch;
    InteractionRun* candidate = nullptr;
    for (auto& it : list_) {
        if (it.done) continue;
        if (it.rec.interactiontype == InteractionType::Touch) return trigger(it);
        if (it.rec.interactiontype == InteractionType::Blow && blowByTap_) {
            // No microphone: the tap is the page's one blow, as a detected blow is.
            blowByTap_ = false;
            auto target = trigger(it);
            // `trigger` marks only page-turning records as done. Without this line, `showHelp`
            // would bring back the help of a blow already used up.
            it.done = true;
            return target;
        }
        if (it.rec.interactiontype != InteractionType::TouchPos) continue;
        const LayerGroup* layer = g->layer(it.rec.layer);
        // Checked before `width` and `height`, whose tables throw for a layer they do not hold.
        // The whole tap is dropped, including a candidate already found.
        if (!layer || it.rec.layer > constant_.maxLayer) {
            engine::log("FATAL ERROR : no layer " + std::to_string(it.rec.layer) +
                        " for a touchPos interaction");
            return std::nullopt;
        }
        const double W = constant_.width(it.rec.layer), H = constant_.height(it.rec.layer);
        // Undoes the layer's parallax offset, then moves the origin from the zone's corner to that
        // of the centred nominal picture. With a zone 1000 wide, a layer 1200 wide and an offset
        // of 50, a touch at 500 becomes 500 - 50 + 100 = 550.
        const double lx = x - layer->group->x + (W - g->zoneWidth) / 2;
        const double ly = y - layer->group->y + (H - g->zoneHeight) / 2;
        const double d = std::hypot(lx - it.rec.position->x, ly - it.rec.position->y);
        if (d < best) {
            best = d;
            candidate = &it;
        }
    }
    if (candidate) return trigger(*candidate);
    closePopup();
    return std::nullopt;
}

// Triggers the first open interaction of this type, in list order. When there is none, or the page
// is disarmed, the gesture counts as a miss and closes the popup.
std::optional<CameraTarget> MainInteraction::checkInteraction(InteractionType type) {
    if (armed_)
        for (auto& it : list_)
            if (!it.done && it.rec.interactiontype == type) return trigger(it);
    closePopup();
    return std::nullopt;
}

// Each call uses up one page-turning interaction, since `trigger` marks it done; false means that
// none is left.
bool MainInteraction::findAndLaunchNextPageEvent() {
    if (!armed_) return false;
    for (auto& it : list_)
        if (!it.done && hasEvent(it.rec, EventType::NextPage)) {
            trigger(it);
            return true;
        }
    return false;
}

// Second half of a camera interaction, for after the move. It goes straight to `runEvents`,
// because `trigger` would find the camera event again and only return the target once more.
void MainInteraction::launchSavedEvent() {
    if (savedInteractionIndex_ <= 0 || !armed_) return;
    for (auto& it : list_)
        if (it.index == savedInteractionIndex_) {
            runEvents(it);
            return;
        }
}

// Counts quick taps, each less than `tapWindow` after the one before. The game is won when the
// count exceeds `touchToWin`: a limit of 10 would take an eleventh counted tap.
void MainInteraction::playGame(const engine::TouchEvent& e) {
    if (!armed_ || e.phase != engine::TouchPhase::Began) return;
    // The first tap is measured against itself, which gives a gap of 0.
    if (!lastTap_) lastTap_ = e.time;
    if (e.time - *lastTap_ < tapWindow) {
        if (++tapCount_ > touchToWin) {
            gameIsFinished_ = true;
            tapCount_ = 0;
        }
    } else {
        // A slow tap breaks the series and is not counted itself; it only gives the next tap its
        // reference time.
        tapCount_ = 0;
    }
    lastTap_ = e.time;
}

void MainInteraction::cleanInteraction() {
    if (!armed_) return;
    // The helps go before the list, which holds the handles needed to remove them.
    for (auto& it : list_) removeHelp(it);
    list_.clear();
    currentGroup_.reset();
    armed_ = false;
    stopBlowDetection();
    for (auto& t : debugTexts_) t->removeSelf();
    debugTexts_.clear();
    // The popup's positions would name the next page's animations.
    resetPopup();
    savedInteractionIndex_ = -1;
}

// ---- blow ----

void MainInteraction::startBlowDetection() {
    stopBlowDetection();
    // Without a microphone the page still goes on: a tap does what the blow does.
    blowByTap_ = !levelSource_ && !engine::Recording::available();
    if (blowByTap_) {
        say("no microphone: a tap stands in for the blow");
        return;
    }
    if (!recording_) recording_ = std::make_unique<engine::Recording>();
    recording_->startTuner();
    previousTime_.reset();
    totalTime_ = 0;
    threshold_ = thresholdFor(corelib::platformCode());
    needToCheckBlow_ = true;
    blowListener_ = engine::runtime().addEnterFrameListener(
        [this](const engine::FrameEvent& e) { checkBlow(e.time); });
}

void MainInteraction::stopBlowDetection() {
    // Cleared ahead of the guard, because the tap mode never sets `needToCheckBlow_` and would
    // otherwise survive the call.
    blowByTap_ = false;
    if (!needToCheckBlow_) return;
    say("Reset Blow done");
    if (recording_) recording_->stopTuner();
    engine::runtime().removeListener(blowListener_);
    blowListener_ = 0;
    needToCheckBlow_ = false;
    previousTime_.reset();
    totalTime_ = 0;
}

// Adds a value and returns the mean of the last `windowSize` values at most, rounded down to four
// decimals: 0.12345 gives 0.1234. A window not yet full is averaged over what it holds.
double MainInteraction::average(std::deque<double>& window, double value) {
    if (window.size() > windowSize - 1) window.pop_front();
    window.push_back(value);
    double sum = 0;
    for (double v : window) sum += v;
    return std::floor(sum / double(window.size()) * 10000) / 10000;
}

// Runs on every frame while detection is on. Loud frames add their duration to `totalTime_`, quiet
// ones take half of theirs away, so a short drop in breath does not lose the blow: 400 loud then
// 200 quiet leaves 300.
void MainInteraction::checkBlow(double frameTime) {
    if (!needToCheckBlow_) return;
    std::pair<double, double> sample{0, 0};
    if (levelSource_)
        sample = levelSource_();
    else if (recording_)
        sample = {recording_->tunerLevel(), recording_->tunerFrequency()};
    const double v = sample.first, f = sample.second;
    // Silence gives minus infinity, since the logarithm has no value at 0. One such sample holds
    // the whole average there until it leaves the window, so those frames count as quiet.
    const double db = v > 0 ? 10 * std::log(v) : -std::numeric_limits<double>::infinity();
    const double level = average(levelWindow_, v);
    const double pitch = average(pitchWindow_, f);
    const double decibels = average(dbWindow_, db);
    if (!previousTime_) {
        // The first frame has no predecessor; taking its own time makes its duration 0, so the
        // wait before detection adds nothing.
        previousTime_ = frameTime;
        totalTime_ = 0;
    }
    if (corelib::debugUser() && debugTexts_.size() == 3) {
        debugTexts_[0]->setText(totalTime_ > 0 ? "time " + formatG(totalTime_)
                                               : "volume " + formatG(level));
        debugTexts_[1]->setText("frequency " + formatG(pitch));
        debugTexts_[2]->setText("volume in db " + formatG(decibels));
    }
    const double delta = frameTime - *previousTime_;
    if (decibels > threshold_) {
        totalTime_ += delta;
        say("is blowing !");
        if (totalTime_ > maxBlowTime) {
            say("blow success");
            // Stopped before the event runs, so that this blow is reported once. The return then
            // keeps `previousTime_`, just reset, from being set again.
            stopBlowDetection();
            checkInteraction(InteractionType::Blow);
            return;
        }
    } else {
        totalTime_ = std::max(0.0, totalTime_ - delta / 2);
    }
    previousTime_ = frameTime;
}

}  // namespace scenes::bookreader
