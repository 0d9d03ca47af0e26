/*
 * Gives the content code one replaceable table of functions for network, scenes, dialogs, timers,
 * downloads, archives and video, and decides where content lives. The table is filled with
 * defaults on first use; a host or a test may then overwrite single entries through the returned
 * reference. The path checks stand apart from the table and serve code that builds file names from
 * data.
 */
#include "app/core/contentServices.h"

#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "corelib/coreutils.h"
#include "engine/archive.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"

namespace app {
namespace {

const engine::Logger llog("CONTENT MGR");

ContentServices defaults() {
    ContentServices s;
    // The setting is read at each call, so a change in the configuration takes effect at once.
    s.online = [] { return gameConf()["online"].asBool(false); };
    s.connexionIsUp = [] { return networkManager().connexionIsUp(); };
    s.getUserId = [] { return networkManager().getUserId(); };
    s.getCatalog = [](ContentServices::Callback ok, ContentServices::Callback fail) {
        networkManager().getCatalog(std::move(ok), std::move(fail));
    };
    s.getFile = [](const std::string& fullid, ContentServices::Callback done) {
        networkManager().getFile(fullid, std::move(done));
    };
    s.screenUpdate = [](const Value& event) {};
    s.gotoScene = [](const std::string& name, const Value& params) {
        // A name that no scene has (yet) is refused here, so callers run their failure path.
        if (!engine::isSceneRegistered(name)) {
            llog("no scene named " + name);
            return false;
        }
        engine::GotoOptions opts;
        opts.params = params;
        return engine::gotoScene(name, opts);
    };
    s.currentScene = [] { return engine::composer().currentName(); };
    // This default only logs. The function passed in is dropped without being called, so nothing
    // that waits on it will go on until a host supplies a real popup.
    s.addPopup = [](const std::string& text, std::function<void()>, int, int) {
        llog("popup: " + text);
    };
    s.alert = [](const std::string& title, const std::string& message, const std::string&) {
        llog("alert: " + title + ": " + message);
    };
    s.fadeToHome = [](const Value&) { llog("fade to home"); };
    s.logEvent = [](const std::string&, const std::string&) {};
    // The runtime's clock: real in the app, virtual in tests (the same picks on every run).
    s.nowSeconds = [] { return engine::runtime().unixTime(); };
    s.after = [](double ms, std::function<void()> fn) {
        engine::performWithDelay(ms, std::move(fn));
    };
    s.download = [](const std::string& url, const std::string& name, engine::BaseDir base,
                    std::function<void(const TransferEvent&)> listener) {
        engine::net::DownloadOptions opts;
        opts.atomic = true;
        // The listener is captured by value, so it stays valid for events that arrive after this
        // function has returned.
        engine::net::download(
            url, name, base,
            [listener](const engine::net::DownloadEvent& e) {
                TransferEvent t;
                // Began and Progress map one to one; whatever other phase the engine reports
                // becomes Ended.
                t.phase = e.phase == engine::net::Phase::Began      ? TransferEvent::Phase::Began
                          : e.phase == engine::net::Phase::Progress ? TransferEvent::Phase::Progress
                                                                    : TransferEvent::Phase::Ended;
                t.isError = e.isError;
                t.status = e.status;
                t.bytesTransferred = e.bytesTransferred;
                t.bytesEstimated = e.bytesEstimated;
                t.errorMessage = e.errorMessage;
                listener(t);
            },
            opts);
    };
    s.extract =
        [](const std::string& zip, engine::BaseDir zipBase, const std::string& dest,
           engine::BaseDir destBase,
           std::function<void(bool, const std::vector<std::string>&, const std::string&)> done) {
            engine::archive::extract(zip, zipBase, dest, destBase,
                                     [done](const engine::archive::Result& r) {
                                         // The engine reports an error flag while the callback
                                         // expects a success flag, hence the negation.
                                         done(!r.isError, r.entries, r.errorMessage);
                                     });
        };
    // As with the popup, the completion callback is not called here.
    s.playVideo = [](const std::string& source, std::optional<engine::BaseDir>,
                     std::function<void(bool)>) { llog("no video player for " + source); };
    s.platformName = [] { return corelib::platformName(); };
    return s;
}

ContentServices& slot() {
    // Built on the first call, which avoids depending on the order in which static objects of
    // different source files are initialised.
    static ContentServices s = defaults();
    return s;
}

}  // namespace

ContentServices& contentServices() { return slot(); }
// Assigns into the same object, so references obtained earlier stay valid and see the defaults
// again.
void resetContentServices() { slot() = defaults(); }

engine::BaseDir contentDir() {
    // Asked anew on each call: the folder follows the online entry, including one that a host
    // replaced, so a result kept across a switch would point to the other folder.
    return contentServices().online() ? engine::BaseDir::Caches : engine::BaseDir::Resources;
}
engine::BaseDir userContentDir() { return engine::BaseDir::Documents; }

std::string contentPath() {
    Value v = gameConf()["contentPath"];
    // A missing, empty or non-string setting falls back to "content", so the result is empty in no
    // case.
    return v.isString() && !v.strRef().empty() ? v.strRef() : std::string("content");
}

// Accepts a single file or folder name. Refused are "", ".hidden", "a/b" and also "a..b", since
// two dots in a row are not allowed anywhere.
bool safeComponent(std::string_view part) {
    if (part.empty() || part.front() == '.' || part.size() > kMaxNameLength) return false;
    // Unsigned, so bytes of 0x80 and above, as in UTF-8 names, are not taken for negative numbers
    // below 0x20.
    for (unsigned char c : part)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return part.find("..") == std::string_view::npos;
}

bool safePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength) return false;
    size_t start = 0;
    // The test is <= so that the empty piece after a final slash is checked too. For "a/", "a"
    // passes, start becomes 2, which equals the size, and the empty rest is refused. For "a/b",
    // start ends at 4 and the loop stops. A leading or doubled slash fails in the same way.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!safeComponent(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace app
