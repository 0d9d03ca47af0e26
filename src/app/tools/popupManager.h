// The popup queue ("scripts.tools.popupManager", `popupManager`): one popup on
// screen at a time, first in first out; a text equal to the one shown or to a
// waiting one is dropped; a popup's callback runs once after OK, before the
// next popup shows.
#pragma once

#include <functional>
#include <string>

#include "engine/value.h"

namespace app {

using engine::Value;

class PopupManager {
  public:
    void addPopup(const std::string& text, std::function<void()> callback = nullptr,
                  const std::string& imgPathTitle = "", double width = 0, double height = 0);
    // A ready record (`text`, `callback`, `imgPathTitle`, `width`, `height`), queued itself.
    void addPopup(const Value& record);
    void addPopup(const char* text, std::function<void()> callback = nullptr,
                  const std::string& imgPathTitle = "", double width = 0, double height = 0) {
        addPopup(std::string(text ? text : ""), std::move(callback), imgPathTitle, width, height);
    }
    // Nothing while a popup shows.
    void tryAddPopup(const std::string& text, std::function<void()> callback = nullptr,
                     const std::string& imgPathTitle = "", double width = 0, double height = 0);
    // Only for debug users.
    void addDebugPopup(const std::string& text, std::function<void()> callback = nullptr,
                       const std::string& imgPathTitle = "", double width = 0, double height = 0);
    // The OK action of the popup on screen: its callback, then the next popup.
    void showNextPopup();

    Value popupStack = Value(engine::Table::make());
    Value currentPopup = Value(engine::Table::make());
    bool popupActive = false;

    // Where the process-wide `debugUser` flag is read (default: the core
    // library's hook, else false).
    void setDebugUserCheck(std::function<bool()> check) { debugUser_ = std::move(check); }

    void reset();  // tests

  private:
    static Value record(const std::string& text, std::function<void()> callback,
                        const std::string& imgPathTitle, double width, double height);
    std::function<bool()> debugUser_;
};

PopupManager& popupManager();

}  // namespace app
