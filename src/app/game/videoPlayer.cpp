/*
 * Finds, streams and downloads the video of an entry. Playing and downloading both store the entry
 * they get as the current one, and the later steps, callbacks included, read it from there. A
 * download normally passes through the loading screen, which registers its progress handler and
 * thereby starts the transfer; the end screen follows on success and on failure. The stored file's
 * name is worked out by one method for both the download and the later lookup, so the two agree.
 */
#include "app/game/videoPlayer.h"

#include <cctype>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;

namespace {
const engine::Logger llog("VIDEOPLAYER");

// Numbers become text, so a numeric id works as well as a string; values of other kinds give an
// empty string.
std::string str(const Value& v) {
    if (v.isString()) return v.strRef();
    if (v.isNumber()) return v.asString();
    return "";
}
std::string videosLanguage() { return translations().getContextLanguage("videos", "en"); }
BaseDir videoDir() { return baseDirOf(gameConf()["videoDir"]).value_or(BaseDir::Caches); }
std::string videoPath() {
    std::string p = str(gameConf()["videoPath"]);
    return p.empty() ? "videos" : p;
}
}  // namespace

VideoPlayer& VideoPlayer::instance() {
    static VideoPlayer v;
    return v;
}
VideoPlayer& videoPlayer() { return VideoPlayer::instance(); }

void VideoPlayer::resetForTests() {
    current_ = Value();
    progressHandler_ = Value();
}

// The default replaces an empty setting before back() is called, which needs at least one
// character. The closing slash lets callers append relative paths directly.
std::string VideoPlayer::hostBase() {
    std::string b = str(gameConf()["videoHost"]);
    if (b.empty()) b = "https://videos.kidsapp.example/";
    if (b.back() != '/') b += '/';
    return b;
}

// One licence has a folder name of its own; others are lowercased, so "ABC" gives "abc". The cast
// is needed because tolower is undefined for negative char values.
std::string VideoPlayer::seriesFolder(const std::string& licence) {
    if (licence == "Wbk") return "WobbleNook";
    std::string s = licence;
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Falls back to "id" when "video_id" is empty, which the remote paths do not do: an entry with
// just an "id" can be found on the device but has no address to stream or download from.
std::optional<std::string> VideoPlayer::getLocalFilepath(const Value& entry) const {
    const std::string lic = str(entry["licence"]);
    std::string id = str(entry["video_id"]);
    if (id.empty()) id = str(entry["id"]);
    const std::string lang = videosLanguage();
    if (!safeComponent(lic) || !safeComponent(id) || !safeComponent(lang) || !safePath(videoPath()))
        return std::nullopt;
    const std::string p = videoPath() + "/" + lic + "." + id + "." + lang + ".mp4";
    llog("checking the existence of " + p);
    return p;
}

BaseDir VideoPlayer::videoDir() const { return app::videoDir(); }

std::optional<VideoPlayer::LocalVideo> VideoPlayer::localVideo(const Value& entry) const {
    auto p = getLocalFilepath(entry);
    if (!p) return std::nullopt;
    if (files::exists(*p, videoDir())) return LocalVideo{*p, videoDir()};
    // The second lookup is skipped when both folders are the same, as it would repeat the first.
    if (contentDir() != videoDir() && files::exists(*p, contentDir()))
        return LocalVideo{*p, contentDir()};
    return std::nullopt;
}

bool VideoPlayer::localFileExists(const Value& entry) const {
    const bool found = localVideo(entry).has_value();
    llog(found ? "local file exists" : "no local file");
    return found;
}


// Licence "ABC", id "e12" and language "fr" give "abc/dl/iphone/e12/fr_no.mp4". Downloads use this
// single file on every platform, and Android streams from it too.
std::optional<std::string> VideoPlayer::progressivePath(const Value& entry) const {
    const std::string id = str(entry["video_id"]), lic = str(entry["licence"]);
    const std::string lang = videosLanguage();
    if (!safeComponent(id) || !safeComponent(lic) || !safeComponent(lang)) return std::nullopt;
    return seriesFolder(lic) + "/dl/iphone/" + id + "/" + lang + "_no.mp4";
}

// Names an HLS playlist, not a single file, so it serves for playing and not for dl.
std::optional<std::string> VideoPlayer::streamPath(const Value& entry) const {
    const std::string id = str(entry["video_id"]), lic = str(entry["licence"]);
    const std::string lang = videosLanguage();
    if (!safeComponent(id) || !safeComponent(lic) || !safeComponent(lang)) return std::nullopt;
    return seriesFolder(lic) + "/streaming/iphone/" + id + "/" + lang + "_no/" + lang + "_no.m3u8";
}

// For a starred entry the result is a path relative to the video folder, given whether or not the
// file exists; otherwise it is a full address. An empty string means that no path could be formed.
std::string VideoPlayer::getPath(const Value& entry) const {
    if (entry["star"].truthy()) return getLocalFilepath(entry).value_or("");
    auto rel =
        contentServices().platformName() == "Android" ? progressivePath(entry) : streamPath(entry);
    return rel ? hostBase() + *rel : std::string();
}

// True means that playback was handed over, not that it succeeded: a later failure arrives through
// the callback. When it returns false, neither completed nor failed is called.
bool VideoPlayer::play(const Value& entry, std::function<void()> completed,
                       std::function<void()> failed) {
    // An entry that is no table leaves the current one in place, so the last video is used again.
    if (entry.isTable()) current_ = entry;
    const std::string fullid = str(current_["fullid"]);
    // The callbacks and the id are copied, because this may run after play has returned and
    // another entry has become current.
    auto done = [completed, failed, fullid](bool played) {
        if (!played) {
            llog("the video " + fullid + " could not be played");
            contentServices().alert(_t("error"), _t("video_stream_failed"), _t("ok"));
            if (failed) return failed();
        }
        if (completed) completed();
    };
    // The device comes before the connection check, so a stored video plays offline.
    if (auto local = localVideo(current_)) {
        contentServices().playVideo(local->path, local->base, done);
        return true;
    }
    if (!contentServices().connexionIsUp()) {
        contentServices().alert(_t("error"), _t("need_internet_video_stream"), _t("ok"));
        return false;
    }
    Value remote = engine::deepCopy(current_);
    // Clearing the star makes getPath return the remote address even for a starred entry. It is
    // done on a copy, so the current entry keeps its star.
    remote.set("star", false);
    const std::string url = getPath(remote);
    if (url.empty()) {
        llog("no video id to stream " + str(current_["fullid"]));
        return false;
    }
    contentServices().playVideo(url, std::nullopt, done);
    return true;
}

// With the video already on the device this simply plays it, and completed goes along. Otherwise
// completed is not used, and the end screen follows the transfer.
bool VideoPlayer::dl(const Value& entry, std::function<void()> completed) {
    if (entry.isTable()) current_ = entry;
    if (localFileExists(current_)) return play(current_, std::move(completed));
    if (!contentServices().connexionIsUp()) {
        contentServices().alert(_t("error"), _t("need_internet_video_dl"), _t("ok"));
        return false;
    }
    // Both paths are checked before the scene changes, so no loading screen opens for an entry
    // that cannot be fetched, and the dereference below has a value.
    if (!progressivePath(current_) || !getLocalFilepath(current_)) {
        llog("no video id to download " + str(current_["fullid"]));
        return false;
    }
    // The folder where the file is looked for and played (the configured one).
    const std::string target = *getLocalFilepath(current_);
    // The path has a slash in front of the file name, so rfind finds one: "videos/abc.e12.fr.mp4"
    // gives "videos".
    files::makeDir(target.substr(0, target.rfind('/')), videoDir());
    Value params(Table::make());
    // The transfer starts when the loading screen calls this function, so its handler is in place
    // before the first progress event.
    params.set("callback", Value([this](const engine::Args& a) -> Value {
                   registerLoadingScreenCallback(a.empty() ? Value() : a[0]);
                   return Value();
               }));
    params.set("id", "init");
    if (!contentServices().gotoScene("scenes.loadingScreen", params)) {
        llog("no loading screen; downloading without it");
        // With no screen to call back, the download has to be started here.
        downloadVideo();
    }
    return true;
}

void VideoPlayer::registerLoadingScreenCallback(const Value& event) {
    // The handler is stored before the download starts, because the transfer's events look it up
    // each time they report.
    progressHandler_ = event["callback"];
    downloadVideo();
}

void VideoPlayer::failDownload(const std::string& why) {
    engine::log("FAIL VIDEO DL : Network error - download failed");
    if (!why.empty()) llog("download failed: " + why);
    contentServices().alert(_t("error"), _t("video_dl_failed"), _t("ok"));
    // Back on the video's end screen, which offers to play or download it again.
    Value params(Table::make());
    params.set("data", current_);
    params.set("endtype", "start_video");
    contentServices().gotoScene("scenes.endGame", params);
}

void VideoPlayer::downloadVideo() {
    Value entry = current_;
    auto rel = progressivePath(entry);
    auto target = getLocalFilepath(entry);
    // The paths are worked out again from the current entry, since this runs later than the check
    // in dl when the loading screen starts it.
    if (!rel || !target) return failDownload("no address");
    const std::string name = *target;
    contentServices().download(
        hostBase() + *rel, name, videoDir(), [this, name, entry](const TransferEvent& e) {
            auto send = [this](double pct) {
                // Without a handler the transfer goes on silently.
                if (!progressHandler_.isFunction()) return;
                Value ev(Table::make());
                ev.set("type", "progress");
                ev.set("pct", pct);
                progressHandler_(ev);
            };
            // A transfer can end without an error flag and still carry a refusal such as 404, so
            // the status must also lie within 200 to 299.
            if (e.isError ||
                (e.phase == TransferEvent::Phase::Ended && (e.status < 200 || e.status > 299))) {
                // A half or refused file must not pass for a stored video.
                files::remove(name, videoDir());
                failDownload(e.errorMessage);
                return;
            }
            if (e.phase == TransferEvent::Phase::Began) return send(0);
            if (e.phase == TransferEvent::Phase::Progress) {
                // An unknown total size reports 0 instead of dividing by zero. With 5 of 20 bytes
                // the handler gets the fraction 0.25, while the log shows 25%.
                const double pct = e.bytesEstimated > 0
                                       ? double(e.bytesTransferred) / double(e.bytesEstimated)
                                       : 0;
                llog(std::to_string(int(std::floor(pct * 100))) + "%");
                return send(pct);
            }
            // A finished download does not reload the end screen when it is already showing.
            if (contentServices().currentScene() == "scenes.endGame") return;
            Value params(Table::make());
            params.set("data", current_);
            params.set("endtype", "start_video");
            contentServices().gotoScene("scenes.endGame", params);
        });
}

}  // namespace app
