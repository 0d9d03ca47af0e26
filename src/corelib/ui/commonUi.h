// The shared controls ("ui.commonUi", `commonUI`): the tap bounce with its
// app-wide lock, the action record a bouncing tap performs, buttons, menu
// items, the OK/Cancel pair, toggles, lamps, glow layers, brightness flashes,
// the language flag, the sound toggle, translucent backings, and the shared
// feedback sounds, voices, explosions and tutorial voices.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/display.h"
#include "engine/value.h"

namespace corelib::commonUI {

using engine::DisplayObjectRef;
using engine::Group;
using engine::Value;

constexpr double baseGlowAlpha = 0.2;
constexpr double buttonDelay = 100;  // ms of every brightness tween
constexpr double defaultSpace = 10;

// ---- Fields kept on the objects the kit returns ----
Value data(const engine::DisplayObject& obj);  // the action record (nil when none)
void setData(const engine::DisplayObject& obj, const Value& record);
Value isOn(const engine::DisplayObject& obj);  // nil until a toggle or lamp writes it
DisplayObjectRef glowLayer(const engine::DisplayObject& obj);
DisplayObjectRef background(const engine::DisplayObject& obj);
DisplayObjectRef TextField(const engine::DisplayObject& obj);
DisplayObjectRef element(const engine::DisplayObject& obj, const std::string& name);  // "on", "off"

// ---- Bounce ----
// Scale 1.2 in 200 ms and back in 200 ms; refused (onComplete never called)
// while any bounce runs in the app. The lock is also released when the
// bounce's tween is cancelled or its object leaves the stage.
void Bounce(const DisplayObjectRef& obj, std::function<void()> onComplete = nullptr);
bool bounceActive();

// The bouncing tap: bounces, then performs the object's action record as it is
// when the bounce ends: callback(callbackData), else startContent(fullid or id),
// else the scene with sceneParams. The tap is consumed.
void addTapCallback(const DisplayObjectRef& obj);
// Performs an action record (the step after the bounce).
void performAction(const Value& record);

// Who starts content entries (the content manager); tests may replace it.
void setContentStarter(std::function<void(const std::string& fullid)> starter);
// Who prepares an entry's screen at the tap, a bounce before it starts.
void setContentPreparer(std::function<void(const std::string& fullid)> preparer);
// What the tap does first: the entry's screen prepares (nothing without a preparer).
void prepareContent(const std::string& fullid);

// ---- Buttons ----
DisplayObjectRef imgButton(const Value& data);
DisplayObjectRef circleButton(const Value& data);
// The finish shared by the kit's drawn buttons: a white centred label of
// labelWidth ("label", else "title", when given), the glow layer, the action
// record and the bouncing tap.
void finishButton(const std::shared_ptr<Group>& button, const Value& data, double labelWidth);
DisplayObjectRef okButton(std::function<void()> functionOnRelease);
DisplayObjectRef backButton(std::function<void()> callback, bool isHome = false,
                            const Value& additionalConf = Value());
DisplayObjectRef restartButton(std::function<void()> callback);
DisplayObjectRef mainMenuItem(const Value& data = Value());
DisplayObjectRef txtMenuItem(const Value& data = Value());
DisplayObjectRef menuItem(const Value& data);
// The "parents_corner" text item of the homes: a tap goes (by `go`) to the
// configured gate `scenes.barrier` with `target` = `scenes.parentshome`.
using SceneGo = std::function<void(const std::string& scene, const std::string& effect, double time,
                                   const Value& params)>;
DisplayObjectRef parentsCornerItem(SceneGo go);
DisplayObjectRef okCancelPair(std::function<void()> callbackOk = nullptr,
                              std::function<void()> callbackCancel = nullptr,
                              const Value& data = Value());
// The two templates, as the module keeps them (never changed by a call).
Value okTemplate();
Value cancelTemplate();

// ---- Toggles, glow, flashes ----
void toggle(const DisplayObjectRef& obj);
void turnOn(const DisplayObjectRef& obj);
void turnOff(const DisplayObjectRef& obj);
DisplayObjectRef addGlowLayer(const std::shared_ptr<Group>& obj);
void activateGlowLayer(const DisplayObjectRef& obj);
void hideGlowLayer(const DisplayObjectRef& obj);
void toggleGlowLayer(const DisplayObjectRef& obj);
void glowThenFade(const DisplayObjectRef& obj);
void ShineOnce(const DisplayObjectRef& obj);
void ping(const DisplayObjectRef& obj);
void highlight(const DisplayObjectRef& obj);

// ---- Lamp ----
DisplayObjectRef light(const Value& data = Value());
void switchOn(const DisplayObjectRef& lamp);
void switchOff(const DisplayObjectRef& lamp);
void set(const DisplayObjectRef& lamp, const Value& state);

// ---- Language flag and sound toggle ----
DisplayObjectRef langFlag(Group* group, std::function<void()> callback = nullptr,
                          double scale = 0.5, const std::string& path = "settings/flag_");
DisplayObjectRef musicButton(Group* group, double scale = 0.5,
                             std::function<void()> callbackStart = nullptr,
                             std::function<void()> callBackStop = nullptr);

// ---- Backing and records ----
// target: a display object (objectValue) or a record of copyDisplayProperties.
std::shared_ptr<Group> addBackGround(const std::shared_ptr<Group>& group,
                                     const Value& targetObject = Value(),
                                     const Value& colors = Value());
Value copyDisplayProperties(const engine::DisplayObject& source);
Value copyTable(const Value& table1, const Value& override = Value());

// ---- Sounds, voices, explosions, tutorial ----
constexpr double voiceVol = 0.7;
// The win and wrong sounds ("Assets/game/win.mp3", "Assets/game/wrong.mp3"): loaded on
// the first call (the entry point preloads them) and the same handles for the run.
const engine::SoundHandle& winFile();
const engine::SoundHandle& wrongFile();
void winSound();
void failSound();
void wellDoneSound(std::function<void()> callback = nullptr);
std::string voicePath(const std::string& name);
std::string preloadVoicePath(const std::string& name, bool core = false);
void voice(const std::string& name, std::function<void()> callback = nullptr, bool core = false,
           bool once = false);
void tutorial(const std::string& name, std::function<void()> callback = nullptr, bool core = false,
              bool once = false);
std::string voiceItemPath(const std::string& name);
std::string preloadVoiceItem(const std::string& name, bool core = false);
void voiceItem(const std::string& name, std::function<void()> callback = nullptr);
std::string getLetterName(const std::string& text);
std::string letterPath(const std::string& letter);
std::string preloadVoiceLetter(const std::string& letter);
void voiceLetter(const std::string& letter, std::function<void()> callback = nullptr);
std::shared_ptr<engine::Sprite> explosion(Group* group = nullptr, bool stars = false,
                                          const DisplayObjectRef& asset = nullptr);
void flash(const DisplayObjectRef& obj);

// The user's A/B group of a test (the web-service core's getAb); "a" by default.
void setAbProvider(std::function<std::string(const std::string& test)> provider);

// Forgets the lock and the hooks (tests).
void resetForTests();

}  // namespace corelib::commonUI

namespace corelib {
// A brightness flash like ping, under its process-wide name.
void pingOff(const engine::DisplayObjectRef& obj);
}  // namespace corelib
