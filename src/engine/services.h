// Frame hooks of the platform services (audio, video, recording, physics, native UI).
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

// The media services' per-frame work: audio::update and Recording::updateAll at the
// network phase with the runtime clock, and the video players of live VideoViews.
// The entry point and the headless harness call this once per runtime.
void installServiceHooks();

}  // namespace engine
