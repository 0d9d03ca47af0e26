/*
 * Builds one page from its content record and answers taps on it in two separate ways. A tap on a
 * zone remembers that zone, writes its word in the current language and plays the voice file named
 * after both; changing the language goes through the same step again. The recorder keeps two
 * flags, recording and playing, that are never true together, and the button states are worked out
 * afresh from them and from the file on disk after a change. Every way of ending a recording or
 * stopping a playback early leads through stopRecorder, which hiding and destroying the scene also
 * call.
 */
#include "scenes/games/picturebook.h"

#include <algorithm>
#include <limits>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/tools/microphone.h"
#include "corelib/coreutils.h"
#include "corelib/tools/audioManager.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger plog("PICTUREBOOK");

// Sizes before scaling: the buttons are shown at half, 103 by 96, and the flags at 0.9, about 101
// by 69.
constexpr double kButtonW = 206, kButtonH = 192, kFlagW = 112, kFlagH = 77;
constexpr double kNominalFooterH = 120;  // lays the footer's row out when its picture is missing

// Takes the array part of a table; a value that is no table gives an empty list, so callers can
// loop without testing first.
std::vector<Value> listOf(const Value& v) {
    std::vector<Value> out;
    if (auto t = v.asTable())
        for (const auto& e : t->items()) out.push_back(e);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- creation

void PictureBook::onCreate() {
    tutorial = "picturebook";
    gameActive = false;
    _recording = _playing = false;
    leaving_ = false;
    currentZone.reset();
    zones.clear();
    flags.clear();
    currentLanguage = app::translations().getLanguage("en");
    // With an empty table in place of missing settings, layout finds no pieces and reports that
    // there is nothing to play.
    if (!contentData.get("settings").isTable()) contentData.set("settings", Value(Table::make()));

    useBoardLayout(800, 600);
    contentData.set("woodBackground", true);
    // The frame comes before layout, which draws into its activity layer, and the buttons must
    // exist before refreshButtons can dim them.
    auto& f = buildFrame();
    f.showRoundedRect(false);
    layout();
    refreshButtons();
    resetGame();
}

// Zone taps do nothing until the starter's callback sets gameActive. The flag is cleared in
// onCreate, not here.
void PictureBook::resetGame() {
    stopAll();
    after(200, [this] {
        if (frame) frame->startStarter(nullptr, [this] { gameActive = true; });
    });
}

// A width of 0 asks for the picture at its own size. The licence becomes a folder name in the
// path, so it is checked first. A null result is normal: callers go on without that picture.
engine::DisplayObjectRef PictureBook::interfacePicture(const std::string& file, double w,
                                                       double h) {
    const std::string licence = contentData.get("licence").asString();
    if (!app::safeComponent(licence)) {
        plog("no series folder for \"" + licence + "\": no " + file);
        return nullptr;
    }
    const std::string p = app::contentPath() + "/interface/" + licence + "/all/" + file;
    if (!engine::files::exists(p, BaseDir::Resources)) {
        plog("no picture " + p);
        return nullptr;
    }
    return w > 0 ? display::newImageRect(frame->activityLayer.get(), p, BaseDir::Resources, w, h)
                 : display::newImage(frame->activityLayer.get(), p, BaseDir::Resources);
}

void PictureBook::layout() {
    auto* layer = frame->activityLayer.get();
    const double W = display::contentWidth(), H = display::contentHeight();

    // An empty path_ stands for "no usable folder" from here on: layout then draws no picture and
    // activateZone plays no voice.
    path_ = contentData.get("path").isString() ? contentData.get("path").asString() : "";
    if (!path_.empty() && !app::safePath(path_)) {
        plog("refused entry folder \"" + path_ + "\"");
        path_.clear();
    }

    // The footer first, for its height; it is brought above the picture after.
    footer = interfacePicture("imagier_footer.png", 0, 0);
    // F is the footer's height on screen once it is stretched to the full width, and stays 0
    // without a footer. footerH is the height before stretching and sets the row's position: with
    // the nominal 120 and H = 600, footerY is 600 - 60 + 10 = 550.
    double footerH = kNominalFooterH, F = 0;
    if (footer) {
        footerH = footer->height();
        const double s = footer->width() > 0 ? W / footer->width() : 1;
        footer->xScale = footer->yScale = s;
        footer->x = W / 2;
        F = footerH * s;
        footer->name = "picturebook.footer";
    }
    footerY = H - footerH / 2 + 10;
    if (footer) footer->y = footerY;

    double pw = W, ph = H;
    const std::string bg = path_.empty() ? "" : path_ + "/background.png";
    pictureBase_ = BaseDir::Resources;
    // The app's own files are tried before the cache. The folder chosen here is kept, because
    // activateZone loads the voices from the same one.
    if (!bg.empty() && !engine::files::exists(bg, pictureBase_)) pictureBase_ = BaseDir::Caches;
    if (!bg.empty() && engine::files::exists(bg, pictureBase_))
        picture = display::newImage(layer, bg, pictureBase_);
    if (picture) {
        pw = picture->width();
        ph = picture->height();
        picture->name = "picturebook.picture";
    } else {
        plog("no picture " + (bg.empty() ? std::string("for the entry") : bg));
    }
    // The picture must fit the width, and its part above the footer must fit the room above the
    // footer; the smaller factor wins. With W = 800, H = 600, F = 100 and a picture of 800 by
    // 1100, the factors are 1 and 500 / 1000, so scale is 0.5 and xOffset 400 - 200 = 200. A
    // picture no taller than the footer is fitted by width alone, which avoids dividing by zero or
    // less.
    scale = std::min(W / pw, ph - F > 0 ? (H - F) / (ph - F) : W / pw);
    xOffset = W / 2 - pw * scale / 2;
    if (picture) {
        picture->xScale = picture->yScale = scale;
        // With its top edge at y = 0, a point of the picture reaches the screen by scale alone in
        // y, and by scale plus xOffset in x. addZone relies on this.
        picture->anchorY = 0;
        picture->x = W / 2;
        picture->y = 0;
    }
    if (footer) layer->toFront(footer.get());

    for (const auto& z : listOf(contentData.get("settings").get("pieces")))
        if (z.isTable()) addZone(z);
    if (zones.empty()) nothingToPlay(entryName() + ": settings \"pieces\" gives no zone to touch");

    // The recorder's buttons, play, rec and stop.
    const char* ids[] = {"play", "rec", "stop"};
    // The slots point at the members, so the loop can fill them by index. A missing picture leaves
    // its member null, which is why each later use tests it.
    engine::DisplayObjectRef* slots[] = {&playButton, &recButton, &stopButton};
    for (int k = 0; k < 3; ++k) {
        auto b = interfacePicture(std::string(ids[k]) + ".png", kButtonW, kButtonH);
        if (!b) continue;
        b->xScale = b->yScale = 0.5;
        // A step of 113 leaves 10 between buttons that are 103 wide on screen.
        b->x = 0.7 * W + k * 113;
        b->y = footerY + 10;
        b->name = std::string("picturebook.") + ids[k];
        *slots[k] = b;
    }
    if (playButton)
        engine::onTap(playButton, [this](const engine::TapEvent&) {
            tapPlay();
            return true;
        });
    if (recButton)
        engine::onTap(recButton, [this](const engine::TapEvent&) {
            tapRec();
            return true;
        });
    if (stopButton)
        engine::onTap(stopButton, [this](const engine::TapEvent&) {
            tapStop();
            return true;
        });

    // The flags lie on the same spot and showFlag leaves visible the one of the current language,
    // so a tap on it means "next language".
    for (const auto& lang : kLanguages) {
        const std::string file = "Assets/vod/imagier_" + lang + ".png";
        auto flag = engine::files::exists(file, BaseDir::Resources)
                        ? display::newImageRect(layer, file, BaseDir::Resources, kFlagW, kFlagH)
                        : nullptr;
        if (!flag) {
            plog("no flag " + file);
            continue;
        }
        flag->xScale = flag->yScale = 0.9;
        flag->x = 0.085 * W;
        flag->y = footerY + 10;
        flag->name = "picturebook.flag_" + lang;
        engine::onTap(flag, [this](const engine::TapEvent&) {
            nextLanguage();
            return true;
        });
        flags.push_back({lang, flag});
    }
    showFlag();

    engine::TextOptions o;
    o.text = "";
    o.font = app::globals().fawnFont;
    o.fontSize = 40;
    o.align = engine::TextAlign::Center;
    word = display::newText(layer, o, 0.39 * W, footerY + 10);
    word->setFillColor({0.13, 0.17, 0.35, 1});
    word->name = "picturebook.word";
}

// The outline comes from the points when at least one is usable, else from a radius; a record with
// neither is logged and adds no zone.
void PictureBook::addZone(const Value& rec) {
    auto* layer = frame->activityLayer.get();
    auto zone = std::make_shared<Zone>();
    zone->record = rec;
    zone->id =
        rec.get("id").isString() ? rec.get("id").asString() : corelib::tostring(rec.get("id"));
    namespace cn = app::contentNumbers;
    const std::string where = entryName() + " zone " + zone->id;
    std::vector<engine::Point> given;
    // Positions in a point count from 1. A point with a bad coordinate is dropped and the others
    // still form the outline.
    for (const auto& p : listOf(rec.get("points"))) {
        auto x = cn::coordinate(p.at(1), {where, "points"});
        auto y = x ? cn::coordinate(p.at(2), {where, "points"}) : std::nullopt;
        if (x && y) given.push_back({*x, *y});
    }
    if (!given.empty()) {
        double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX,
               maxY = -minX;
        std::vector<engine::Point> corners;
        for (const auto& c : given) {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
            corners.push_back(c);
        }
        // Corners are measured from the top left of their bounding box, and the shape is then
        // placed by the middle of that box. Points (100,50), (300,50), (200,150) with scale 0.5
        // and xOffset 200 give corners (0,0), (100,0), (50,50) around the position (300, 50).
        for (auto& c : corners) c = {(c.x - minX) * scale, (c.y - minY) * scale};
        zone->shape = display::newPolygon(layer, xOffset + (minX + (maxX - minX) / 2) * scale,
                                          (minY + (maxY - minY) / 2) * scale, corners);
    } else if (auto r = rec.get("radius").isNil()
                            ? std::nullopt
                            : cn::size(rec.get("radius"), {where, "radius"})) {
        zone->shape =
            display::newCircle(layer, xOffset + cn::coordinateOr(rec, "x", 0, where) * scale,
                               cn::coordinateOr(rec, "y", 0, where) * scale, *r * scale);
    } else {
        plog("zone \"" + zone->id + "\" has neither points nor a radius");
        return;
    }
    // A fill of 1% lets the picture show through the zone.
    zone->shape->setFillColor({1, 1, 1, 0.01});
    zone->shape->alpha = 1;
    zone->shape->name = "picturebook.zone." + zone->id;
    // The zone owns the shape, so a listener on the shape that owned the zone would keep both
    // alive in a circle.
    std::weak_ptr<Zone> weak = zone;
    engine::onTap(zone->shape, [this, weak](const engine::TapEvent&) {
        auto z = weak.lock();
        if (z && gameActive) activateZone(z);
        return true;
    });
    zones.push_back(zone);
}

// ---------------------------------------------------------------- words

void PictureBook::activateZone(const std::shared_ptr<Zone>& zone) {
    // The zone is remembered before anything can fail, so that nextLanguage can repeat it. A word
    // missing in this language clears the old one, and a refused voice name still leaves the word
    // showing.
    currentZone = zone;
    Value text = zone->record.get("loc").get(currentLanguage);
    if (word) word->setText(text.isString() ? text.asString() : "");
    // The zone's id names its voice files: only a plain name becomes a path.
    if (!app::safeComponent(zone->id) || path_.empty()) {
        plog("refused voice name \"" + zone->id + "\": nothing played");
        return;
    }
    const std::string voice = path_ + "/audio/" + zone->id + "_" + currentLanguage + ".wav";
    // playVoice receives just the path, so the folder it belongs to is given here, beforehand.
    preloadSound(voice, pictureBase_);
    corelib::audioManager().playVoice(voice);
}

void PictureBook::showFlag() {
    for (auto& [lang, flag] : flags) flag->isVisible = lang == currentLanguage;
}

void PictureBook::nextLanguage() {
    // The word is cleared for the case where no zone was touched yet. The new language must be set
    // before showFlag and activateZone, which both read it. After "es", or from a code not in the
    // list, it goes back to "en".
    if (word) word->setText("");
    auto it = std::find(kLanguages.begin(), kLanguages.end(), currentLanguage);
    currentLanguage =
        it == kLanguages.end() || it + 1 == kLanguages.end() ? kLanguages.front() : *(it + 1);
    showFlag();
    if (currentZone) activateZone(currentZone);
}

// ---------------------------------------------------------------- recorder

std::optional<std::string> PictureBook::recordingFile() const {
    const std::string id = contentData.get("id").isString()
                               ? contentData.get("id").asString()
                               : corelib::tostring(contentData.get("id"));
    if (!app::safeComponent(id)) return std::nullopt;
    const std::string& code = corelib::platformCode();
    // One name per entry: "farm" gives farm.aif on iOS and macOS and farm.wav elsewhere, and
    // tapPlay looks for the very name tapRec wrote.
    return id + (code == "ios" || code == "osx" ? ".aif" : ".wav");
}

bool PictureBook::playAvailable() const {
    auto f = recordingFile();
    return f && engine::files::exists(*f, BaseDir::Documents) &&
           !engine::files::isDirectory(*f, BaseDir::Documents);
}

bool PictureBook::recAvailable() const {
    // One recording at a time: a second would write into the same file.
    return recordingFile().has_value() && !_playing && !_recording;
}

bool PictureBook::stopAvailable() const { return _recording || _playing; }

// Dimming does not disable a button: the tap methods make their own checks. The microphone is
// tested apart from recAvailable so that a tap on the dimmed button can still say that it is
// missing.
void PictureBook::refreshButtons() {
    if (playButton) playButton->alpha = playAvailable() ? 1 : 0.3;
    if (recButton) recButton->alpha = recAvailable() && app::microphone::available() ? 1 : 0.3;
    if (stopButton) stopButton->alpha = stopAvailable() ? 1 : 0.3;
}

void PictureBook::tapPlay() {
    // playAvailable also proves that recordingFile has a value, which the next line reads without
    // a test.
    if (_recording || !playAvailable()) return;
    auto abs = engine::files::path(*recordingFile(), BaseDir::Documents);
    if (!abs) return;
    // A tap during playback starts the recording again from its beginning.
    if (_playing) engine::audio::stop(playChannel_);
    auto sound = engine::audio::loadSound(*abs);
    if (!sound) {
        plog("cannot play the recording");
        refreshButtons();
        return;
    }
    engine::audio::PlayOptions o;
    auto ended = guard([this] {
        if (leaving_) return;
        _playing = false;
        playChannel_ = 0;
        playback_.reset();
        refreshButtons();
    });
    o.onComplete = [ended](const engine::audio::Completion&) { ended(); };
    playback_ = sound;
    _playing = true;
    playChannel_ = engine::audio::play(sound, o);
    // Channel 0 means that nothing started, so the state set just before is taken back and the
    // stop button does not light up.
    if (playChannel_ == 0) {
        _playing = false;
        playback_.reset();
    }
    refreshButtons();
}

void PictureBook::tapRec() {
    if (!recAvailable()) return;
    if (!app::microphone::available()) {
        app::microphone::sayMissing();
        return;
    }
    auto abs = engine::files::path(*recordingFile(), BaseDir::Documents);
    if (!abs) return;
    auto rec = std::make_unique<engine::Recording>(*abs);
    if (!rec->startRecording()) {
        plog("the recording could not start");
        refreshButtons();
        return;
    }
    // The recorder is kept once it has really started; a failed one is destroyed on return and
    // leaves the flags untouched.
    recorder_ = std::move(rec);
    _recording = true;
    // The handle is kept so that an early stop can cancel the timer. Otherwise, after a recording
    // stopped at 2 seconds and played back at 5, the timer would cut the playback at 6.
    stopTimer_ = after(kRecordMs, [this] { tapStop(); });
    refreshButtons();
}

void PictureBook::tapStop() {
    if (!stopAvailable()) return;
    stopRecorder();
    refreshButtons();
}

// Can be called in any state; when idle it has nothing to stop.
void PictureBook::stopRecorder() {
    if (stopTimer_) stopTimer_->cancel();
    stopTimer_.reset();
    if (_recording && recorder_) recorder_->stopRecording();
    recorder_.reset();
    _recording = false;
    if (_playing) {
        // The channel is copied and the state cleared before the stop, so a completion that
        // arrives during it finds nothing left to change. The sound is released after its channel
        // has stopped.
        const int ch = playChannel_;
        _playing = false;
        playChannel_ = 0;
        if (ch) engine::audio::stop(ch);
    }
    playback_.reset();
}

// ---------------------------------------------------------------- leaving

void PictureBook::onHide() {
    // What the page started ends with it, and its ends touch nothing of the page.
    leaving_ = true;
    stopRecorder();
}

// Repeats what onHide does, so a scene destroyed without being hidden also ends its recording;
// after onHide there is nothing left to stop.
void PictureBook::onDestroy() {
    leaving_ = true;
    stopRecorder();
    zones.clear();
    flags.clear();
    currentZone.reset();
    picture.reset();
    footer.reset();
    playButton.reset();
    recButton.reset();
    stopButton.reset();
    word.reset();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.picturebook", scenes::PictureBook);
