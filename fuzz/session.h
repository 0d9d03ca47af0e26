// What the targets that open screens share: the whole app headless on the
// virtual clock, started once per process on a copy of the resources (so an
// input can stand in for a shipped file), the files an input changed put back
// after it, a few frames with taps and renders, and a watchdog on the wall
// clock that stops the run when one input hangs.
//
// Their inputs start with a header line naming what they replace:
//   "<file> [<full id>]\n<bytes of the file>"
// the file relative to the resources (or "documents/<file>" for the user's
// files), the optional full id the entry to open with it.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/value.h"
#include "support/appHarness.h"

namespace engine {
class Renderer;
class Texture;
}  // namespace engine

namespace fuzz {

struct Header {
    std::string file;  // relative to its base folder
    engine::BaseDir base = engine::BaseDir::Resources;
    std::string entry;  // may be empty
    std::string_view body;
};
// Nothing when the first line is missing, too long or holds no safe file name.
std::optional<Header> readHeader(const std::uint8_t* data, std::size_t size);
// "<file> <entry>\n" + body, as readHeader reads it.
std::string withHeader(const std::string& file, const std::string& entry, std::string_view body);

// "<type>.<licence>.<id>" for "content/<type>/<licence>/<id>/<file>" when the
// type is one of those given; else "".
std::string entryOfFile(const std::string& file, std::initializer_list<std::string_view> types);
// The sample product's entries of a type: full id -> its shipped content.json.
std::map<std::string, engine::Value> sampleEntries(std::string_view type);

struct SessionOptions {
    // Configuration branches (nullopt: the shipped conf/local.json).
    std::optional<std::vector<std::string>> branches;
    // Runs just before the entry point (configuration settings, a server's port).
    std::function<void()> beforeStart;
};

class Session {
  public:
    // The app at the home, started on first call (later options are ignored).
    static Session& get(SessionOptions options = {});

    // The copy of the resources the app runs on.
    const std::string& resources() const { return resources_; }
    testsupport::AppHarness& app() { return *app_; }

    // Replaces (or removes) a file for the current input; endInput puts it back.
    void put(const std::string& rel, engine::BaseDir base, std::string_view bytes);
    void remove(const std::string& rel, engine::BaseDir base);
    // The shipped bytes of a file of the copy (as it was before any input).
    std::optional<std::string> original(const std::string& rel) const;

    // Frames on the virtual clock; a render at the end when asked.
    void frames(int n, bool render = false);
    void render();
    void tap(double x, double y);
    void drag(const std::vector<std::pair<double, double>>& points);
    void backKey();
    // Plays a screen the same way for every input: frames, taps spread over the
    // screen, a drag, renders, then the back key.
    void play(int frames);

    // The home, settled (false when it did not come within the frames allowed).
    bool home();
    // Puts back the files, drops the popups and the log; the next input starts here.
    void endInput();

  private:
    Session();
    ~Session();
    void start(SessionOptions options);

    std::string resources_;
    std::unique_ptr<testsupport::AppHarness> app_;
    struct Saved {
        std::string path;  // absolute
        std::optional<std::string> bytes;
    };
    std::vector<Saved> saved_;
    std::unique_ptr<engine::Renderer> renderer_;
    void keepTextures();
    std::vector<std::shared_ptr<engine::Texture>> kept_;
    std::set<std::shared_ptr<engine::Texture>> seen_;
};

// Stops the process (abort, so libFuzzer keeps the input) when the scope lasts
// longer than its seconds of wall-clock time.
class Watchdog {
  public:
    Watchdog(double seconds, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

}  // namespace fuzz
