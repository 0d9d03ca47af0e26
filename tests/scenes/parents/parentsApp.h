// The whole app on the sample product (headless, virtual clock) brought to its
// home, and the moves of the parents' road: the home's side bar, the gates,
// popups and typed text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Languages/translations.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/FormHelper.h"
#include "app/tools/popup.h"
#include "app/tools/popupManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/sideBar.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/licences/licenses2.h"
#include "support/appHarness.h"
#include "support/localService.h"

namespace parentstest {

inline constexpr const char* kHome = "scenes.licences.licenses2";
inline constexpr const char* kParentsHome = "scenes.parents.home";
inline constexpr const char* kPrefs = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";

inline testsupport::AppOptions offline(std::vector<std::string> branches = {}) {
    testsupport::AppOptions o;
    branches.push_back("autoskip");
    o.branches = branches;
    o.preferencesJson = kPrefs;
    return o;
}

// The online branch against the local web service.
inline testsupport::AppOptions online(std::vector<std::string> branches = {}) {
    testsupport::AppOptions o = offline(std::move(branches));
    o.branches->insert(o.branches->begin(), "online");
    int port = testsupport::localService().port();
    o.beforeStart = [port] {
        app::gameConfLoader().setSettings(testsupport::localServiceSettings(port));
    };
    return o;
}

class ParentsApp {
  public:
    explicit ParentsApp(testsupport::AppOptions o = offline())
        : h(std::make_unique<testsupport::AppHarness>(std::move(o))) {
        EXPECT_TRUE(waitFor(kHome, 120000)) << "no home; on " << h->currentScene();
        h->advance(1500);  // the home's fade-in
    }

    bool settled(const std::string& scene) const { return h->settled(scene); }
    bool waitFor(const std::string& scene, double maxMs = 10000) {
        return h->waitFor(scene, maxMs);
    }
    bool open(const std::string& scene, engine::Value params = {}) {
        return h->open(scene, params);
    }
    // As a parent would: the home's side bar pulled out, then its parents button.
    bool gateFromHome() {
        auto* home = dynamic_cast<scenes::home::Licenses2*>(engine::composer().find(kHome));
        if (!home || !home->sideBar) return false;
        auto bar = home->sideBar;
        auto tip = bar->contentBounds();
        double y = (tip.yMin + tip.yMax) / 2;
        h->drag({{tip.xMax - 10, y}, {tip.xMax + 60, y}, {tip.xMax + 200, y}});
        h->advance(600);
        auto button = corelib::sideBar::button(*bar, 1);
        if (!button) return false;
        tapObject(button);
        h->advance(500);
        std::string gate = app::gameConf().get("scenes").get("barrier").asString();
        return waitFor(gate);
    }

    void tapObject(const engine::DisplayObjectRef& obj) {
        auto b = obj->contentBounds();
        h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Taps a named object and lets its bounce end.
    bool press(const std::string& name) {
        auto obj = h->find(name);
        if (!obj) return false;
        tapObject(obj);
        h->advance(450);
        return true;
    }

    // The popup on screen ("" when none), and its OK.
    std::string popupText() const {
        auto& pm = app::popupManager();
        return pm.popupActive ? pm.currentPopup.get("text").asString() : "";
    }
    bool closePopup() {
        auto ok = app::popup::okButton();
        if (!ok || !app::popupManager().popupActive) return false;
        tapObject(ok);
        h->advance(500);
        return true;
    }

    // Opens a field's floating entry with a tap, types the text and submits it.
    void type(const std::string& fieldName, const std::string& text) {
        auto field = h->find(fieldName);
        ASSERT_TRUE(field) << fieldName;
        tapObject(field);
        ASSERT_TRUE(h->find("floatingEntry")) << "no floating entry for " << fieldName;
        auto* input = engine::native::keyboardFocus();
        ASSERT_TRUE(input);
        input->setText("");
        engine::native::typeText(text);
        engine::native::pressKey("return");
        h->frames(1);
    }
    app::FormHelper::Field* field(const std::string& name) const {
        return dynamic_cast<app::FormHelper::Field*>(h->find(name).get());
    }

    std::unique_ptr<testsupport::AppHarness> h;
};

}  // namespace parentstest
