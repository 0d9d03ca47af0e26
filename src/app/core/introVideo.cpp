/*
 * Puts the video loader in the splash's place by wrapping two start-up hooks, so that neither the
 * start-up machine nor the loader has to know of the swap. The scene hook redirects the splash and
 * hands the loader a translating callback, while the current-scene hook reports the loader under
 * the splash's name. Both wrappers must stay together, since the machine judges by the reported
 * name whether to open the splash.
 */
#include "app/core/introVideo.h"

#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/log.h"

namespace app {

namespace {
const engine::Logger llog("VIDEO LOADER");

Value record(std::initializer_list<std::pair<std::string, Value>> items) {
    return Value(engine::Table::object(items));
}
}  // namespace

bool useIntroVideo() { return gameConf().get("introType").asString() == "video"; }

std::string introVideoFile(const std::string& language) {
    for (const char* key : {"introVideo", "introVideoFiles"}) {
        Value f = gameConf().get(key).get(language);
        // An empty string counts as not named, so the search goes on to the second key.
        if (f.isString() && !f.strRef().empty()) return f.asString();
    }
    return "";
}

// Translates both ways: the loader's "video_done" reaches the machine as "anim_done", and the
// handler the loader registers is wrapped so that "playAnim" arrives as "playVideo". Other events
// pass unchanged. Without a function to call, the params are an empty record.
Value introVideoParams(const Value& machine) {
    if (!machine.isFunction()) return record({});
    auto translate = [machine](const engine::Args& a) -> Value {
        Value ev = a.empty() ? Value() : a[0];
        if (ev.get("name").asString() == "setStatus" && ev.get("status").asString() == "video_done")
            return machine(record({{"name", "setStatus"}, {"status", "anim_done"}}));
        Value handler = ev.get("callback");
        if (ev.get("name").asString() == "setStatusCallback" && handler.isFunction()) {
            Value toLoader([handler](const engine::Args& b) -> Value {
                Value e = b.empty() ? Value() : b[0];
                if (e.get("action").asString() == "playAnim") {
                    // A copy: the machine's record is its own.
                    Value copy(engine::Table::make());
                    if (auto t = e.asTable())
                        for (const auto& [k, v] : t->entries()) copy.set(k, v);
                    copy.set("action", "playVideo");
                    e = copy;
                }
                return handler(e);
            });
            return machine(record({{"name", "setStatusCallback"}, {"callback", toLoader}}));
        }
        return machine(ev);
    };
    return record({{"callback", Value(translate)}});
}

StartupServices withIntroVideo(StartupServices s) {
    // Hooks left empty are filled here because the wrappers below call them unconditionally, and
    // calling an empty std::function throws.
    StartupServices d = StartupServices::defaults();
    auto go = s.gotoScene ? s.gotoScene : d.gotoScene;
    auto current = s.currentScene ? s.currentScene : d.currentScene;
    s.gotoScene = [go](const std::string& name, const std::string& effect, double time,
                       const Value& params) {
        if (name == "scenes.splashScreen" && useIntroVideo()) {
            llog("intro video in place of the splash");
            // Only the status callback is carried over, in translated form; other splash params
            // are not passed on.
            go(kVideoLoaderScene, effect, time, introVideoParams(params.get("callback")));
            return;
        }
        go(name, effect, time, params);
    };
    // The machine opens the splash only when it is not shown already.
    s.currentScene = [current] {
        std::string c = current();
        return c == kVideoLoaderScene ? std::string("scenes.splashScreen") : c;
    };
    return s;
}

}  // namespace app
