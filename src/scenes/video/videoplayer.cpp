/*
 * Plays videos one after another above a row of buttons. onShow calls drawScene first, because
 * drawSceneNative sizes the video view from the buttonHeight measured there, and only then starts
 * a video. The next button and the "ended" event both go through playNextVideo, which moves ids
 * between videoIdList (still to be drawn) and lastVideoIds (played lately) and hands the entry to
 * playVideo. Stop, a playback error and an empty catalogue end in leave, whose flag shuts out
 * later events. Callbacks hold a weak pointer to alive_, which onDestroy replaces so that late
 * ones do nothing.
 */
#include "scenes/video/videoplayer.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/tools.h"
#include "app/game/videoPlayer.h"
#include "app/gameConf/gameConf.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/tiles.h"
#include "corelib/ui/uiMaker.h"
#include "engine/avlib.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"

namespace scenes::video {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("VIDEO PLAYER");

double screenW() { return app::gameConfLoader().screenW(); }
double screenH() { return app::gameConfLoader().screenH(); }

Value record() { return Value(Table::make()); }

// Joins the two fields with a colon: licence "a" and id "7" are logged as "a:7".
std::string subtypeOf(const Value& entry) {
    return entry.get("licence").asString() + ":" + entry.get("id").asString();
}

// An empty eventtype leaves that field out of the record, and an entry that is not a table is
// logged with a nil subtype.
void logVideo(const std::string& event, const Value& entry, const std::string& eventtype = "") {
    Value p = record();
    if (!eventtype.empty()) p.set("eventtype", eventtype);
    corelib::analyticsManager().logEvent(event, p,
                                         entry.isTable() ? Value(subtypeOf(entry)) : Value());
}

// Gives null when the sheet or the frame is missing; drawScene tests for that and lays out the bar
// without the button.
engine::DisplayObjectRef barkerButton(engine::Group* parent, const std::string& frame) {
    auto sheet = corelib::uiMaker().loadSheet("Assets.barker.spritesheet_barker",
                                              "Assets/barker/spritesheet_barker.png");
    if (!sheet || !sheet->sheet || !sheet->frameIndex) return nullptr;
    auto row = sheet->frameIndex(frame);
    if (!row) {
        llog("no frame " + frame + " in the barker sheet");
        return nullptr;
    }
    auto img = display::newImageFromSheet(parent, sheet->sheet, *row);
    img->xScale = img->yScale = 0.7;
    return img;
}

double heightOf(const engine::DisplayObject& o) {
    auto b = o.contentBounds();
    return b.yMax - b.yMin;
}
double widthOf(const engine::DisplayObject& o) {
    auto b = o.contentBounds();
    return b.xMax - b.xMin;
}

}  // namespace

VideoPlayerScreen::VideoPlayerScreen() : ConfiguredScene(kName) {
    app::sceneManager().setupScene(*this);
}

void VideoPlayerScreen::onShow(const engine::SceneEvent& e) {
    // The video's libraries open while the screen fades in.
    if (e.isWill()) engine::av::loadInBackground();
    if (!e.isDid()) return;
    corelib::analyticsManager().logEvent("mytv", record());
    drawScene(e.params);
    drawSceneNative();
    if (current.isTable())
        playVideo(current);
    else
        playRandomVideoPlaylist();
}

void VideoPlayerScreen::drawScene(const Value& params) {
    Value data = params.get("data");
    // A nil current is what sends onShow to the random playlist.
    current = data.isTable() ? data : Value();
    // Seeds the draws made in playNextVideo, so the playlist order depends on the time of the
    // visit.
    engine::runtime().seed(std::uint64_t(engine::runtime().unixTime()));
    const double W = screenW(), H = screenH();

    engine::TextOptions o;
    o.text = app::_t("loading_please_wait");
    o.font = app::globals().fawnFont;
    o.fontSize = 36;
    o.align = engine::TextAlign::Center;
    auto text = display::newText(view.get(), o);
    text->setFillColor({0.01171875, 0.3984375, 0.53125, 1});
    text->name = "videoplayer.loading";
    auto logo = base ? corelib::objectData(*base).element("logo") : nullptr;
    if (logo) {
        auto b = logo->contentBounds();
        text->x = (b.xMin + b.xMax) / 2;
        // Adds up to the logo's bottom edge plus half the text height minus 50, so the text
        // overlaps the logo's lower part. With a logo from 100 to 300 and a text 40 high, y is 200
        // + 100 + 20 - 50 = 270.
        text->y = (b.yMin + b.yMax) / 2 + (b.yMax - b.yMin) / 2 + text->height() / 2 - 50;
    } else {
        llog("no logo in the configured base");
        text->x = W / 2;
        text->y = H / 3;
    }
    loadingText = text;

    bar = display::newGroup(view.get());
    bar->name = "videoplayer.bar";
    std::weak_ptr<bool> alive = alive_;
    double x = 0;
    if ((stopButton = barkerButton(bar.get(), "barker_pausebutton"))) {
        stopButton->name = "videoplayer.stop";
        // Half the width puts the left edge at the bar's origin. For a button 70 wide, x becomes
        // 75 below and a next button of the same width is centred at 110, which leaves a gap of 5.
        stopButton->x = widthOf(*stopButton) / 2;
        stopButton->y = 0;
        x = widthOf(*stopButton) + 5;
        engine::onTap(stopButton, [this, alive](const engine::TapEvent&) {
            if (!alive.expired()) leave();
            return true;
        });
    }
    if ((nextButton = barkerButton(bar.get(), "barker_nextbutton"))) {
        nextButton->name = "videoplayer.next";
        nextButton->x = x + widthOf(*nextButton) / 2;
        nextButton->y = 0;
        engine::onTap(nextButton, [this, alive](const engine::TapEvent&) {
            // playNextVideo does not look at leaving itself, so the tap handler must; the stop
            // button can rely on the test inside leave.
            if (!alive.expired() && !leaving) playNextVideo();
            return true;
        });
    }
    bar->x = 10;
    // The bar's height plus 10 below it and 10 above. It is measured before a tile is added, and
    // playVideo takes the 20 off again to get the tallest tile allowed.
    buttonHeight = heightOf(*bar) + 20;
    placeBar();
}

// Shifts the bar so that its lowest edge is 10 above the bottom of the screen. The shift is
// relative to the present bounds, so a second call changes nothing unless the content has changed.
// With a screen height of 640 and a lowest edge at 500, y grows by 130.
void VideoPlayerScreen::placeBar() {
    if (!bar) return;
    auto b = bar->contentBounds();
    if (b.yMax < b.yMin) return;  // empty
    bar->y += (screenH() - 10) - b.yMax;
}

void VideoPlayerScreen::drawSceneNative() {
    const double W = screenW(), H = screenH();
    // Everything above the bar's strip: a screen height of 640 and a buttonHeight of 80 leave 560,
    // centred at 280. The lower limit of 2 keeps the height positive on a very low screen.
    const double h = std::max(2.0, H - buttonHeight);
    videoView = engine::video::newVideoView(view.get(), W / 2, h / 2, W, h);
    videoView->name = "videoplayer.view";
    std::weak_ptr<bool> alive = alive_;
    videoView->setListener([this, alive](const engine::VideoViewEvent& ev) {
        if (!alive.expired()) onVideoEvent(ev);
    });
}

// Swaps the tile in the bar, schedules the analytics event and loads the video from a local file
// or a remote address. The bar is updated even when there is no video view to load into.
void VideoPlayerScreen::playVideo(const Value& entry) {
    if (tile) {
        if (tile->parent()) tile->removeSelf();
        tile.reset();
    }
    // A video left before its delayed event fired is not logged as played.
    if (eventTimer_) eventTimer_->cancel();
    if (entry.get("fullid").truthy() && bar) {
        tile = corelib::commonUI::drawTile(entry, entry.get("licence").asString());
        if (tile) {
            tile->name = "videoplayer.tile";
            bar->insert(tile);
            // The tile may be no taller than the buttons. With a limit of 60, a tile 120 high is
            // scaled by 0.5.
            const double limit = buttonHeight - 20;
            if (heightOf(*tile) > limit && heightOf(*tile) > 0) {
                const double s = limit / heightOf(*tile);
                tile->xScale *= s;
                tile->yScale *= s;
            }
            // Its right edge 5 from the right of the screen, on the bar's row.
            auto b = tile->contentBounds();
            tile->x += (screenW() - 5) - b.xMax;
            tile->y = 0;
        }
        std::weak_ptr<bool> alive = alive_;
        Value played = entry;
        eventTimer_ = engine::performWithDelay(100, [alive, played] {
            if (!alive.expired()) logVideo("video", played);
        });
    }
    // The new tile can change the bar's bounds, so the bar is aligned again.
    placeBar();
    if (!videoView) return;
    if (auto local = app::videoPlayer().localVideo(entry)) {
        // Where the video module found the file (stored, or shipped offline).
        sourceBase = local->base;
        source = local->path;
        auto abs = engine::files::path(source, *sourceBase);
        videoView->load(abs ? *abs : std::string());
    } else {
        // The change to "star" goes into a deep copy, because the entry itself is also kept as
        // current.
        Value remote = engine::deepCopy(entry);
        remote.set("star", false);
        sourceBase.reset();
        source = app::videoPlayer().getPath(remote);
        videoView->load(source);
    }
    videoView->play();
}

// Starts both lists afresh from the catalogue; ids whose entry is not a table are left out, so a
// picked id has a record to play.
bool VideoPlayerScreen::fillPool() {
    videoDataList = app::contentManager().getAllVideos();
    videoIdList.clear();
    lastVideoIds.clear();
    if (auto t = videoDataList.asTable())
        for (const auto& [id, entry] : t->entries())
            if (entry.isTable()) videoIdList.push_back(id);
    return !videoIdList.empty();
}

void VideoPlayerScreen::playRandomVideoPlaylist() {
    if (!fillPool()) {
        llog("no video to play");
        leave();
        return;
    }
    playNextVideo();
}

// Draws a random id from the pool, remembers it and gives the oldest remembered id back once there
// are more than memoryLimit. With seven videos, the fifth pick leaves two in the pool and five
// remembered, so one returns and the counts settle at three and four.
void VideoPlayerScreen::playNextVideo() {
    if (videoIdList.empty()) {
        // A chosen video's visit has no pool yet: every available video, the one
        // just played counted as played.
        if (!fillPool()) {
            llog("no video to play next");
            leave();
            return;
        }
        const std::string playing = current.get("fullid").asString();
        auto it = std::find(videoIdList.begin(), videoIdList.end(), playing);
        if (it != videoIdList.end()) {
            const size_t n = videoIdList.size();
            videoIdList.erase(it);
            lastVideoIds.push_back(playing);
            // The chosen video was the sole one: it goes back, since the draw below needs a pool
            // that is not empty.
            if (n < 2) {
                videoIdList.push_back(lastVideoIds.front());
                lastVideoIds.erase(lastVideoIds.begin());
            }
        }
    }
    const size_t n = videoIdList.size();
    // The draw counts from 1, the vector from 0: a draw of 3 takes index 2.
    const size_t at = size_t(engine::runtime().random(1, (long long)n)) - 1;
    const std::string picked = videoIdList[at];
    videoIdList.erase(videoIdList.begin() + long(at));
    // Must come before current is overwritten, so that the event names the video being left.
    if (current.isTable()) logVideo("video", current, "skip");
    lastVideoIds.push_back(picked);
    // The first test keeps the pool from running dry in a small catalogue. With one video, the id
    // just picked returns at once and plays again.
    if (n < 2 || lastVideoIds.size() > memoryLimit) {
        videoIdList.push_back(lastVideoIds.front());
        lastVideoIds.erase(lastVideoIds.begin());
    }
    current = videoDataList.get(picked);
    playVideo(current);
}

void VideoPlayerScreen::onVideoEvent(const engine::VideoViewEvent& ev) {
    llog("phase= " + ev.phase + " errorCode= " + std::to_string(ev.errorCode));
    if (leaving) return;
    if (ev.errorCode != 0 || ev.phase == "failed") {
        engine::native::showAlert("Error!", ev.errorMessage, {"OK"}, [](int) {});
        leave();
        return;
    }
    if (ev.phase == "ended") {
        logVideo("video", current, "end");
        playNextVideo();
    }
}

// Sets the flag before anything else, so events raised by the pause or during the fade are ignored
// and the way home is taken once.
void VideoPlayerScreen::leave() {
    if (leaving) return;
    leaving = true;
    if (videoView) videoView->pause();
    Value p = record();
    p.set("activity", "none");
    app::tools::fadeToHome({}, p);
}

void VideoPlayerScreen::onHide(const engine::SceneEvent& e) {
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void VideoPlayerScreen::onDestroy(const engine::SceneEvent&) {
    *alive_ = false;
    // Dropping the old pointer expires the weak copies held by the tap, video and timer callbacks;
    // the new one serves callbacks made if the scene is drawn again.
    alive_ = std::make_shared<bool>(true);
    if (eventTimer_) eventTimer_->cancel();
    eventTimer_.reset();
    if (videoView) {
        videoView->pause();
        videoView->setListener(nullptr);
        if (videoView->parent()) videoView->removeSelf();
        videoView.reset();
    }
    bar.reset();
    stopButton.reset();
    nextButton.reset();
    tile.reset();
    loadingText.reset();
}

}  // namespace scenes::video

KIDSAPP_SCENE("scenes.video.videoplayer", scenes::video::VideoPlayerScreen);
