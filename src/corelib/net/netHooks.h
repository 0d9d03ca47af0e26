// The services of the UI kit, the app shell and the parents' area that the
// network modules call. Each is a replaceable function set at start-up; until
// then each logs what it was asked, so the modules run headless and in tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/value.h"

namespace corelib {

struct NetHooks {
    // popupManager.addPopup(text, callback, title image, width, height); width
    // and height 0 mean the default size.
    std::function<void(const std::string& text, std::function<void()> onClose,
                       const std::string& titleImage, double width, double height)>
        addPopup;
    // popupManager.addDebugPopup: addPopup for debug users only.
    std::function<void(const std::string& text)> addDebugPopup;
    // A native alert; onClick gets the pressed button's number from 1.
    std::function<void(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, std::function<void(int)> onClick)>
        nativeAlert;
    // debugPopup: an "Error" alert for debug users only.
    std::function<void(const std::string& text)> debugPopup;
    // upgradePopup: the upgrade alert; an empty message takes its default text.
    std::function<void(const std::string& message)> upgradePopup;
    // Opens the configured gate scene (`barrier` of `scenes`) with no params.
    std::function<void()> openGate;
    // configManager.setConfig with a "getconfig" payload.
    std::function<void(const engine::Value& payload)> setConfig;
    // Utilities.appStore with no ids: the app's page in the store; true when it opened.
    std::function<bool()> appStore;
    // _t: the text of a key in the interface language.
    std::function<std::string(const std::string& key)> translate;
    // translations.getLanguage: the interface language code.
    std::function<std::string()> language;
    // Preferences.get(key): a saved language, or nil.
    std::function<engine::Value(const std::string& key)> preference;
    // The name of the current scene (empty when none).
    std::function<std::string()> currentScene;
    // A loading indicator at the screen centre; the returned function removes it.
    std::function<std::function<void()>()> showLoading;
};

// The process-wide set; every member is set (to a logging default at first).
NetHooks& netHooks();
// Puts every member back to its default.
void resetNetHooks();

// The process-wide flag: the server marks the user as a debug user.
bool& debugUser();

}  // namespace corelib
