// The sound registry: sounds preloaded, played and unloaded by path for the
// whole app, core sounds that stay loaded for the run, a queue of spoken
// voices played one after another, and a play-once memory kept across runs in
// "audiodata.json" of the documents folder ("tools.audioManager").
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/value.h"

namespace corelib {

using engine::Value;

class AudioManager {
  public:
    static constexpr const char* kDataFile = "audiodata.json";

    // Loads once per path. Caches (the online content folder) falls back to the
    // resources; a failed load stores nothing, so a later preload tries again.
    void preloadSound(const std::string& path, engine::BaseDir base = engine::BaseDir::Resources,
                      bool core = false);
    void preloadStream(const std::string& path, engine::BaseDir base = engine::BaseDir::Resources,
                       bool core = false);
    void preloadSoundList(const Value& paths, engine::BaseDir base = engine::BaseDir::Resources,
                          bool core = false);

    // Options: `onComplete` (function, called without arguments when the play
    // ends, or at once when nothing starts), `force` (a second play of a path
    // that is playing), `loops` (-1 endless) and `channel` for the platform.
    // Gives the channel, or 0 when nothing started.
    int play(const std::string& path, const Value& options = Value(), bool once = false);
    int play(const Value& path, const Value& options = Value(), bool once = false);
    int play(const char* path, const Value& options = Value(), bool once = false) {
        return path ? play(std::string(path), options, once) : play(Value(), options, once);
    }

    // Queues a spoken voice; options as for play.
    void playVoice(const std::string& path, const Value& options = Value(),
                   bool forceDouble = false);

    void unloadSound(const std::string& path);
    void unloadSoundList();  // every ordinary sound; core sounds stay

    // Empties the voice queue; when the path still plays on the channel it last
    // used, fades that channel out over delayMs, then unloads the path (unless it
    // was preloaded again meanwhile) and gives the channel its volume back.
    void fadeoutAndKill(const std::string& path, double delayMs = 1000);

    void loadData();
    void saveData();

    bool soundEnabled = true;

    // Read-only views for screens and tests.
    bool isLoaded(const std::string& path) const;
    bool isCoreSound(const std::string& path) const { return mainsounds_.count(path) > 0; }
    bool isOrdinarySound(const std::string& path) const { return sounds_.count(path) > 0; }
    bool isActive(const std::string& path) const { return activeSounds_.count(path) > 0; }
    int handle(const std::string& path) const;  // channel of the last play, 0 when none
    bool hasBeenRequested(const std::string& path) const;
    size_t voiceQueueSize() const { return voiceList_.size(); }
    bool voicePlaying() const { return voicePlaying_; }

    // Forgets every sound, the queue and the memory (tests; the file stays).
    void reset();

  private:
    struct Voice {
        Value name;  // a path, or nil
        Value options;
    };
    void preload(const std::string& path, engine::BaseDir base, bool core, bool stream);
    engine::SoundHandle soundOf(const std::string& path) const;
    void playNextVoice();
    void voiceDone(const Value& callerDone);
    void ensureMemory();

    std::map<std::string, engine::SoundHandle> mainsounds_;
    std::map<std::string, engine::SoundHandle> sounds_;
    std::map<std::string, int> handles_;
    std::set<std::string> activeSounds_;
    std::map<std::string, int> pendingUnloads_;  // path -> the fade-out that will unload it
    int pendingToken_ = 0;
    bool memoryLoaded_ = false;
    std::map<std::string, bool> readSounds_;
    std::vector<Voice> voiceList_;
    bool voicePlaying_ = false;
};

// The one registry of the process (`audioManager`).
AudioManager& audioManager();

}  // namespace corelib
