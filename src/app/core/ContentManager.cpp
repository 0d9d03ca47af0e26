#include "app/core/ContentManager.h"

#include <stdexcept>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/screenManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace app {

namespace {
engine::Logger llog("CONTENT MGR");

// A language code from the configuration or the preferences becomes a folder
// name: letters, digits, "-" and "_" only.
bool safeWord(const std::string& s) {
    if (s.empty() || s.size() > 16) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}
}  // namespace

ContentManager& ContentManager::instance() {
    static ContentManager m;
    return m;
}

void ContentManager::setup(Callback callback, Callback callbackFail) {
    if (!callback) throw std::invalid_argument("should be calling with a function !!");
    lastSetup_ = engine::runtime().unixTime();
    if (pending_) {
        llog("set-up already under way, keeping its callback");
        return;
    }
    pending_ = std::move(callback);
    (void)callbackFail;
    // Offline: the catalogue on the device needs no packs; the queue is empty
    // at once. Answer on the next frame, as a real set-up would.
    engine::performWithDelay(0, [this] {
        engine::Value done(engine::Table::object({{"name", "progress"}, {"pct", 1}}));
        screenManager().update(done);
        Callback cb = std::move(pending_);
        pending_ = nullptr;
        if (cb) cb();
    });
}

void ContentManager::fillLoc(const std::string& language) {
    llog("filling loc for " + language);
    if (!safeWord(language)) return;
    std::string root = gameConf().get("contentPath").asString("content");
    std::string rel = root + "/loc/common/" + language + "/content.json";
    engine::Value best;
    double bestTs = -1;
    for (auto base : {engine::BaseDir::Resources, globals().CONTENT_DIR}) {
        auto text = engine::files::readFile(rel, base);
        if (!text) continue;
        std::string err;
        engine::Value v = engine::parseJson(*text, &err);
        if (!err.empty() || !v.isTable()) {
            llog(rel + " is not valid JSON, ignored");
            continue;
        }
        double ts = v.get("ts").asNumber(0);
        if (ts > bestTs) {
            bestTs = ts;
            best = v;
        }
    }
    if (best.get("loc").isTable()) translations().setTexts(language, best.get("loc"));
}

void ContentManager::startContent(const std::string& fullid, EntryCallback callbackOk,
                                  Callback callbackFail) {
    llog("startContent " + fullid + " (no content delivery in this build)");
}

void ContentManager::reset() {
    pending_ = nullptr;
    lastSetup_ = 0;
}

}  // namespace app
