// The default home's and the series screen's rules that need no screen: where
// plots and extra plots stand, how much ground to lay, the glide speed of a
// drag, the new-content marks, the version ceiling; and the services the two
// screens call, kept behind hooks so that tests and other builds can answer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace scenes::home {

using engine::Value;

constexpr double licenseWidth = 460;  // between neighbouring plots
constexpr double screenSpeed = 4;     // px/ms of the fastest glide, px/frame of an arrow step

// x of the k-th plot placed (k from 0): 0, +460, -460, +920, -920, ...
double plotX(int k);
// x of the k-th extra plot (k from 0): 250, -210, 710, -670, 1170, ...
double extraPlotX(int k);
// Ground blocks for n series: 2 x ceil(width / (w1 + w2)), the width being
// n x 460, plus 460 when n is even; never fewer than 2.
int groundBlockCount(int series, double w1 = 1024, double w2 = 1024);

// One move of a drag: the pixels and the ms since the touch event before.
struct Move {
    double dx = 0, dt = 0;
};
// The drag's net distance over its duration, clamped to [-4, 4]; 0 when the
// moves took no time.
double glideSpeed(const std::vector<Move>& moves);

// The new-content marks built from the marks file's `newContent` list:
// {new = list, newcontent = fullid -> position, newplots = series -> flag type}.
Value buildMarks(const Value& file);
std::string flagTypeOf(const std::string& type);

// The larger of the app version and the server's version for the platform
// (nil or not a number: the app version alone).
double versionCeiling(const Value& appversion, const Value& serverVersion);
// Whether an entry with this `rights.version` stays under the ceiling.
bool versionAllowed(const Value& version, double ceiling);

// The three home methods an extra plot's configured `callback` may name.
bool isHomeMethod(const std::string& name);

// What the two screens ask of the rest of the app. The defaults call the
// shared services; tests replace single members.
struct Hooks {
    std::function<void(std::function<void()>)> checkUpdate;
    std::function<void(std::function<void()>)> setup;  // content set-up, then the callback
    std::function<bool()> downloadBusy;                // a pack holds the shared download slot
    std::function<void()> clearTemp;
    std::function<void()> tryRegisterPush;
    std::function<void()> testUpdateConfig;
    std::function<void(const std::string& scene, const Value& params)> logEventScreen;
    // fadeToHome of tools: params, scene ("" = the home).
    std::function<void(const Value& params, const std::string& scene)> fadeToHome;
    std::function<void()> startLatestNews;
    std::function<bool(const std::string& scene, const std::string& effect, double ms,
                       const Value& params)>
        gotoScene;
    std::function<std::string()> currentScene;
    std::function<std::string()> platformName;
    std::function<std::string()> platformCode;
    // The server's `version` record (platform code -> version), nil when none.
    std::function<Value()> serverVersions;
    std::function<void(std::function<void()>)> setBackButtonCallback;
    std::function<void(const std::string&)> setSpecialContext;
};
Hooks& hooks();
void resetHooks();

// The process-wide new-content marks (`animationData`).
Value& animationData();

// The two welcome voices, each played once, then the music: onStep(1) and the
// first voice at once; when it ends, if `alive` holds and isCurrent(),
// onStep(2) and the second voice; when that ends, if `alive` holds, onDone().
// The caller checks before the first step whatever it needs.
void playVoiceChain(const std::vector<std::string>& sounds, std::weak_ptr<bool> alive,
                    std::function<bool()> isCurrent, std::function<void(int)> onStep,
                    std::function<void()> onDone);

}  // namespace scenes::home
