// What the kit reads of the app above it: the configuration, the texts and
// languages, the preferences, the content folder and font of the process-wide
// state, and the scene's object registry. The app fills the table before main
// (src/app/main/wiring.cpp), so every program with the app reads the same
// values; a member left empty answers as an app with nothing configured does.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/value.h"

namespace corelib {

struct AppHooks {
    // The configuration record (`gameConf`) and its loader's reads of a named
    // configuration (`getConf`, with an override record) and of a part of one.
    std::function<engine::Value()> conf;
    std::function<engine::Value(const std::string& name, const engine::Value& override)> getConf;
    std::function<engine::Value(const std::string& name, const std::string& sub,
                                const std::string& defaults)>
        getSubConf;
    // The content area in content units.
    std::function<double()> screenW, screenH;

    // `_t` and `_T`: the text of a key in the interface language, and in capitals.
    std::function<std::string(std::string_view key)> text, upperText;
    // The interface language, the language of a context and the secondary
    // language; each gives `def` when none is set.
    std::function<std::string(const std::string& def)> language;
    std::function<std::string(const std::string& context, const std::string& def)> contextLanguage;
    std::function<std::string(const std::string& def)> secondaryLanguage;

    // A saved preference (nil when absent); setting one saves the file.
    std::function<engine::Value(const std::string& key)> preference;
    std::function<void(const std::string& key, const engine::Value& value)> setPreference;

    // `CONTENT_DIR` and `fawnFont` of the process-wide state.
    std::function<engine::BaseDir()> contentDir;
    std::function<std::string()> font;

    // refManager: objects held by name per scene.
    std::function<void(const std::string& name, const engine::DisplayObjectRef& obj,
                       const std::string& scene)>
        storeRef;
    std::function<engine::DisplayObjectRef(const std::string& name, const std::string& scene)>
        getRef;
    std::function<void(const std::string& name, const std::string& scene)> cleanRef;
};

// Every member is set (members left empty take their defaults).
const AppHooks& appHooks();
void setAppHooks(AppHooks hooks);

}  // namespace corelib
