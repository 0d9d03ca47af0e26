// The whole app headless with the content set-up held back, and a probe
// between the start-up machine and the progress screens: it records what a
// screen sends and keeps the handler the screen registered, so a test can
// speak the status protocol to the splash or the loading screen itself.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/screenManager.h"
#include "engine/display.h"
#include "engine/renderer.h"
#include "engine/value.h"
#include "support/appHarness.h"

namespace testsupport {

struct ScreenProbe {
    std::vector<engine::Value> sent;  // events from the screen, in order
    engine::Value handler;            // the screen's status handler
    std::function<void()> contentOk;  // the held-back content set-up

    app::StartupServices services() {
        app::StartupServices s;
        s.setupContent = [this](std::function<void()> ok, std::function<void()>) {
            contentOk = std::move(ok);
        };
        s.gotoScene = [this](const std::string& name, const std::string& effect, double time,
                             const engine::Value& params) {
            engine::Value p = params;
            engine::Value machine = params.get("callback");
            if ((name == "scenes.splashScreen" || name == "scenes.loadingScreen") &&
                machine.isFunction()) {
                p = engine::Value(engine::Table::object(
                    {{"callback", engine::Value([this, machine](const engine::Args& a) {
                          engine::Value ev = a.empty() ? engine::Value() : a[0];
                          sent.push_back(ev);
                          if (ev.get("callback").isFunction()) handler = ev.get("callback");
                          return machine.call(a);
                      })}}));
            }
            app::StartupServices::defaults().gotoScene(name, effect, time, p);
        };
        return s;
    }

    // Calls the registered handler with a record.
    void send(std::initializer_list<std::pair<std::string, engine::Value>> fields) {
        handler(engine::Value(engine::Table::object(fields)));
    }

    int animDoneCount() const {
        int n = 0;
        for (const auto& e : sent)
            n += e.get("name").asString() == "setStatus" &&
                 e.get("status").asString() == "anim_done";
        return n;
    }
};

// Saved preferences take the app straight to the splash.
inline AppOptions splashOptions(ScreenProbe& probe) {
    AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    o.services = probe.services();
    return o;
}

// Renders the stage to $KIDSAPP_SHOT_DIR/<name>.png when that variable is set.
inline void keepShot(const std::string& name) {
    const char* dir = std::getenv("KIDSAPP_SHOT_DIR");
    if (!dir) return;
    engine::Renderer r;
    r.render();
    r.savePng(std::string(dir) + "/" + name + ".png");
}

}  // namespace testsupport
