// The tour (--tour DIR): drives the app headless like a child would, from the
// start to the home and on through the main screens, and writes a PNG of each.
//
// The home and series screens are visited first; every other screen adds its
// own stops from its own file (src/tour/<area>.cpp) with KIDSAPP_TOUR_STOP,
// so areas never edit one shared list. Stops run in the order of their keys.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/display.h"
#include "engine/value.h"

namespace engine {
class Renderer;
}

namespace app {

// What a stop can do: wait, tap, open a scene and take a picture.
class TourContext {
  public:
    TourContext(std::string dir, engine::Renderer& renderer);

    // Frames of app time, waiting for transfers under way (virtual clock).
    void frames(double ms);
    // Frames until done() holds; false when maxMs pass first.
    bool runUntil(const std::function<bool()>& done, double maxMs);
    // The named scene is current and its transition is over.
    bool settledOn(const std::string& scene) const;
    // Goes to the scene (no effect) and waits until it is settled; false (and
    // a log line, counted as a failure) when it does not open in time.
    bool open(const std::string& scene, engine::Value params = {}, double maxMs = 10000);
    // Starts a content entry as its tile does and waits until `scene` is settled;
    // false (a failure) when it does not open in time.
    bool startEntry(const std::string& fullid, const std::string& scene, double maxMs = 10000);
    // A press and a release at the centre of an object, as a finger would.
    bool tapObject(const engine::DisplayObjectRef& obj);
    bool tapNamed(const std::string& name);
    void tapAt(double x, double y);
    // Draws the screen and writes <dir>/<file>, then looks at it as a child
    // would (look()); a failure is counted.
    void shot(const std::string& file);
    // Fails a screen mostly of one flat colour and a text the screen's edge cuts.
    void look(const std::string& file);
    // A problem worth the exit code (logged).
    void fail(const std::string& why);
    int failures() const { return failures_; }

  private:
    std::string dir_;
    engine::Renderer& renderer_;
    int failures_ = 0;
};

// The main thread's CPU spent writing and looking at the tour's pictures, so far,
// and the real time spent on them with the waits for pictures decoding: a
// measure of the frames around a stop leaves them out.
double tourShotCpuMs();
double tourShotWallMs();

using TourStop = std::function<void(TourContext&)>;
// Registered from static initialisers; key orders the stops ("20-endgame").
bool registerTourStop(std::string key, TourStop stop);

// Runs on the already started app (virtual clock); gives the exit code: 0 when
// every picture was written, 1 otherwise. With shards > 1 the home and series
// stops run, then only the areas (a key's part before its first '.') whose
// position is shard modulo shards: checks too slow for one run split the tour.
int runTour(const std::string& dir, engine::Renderer& renderer, int shard = 0, int shards = 1);

}  // namespace app

#define KIDSAPP_TOUR_CAT2(a, b) a##b
#define KIDSAPP_TOUR_CAT(a, b) KIDSAPP_TOUR_CAT2(a, b)
// In src/tour/<area>.cpp: KIDSAPP_TOUR_STOP("30-games.memory", [](app::TourContext& t) {...});
#define KIDSAPP_TOUR_STOP(KEY, FN)                                   \
    static const bool KIDSAPP_TOUR_CAT(kidsappTourStop_, __LINE__) = \
        ::app::registerTourStop(KEY, FN)
