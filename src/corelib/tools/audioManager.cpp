/*
 * Plays sounds by path, remembers on disk which were requested, and runs a queue of voices one
 * after another. Preloading fills two registries, core sounds and the rest; play() looks a path up
 * there, records the channel and tracks the path as active until its completion. The voice queue
 * is built on play(): each completion goes to voiceDone(), which removes the front entry and
 * starts the next. Completions and fade timers carry the generation they started in, so reset()
 * makes late ones harmless to the new state.
 */
#include "corelib/tools/audioManager.h"

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "engine/timer.h"

namespace corelib {

namespace {

void alog(const std::string& line) { corelib::log("[AUDIO] " + line); }

// Anything that is not a function is ignored, so callers pass on a missing onComplete unchecked.
void callDone(const Value& fn) {
    if (fn.isFunction()) fn.call();
}

// The registry's generation: completions of plays started before a reset are ignored.
int& generation() {
    static int g = 0;
    return g;
}

}  // namespace

AudioManager& audioManager() {
    static AudioManager instance;
    return instance;
}

void AudioManager::preload(const std::string& path, engine::BaseDir base, bool core, bool stream) {
    // A screen that wants the path again keeps it through an earlier fade-out's unload.
    pendingUnloads_.erase(path);
    // A core request looks only at the core registry, so a path already loaded as an ordinary
    // sound is loaded again as core and then sits in both. An ordinary request is satisfied by
    // either.
    if (core) {
        if (mainsounds_.count(path)) return;
    } else if (mainsounds_.count(path) || sounds_.count(path)) {
        return;
    }
    auto load = [&](engine::BaseDir b) {
        return stream ? engine::audio::loadStream(path, b) : engine::audio::loadSound(path, b);
    };
    auto sound = load(base);
    // The online content folder may not hold what ships with the app.
    if (!sound && base == engine::BaseDir::Caches) sound = load(engine::BaseDir::Resources);
    // A failed load leaves no entry, so a later preload of the path tries again.
    if (!sound) return;
    (core ? mainsounds_ : sounds_)[path] = sound;
}

void AudioManager::preloadSound(const std::string& path, engine::BaseDir base, bool core) {
    preload(path, base, core, false);
}

void AudioManager::preloadStream(const std::string& path, engine::BaseDir base, bool core) {
    preload(path, base, core, true);
}

// Takes list items and named entries alike, and skips values that are not strings.
void AudioManager::preloadSoundList(const Value& paths, engine::BaseDir base, bool core) {
    auto t = paths.asTable();
    if (!t) return;
    for (const auto& v : t->items())
        if (v.isString()) preloadSound(v.asString(), base, core);
    for (const auto& [k, v] : t->entries())
        if (v.isString()) preloadSound(v.asString(), base, core);
}

bool AudioManager::isLoaded(const std::string& path) const {
    return mainsounds_.count(path) || sounds_.count(path);
}

// Gives the channel of the latest successful play, or 0. The entry stays after the sound has
// ended, so the channel may by now carry something else.
int AudioManager::handle(const std::string& path) const {
    auto it = handles_.find(path);
    return it == handles_.end() ? 0 : it->second;
}

bool AudioManager::hasBeenRequested(const std::string& path) const {
    return readSounds_.count(path) > 0;
}

// Where both registries hold the path, the ordinary sound wins over the core one.
engine::SoundHandle AudioManager::soundOf(const std::string& path) const {
    if (auto it = sounds_.find(path); it != sounds_.end()) return it->second;
    if (auto it = mainsounds_.find(path); it != mainsounds_.end()) return it->second;
    return nullptr;
}

void AudioManager::ensureMemory() {
    if (memoryLoaded_) return;
    alog(" loading readSounds");
    loadData();
}

void AudioManager::loadData() {
    // Set before reading, so a missing or broken file counts as an empty memory and is not read
    // again on each play.
    memoryLoaded_ = true;
    readSounds_.clear();
    auto text = engine::files::readFile(kDataFile, engine::BaseDir::Documents);
    if (!text) return;
    std::string err;
    Value v = engine::parseJson(*text, &err);
    auto t = v.asTable();
    if (!t) {
        alog(std::string("cannot read ") + kDataFile + ", starting with an empty memory");
        return;
    }
    for (const auto& [k, val] : t->entries())
        if (val.truthy()) readSounds_[k] = true;
}

void AudioManager::saveData() {
    alog("saving soundManager data");
    auto t = engine::Table::make();
    t->preferObject = true;
    for (const auto& [k, v] : readSounds_) t->set(k, true);
    if (!engine::files::writeFile(kDataFile, engine::toJson(Value(t)), engine::BaseDir::Documents))
        return;
    // Kept in the device's cloud backup so that a restore keeps what was heard.
    engine::files::setExcludedFromBackup(kDataFile, engine::BaseDir::Documents, false);
}

// A path that is not a string still triggers onComplete, so a caller waiting for the end can carry
// on.
int AudioManager::play(const Value& path, const Value& options, bool once) {
    if (!path.isString()) {
        alog("SoundName cannot be nil ! Usage: soundManager:play(\"bet\")");
        callDone(options.get("onComplete"));
        return 0;
    }
    return play(path.asString(), options, once);
}

int AudioManager::play(const std::string& path, const Value& options, bool once) {
    const Value onComplete = options.get("onComplete");
    if (path.empty()) return play(Value(), options, once);
    alog("Play " + path + " called");
    // The memory must be loaded before the save further down, which writes the whole map: without
    // it, the file would shrink to the paths played in this run.
    ensureMemory();
    // With once set, the first call records the path and the second only runs the callback. That
    // holds even if sound was off the first time.
    if (once && readSounds_.count(path)) {
        alog("already read so going to callback for " + path);
        callDone(onComplete);
        return 0;
    }
    // Counted as played before the checks below, heard or not.
    readSounds_[path] = true;
    saveData();
    if (!soundEnabled) {
        alog("sound disabled");
        callDone(onComplete);
        return 0;
    }
    auto sound = soundOf(path);
    if (!sound) {
        alog("The sound " + path + " is not loaded :(");
        callDone(onComplete);
        return 0;
    }
    // The one exit that returns 0 without calling onComplete. The voice queue does not meet it,
    // because playNextVoice() tests for an active path beforehand.
    if (activeSounds_.count(path) && !options.get("force").truthy()) {
        alog("The sound " + path + " is already playing");
        return 0;
    }
    alog("Playing sound " + path +
         (mainsounds_.count(path) ? " from main sounds" : " from sub sounds"));
    // Marked before the engine is called, so that a completion arriving during that call finds the
    // mark to remove.
    activeSounds_.insert(path);
    engine::audio::PlayOptions po;
    po.loops = int(options.get("loops").asInt(0));
    po.channel = int(options.get("channel").asInt(0));
    const int gen = generation();
    po.onComplete = [this, path, onComplete, gen](const engine::audio::Completion&) {
        if (gen != generation()) return;
        // Cleared before the callback runs, so the callback may play the same path again without
        // "force".
        activeSounds_.erase(path);
        callDone(onComplete);
    };
    int ch = engine::audio::play(sound, po);
    if (ch == 0) {
        // No free channel: nothing will report an end, so end it here.
        activeSounds_.erase(path);
        callDone(onComplete);
        return 0;
    }
    handles_[path] = ch;
    return ch;
}

// Queues a voice and starts it if none is playing. A path that is sounding is refused in any case;
// forceDouble only lifts the second check, against repeating the last queued entry. An empty path
// is queued as nil, a step that makes no sound but still runs its callback.
void AudioManager::playVoice(const std::string& path, const Value& options, bool forceDouble) {
    if (activeSounds_.count(path)) {
        alog("PlayVoice : " + path + " already active, returning");
        return;
    }
    if (!voiceList_.empty() && voiceList_.back().name.isString() &&
        voiceList_.back().name.asString() == path && !forceDouble) {
        alog("PlayVoice : " + path + " already at top of pile, returning");
        return;
    }
    voiceList_.push_back({path.empty() ? Value() : Value(path), options});
    if (!voicePlaying_) playNextVoice();
}

void AudioManager::playNextVoice() {
    alog("VoiceList playNextVoice, VL size = " + std::to_string(voiceList_.size()));
    if (voiceList_.empty()) {
        voicePlaying_ = false;
        return;
    }
    Voice& v = voiceList_.front();
    // Options, callback and path are copied out because v refers to the front entry, which
    // voiceDone() erases.
    Value opts = v.options.isTable() ? v.options : Value(engine::Table::make());
    const Value callerDone = opts.get("onComplete");
    if (!v.name.isString()) {
        alog("Sound Name is nil, calling local done callback");
        voiceDone(callerDone);
        return;
    }
    const std::string path = v.name.asString();
    if (activeSounds_.count(path)) {
        alog(path + " is already active, removing");
        voiceList_.erase(voiceList_.begin());
        return;
    }
    // Must come before play(), which can finish at once, for example when the sound is not loaded.
    // voiceDone() then clears the flag; setting it afterwards would leave it true with nothing
    // playing, and later voices would wait for good.
    voicePlaying_ = true;
    // The caller's record keeps its own completion; the play gets the queue's step.
    Value playOpts = corelib::deepcopy_simple(opts);
    if (!playOpts.isTable()) playOpts = Value(engine::Table::make());
    const int gen = generation();
    playOpts.set("onComplete", Value([this, callerDone, gen](const engine::Args&) {
                     if (gen == generation()) voiceDone(callerDone);
                     return Value();
                 }));
    play(path, playOpts, false);
}

// The finished voice stays at the front until now. With a and b queued, the end of a removes it,
// starts b, and only then runs a's callback. The empty check is needed because fadeoutAndKill()
// may have cleared the queue meanwhile.
void AudioManager::voiceDone(const Value& callerDone) {
    alog("Calling Done Callback, voice list size = " + std::to_string(voiceList_.size()));
    if (!voiceList_.empty()) voiceList_.erase(voiceList_.begin());
    voicePlaying_ = false;
    playNextVoice();
    callDone(callerDone);
}

// Disposes of ordinary sounds only; a core sound stays loaded, though its channel entry is
// forgotten as well.
void AudioManager::unloadSound(const std::string& path) {
    if (auto it = sounds_.find(path); it != sounds_.end()) {
        auto sound = it->second;
        sounds_.erase(it);
        engine::audio::dispose(sound);
        alog("Unload sound " + path);
    }
    handles_.erase(path);
}

void AudioManager::unloadSoundList() {
    auto all = std::move(sounds_);
    // A moved-from map has an unspecified content, so it is emptied explicitly.
    sounds_.clear();
    for (auto& [path, sound] : all) {
        handles_.erase(path);
        engine::audio::dispose(sound);
    }
}

// Clears the whole voice queue, whichever path is given and even if it never played. A delay of 0
// or less becomes 1000 ms.
void AudioManager::fadeoutAndKill(const std::string& path, double delayMs) {
    if (delayMs <= 0) delayMs = 1000;
    voiceList_.clear();
    voicePlaying_ = false;
    auto it = handles_.find(path);
    if (it == handles_.end()) return;
    const int ch = it->second;
    auto playing = engine::audio::channelSound(ch);
    // The channel must be active and carry this path's sound. The core registry is compared
    // separately because soundOf() returns only the ordinary sound when both hold the path.
    const bool stillOurs =
        playing && engine::audio::isChannelActive(ch) &&
        (playing == soundOf(path) || (mainsounds_.count(path) && playing == mainsounds_[path]));
    if (!stillOurs) {
        // Its play has ended: whatever plays on that channel now belongs to someone else.
        unloadSound(path);
        return;
    }
    const double volume = engine::audio::getVolume(ch);
    engine::audio::fadeOut(ch, delayMs);
    const int gen = generation();
    // Only the latest fade of a path may unload it. If fade 1 is followed by a preload, the entry
    // is gone and the sound stays; if fade 2 follows, timer 1 finds token 2 and leaves the unload
    // to timer 2.
    const int token = ++pendingToken_;
    pendingUnloads_[path] = token;
    engine::performWithDelay(delayMs + 2, [this, path, ch, volume, gen, token] {
        if (gen != generation()) return;
        auto pending = pendingUnloads_.find(path);
        if (pending != pendingUnloads_.end() && pending->second == token) {
            pendingUnloads_.erase(pending);
            unloadSound(path);
        }
        // Restored even when the unload was called off, since the next sound on this channel would
        // otherwise inherit the faded volume.
        engine::audio::setVolume(volume, ch);
    });
}

void AudioManager::reset() {
    // Raised before anything is disposed of, so completions set off by the disposal already count
    // as outdated.
    ++generation();
    for (auto& [p, s] : sounds_) engine::audio::dispose(s);
    for (auto& [p, s] : mainsounds_) engine::audio::dispose(s);
    sounds_.clear();
    mainsounds_.clear();
    handles_.clear();
    activeSounds_.clear();
    pendingUnloads_.clear();
    // Only the copy in memory is dropped: the next play() reads the file again.
    memoryLoaded_ = false;
    readSounds_.clear();
    voiceList_.clear();
    voicePlaying_ = false;
    soundEnabled = true;
}

namespace {
const ModuleRegistration reg("tools.audioManager", [] {
    // The deleter does nothing because the manager is a static object that the handle must not
    // free.
    return Value::handle(std::shared_ptr<AudioManager>(&audioManager(), [](AudioManager*) {}));
});
}  // namespace

}  // namespace corelib
