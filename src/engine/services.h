// Frame hooks of the platform services (audio, video, recording, physics, native UI,
// network, archives, device events, push, social login, analytics).
// Services install their hook on the current runtime the first time they need it;
// a new runtime (tests make one per case) gets them again on first use.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/runtime.h"

namespace engine {

// Adds fn at phase on the current runtime unless a hook under key is there already.
// Returns true when it was added now.
bool ensureFrameHook(const std::string& key, FramePhase phase, std::function<void(double dtMs)> fn);
// The general form: install adds any listener to the runtime, keeping token inside
// its function (the entry lives as long as that listener), and returns its id.
bool ensureOnRuntime(
    const std::string& key,
    const std::function<ListenerId(Runtime&, std::shared_ptr<void> token)>& install);
// Whether the current runtime has the hook under key.
bool hasFrameHook(const std::string& key);
// Removes the hook under key from the current runtime, if there.
void removeFrameHook(const std::string& key);

// The services' per-frame work: services::poll, audio::update and Recording::updateAll
// at the network phase with the runtime clock, and the video players of live VideoViews;
// pending transfers and extractions hold the headless loop.
// The entry point and the headless harness call this once per runtime.
void installServiceHooks();

// Tells the device layer what the runtime knows: the documents folder (where the
// per-install id lives), the app's name and version, the pixel size, and the
// texture memory in use. Call after files::configure.
void configurePlatform(const std::string& appName, const std::string& appVersion, int pixelWidth,
                       int pixelHeight);

namespace services {
// Delivers every due callback of the services; call once per frame on the
// main loop (waitMs > 0 lets the network wait that long for activity first).
void poll(int waitMs = 0);
// Whether any transfer or extraction is still pending.
bool busy();
// Forgets the recorded calls and scripted answers of the recording layers.
void resetRecorders();
}  // namespace services

}  // namespace engine
