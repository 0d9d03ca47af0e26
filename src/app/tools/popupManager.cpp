/*
 * Queues messages as table records and shows them one by one through popup::showPopup. Adding a
 * record filters out repeats, then starts the queue if it is idle. The OK button leads back into
 * showNextPopup, which finishes the current record and takes the next. popupActive, currentPopup
 * and popupStack hold the whole state between these steps.
 */
#include "app/tools/popupManager.h"

#include "app/tools/popup.h"
#include "corelib/coreutils.h"

namespace app {

PopupManager& popupManager() {
    static PopupManager instance;
    return instance;
}

// Writes only the values that were given, so that showNextPopup can fall back to its defaults for
// the rest, such as 600 x 400 for the size.
Value PopupManager::record(const std::string& text, std::function<void()> callback,
                           const std::string& imgPathTitle, double width, double height) {
    Value r = Value(engine::Table::make());
    // An empty text is no text: dropped like a record without one.
    if (!text.empty()) r.set("text", text);
    if (callback)
        r.set("callback", Value([callback](const engine::Args&) {
                  callback();
                  return Value();
              }));
    if (!imgPathTitle.empty()) r.set("imgPathTitle", imgPathTitle);
    if (width > 0) r.set("width", width);
    if (height > 0) r.set("height", height);
    return r;
}

void PopupManager::addPopup(const std::string& text, std::function<void()> callback,
                            const std::string& imgPathTitle, double width, double height) {
    addPopup(record(text, std::move(callback), imgPathTitle, width, height));
}

void PopupManager::addPopup(const Value& rec) {
    if (!rec.isTable()) return;
    Value text = rec.get("text");
    if (text.isString() && text.strRef().empty()) text = Value();
    // With nothing on screen currentPopup is an empty table whose text is nil, so a record without
    // text compares equal here and is dropped.
    if (text == currentPopup.get("text")) return;
    for (const auto& waiting : popupStack.asTable()->items())
        if (text == waiting.get("text")) return;
    popupStack.push(rec);
    if (popupActive) return;
    showNextPopup();
}

void PopupManager::tryAddPopup(const std::string& text, std::function<void()> callback,
                               const std::string& imgPathTitle, double width, double height) {
    if (popupActive) return;
    addPopup(text, std::move(callback), imgPathTitle, width, height);
}

void PopupManager::addDebugPopup(const std::string& text, std::function<void()> callback,
                                 const std::string& imgPathTitle, double width, double height) {
    bool debug = false;
    // A check set on this manager wins over the core library's hook; with neither, the popup is
    // dropped.
    if (debugUser_)
        debug = debugUser_();
    else if (corelib::uiHooks().isDebugUser)
        debug = corelib::uiHooks().isDebugUser();
    if (debug) addPopup(text, std::move(callback), imgPathTitle, width, height);
}

// Both starts an idle queue and acts as the OK action. With A shown and B waiting, a call runs A's
// callback, clears popupActive, takes B out and shows it. A popup added by A's callback only joins
// the queue, as popupActive is still true then.
void PopupManager::showNextPopup() {
    if (popupActive) {
        // While its callback runs the closing popup still counts as the one on screen.
        Value cb = currentPopup.get("callback");
        if (cb.isFunction()) {
            try {
                cb.call();
            } catch (...) {
                // A failing callback must not strand the messages that wait behind it.
                popupActive = false;
                // popupActive is already false, so this nested call skips the callback and goes on
                // to the next record; the error is passed on afterwards.
                showNextPopup();
                throw;
            }
        }
        popupActive = false;
    }
    auto stack = popupStack.asTable();
    if (stack->size() == 0) {
        currentPopup = Value(engine::Table::make());
        return;
    }
    Value next = stack->removeAt(1);
    currentPopup = next;
    popupActive = true;
    const Value text = next.get("text");
    popup::showPopup(
        text.isString() ? text.asString() : std::string(), [this] { showNextPopup(); },
        next.get("imgPathTitle").asString(), next.get("width").asNumber(600),
        next.get("height").asNumber(400));
}

// Clears the manager's state only; a popup group already on screen is not removed here.
void PopupManager::reset() {
    popupStack = Value(engine::Table::make());
    currentPopup = Value(engine::Table::make());
    popupActive = false;
    debugUser_ = nullptr;
}

}  // namespace app
