// The whole app, headless, on the virtual clock: a fresh data folder, a chosen
// configuration branch, optional saved preferences and fakes of the services
// the start-up machine calls, then the entry point; and the moves of a test.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/screenManager.h"
#include "engine/display.h"
#include "engine/geometry.h"

namespace testsupport {

struct AppOptions {
    std::optional<std::vector<std::string>> branches{};  // nullopt: conf/local.json
    int pixelWidth = 1200, pixelHeight = 800;
    std::uint64_t seed = 1;
    double unixStart = 1767261600;  // 2026-01-01 10:00 UTC
    // Written to documents/preferences.json before the start when set.
    std::optional<std::string> preferencesJson{};
    // Fakes of the start-up services; empty members keep the app's own.
    app::StartupServices services{};
    std::string deviceLanguage = "en";
    // The resources folder to run on; empty: the build's.
    std::string resources{};
    bool start = true;  // false: call start() yourself
    // An existing data folder to run in (a second start of the same install);
    // it is left in place at the end. Empty: a fresh folder, removed at the end.
    std::string dataDir{};
    // Called after the reset, just before the entry point runs (configuration
    // settings such as the server's port). Until then every address of the online
    // branch (web service and its probe, bucket, video host) is the refused port
    // of support/addresses.h.
    std::function<void()> beforeStart{};
};

class AppHarness {
  public:
    explicit AppHarness(AppOptions opts = {});
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    void start();
    const std::string& dataDir() const { return dataDir_; }

    void advance(double ms);
    void frames(int n);
    // Frames, each after waiting (real time) for the transfers under way, until
    // cond holds; false when maxMs of virtual time pass first.
    bool runUntil(const std::function<bool()>& cond, double maxMs = 60000);
    // The scene is current and no transition runs.
    static bool settled(const std::string& scene);
    bool waitFor(const std::string& scene, double maxMs = 10000);
    // Goes to the scene (no effect) and waits until it is settled.
    bool open(const std::string& scene, engine::Value params = {}, double maxMs = 10000);
    void tap(double x, double y);
    // Taps the centre of a named object's content bounds; false when not found.
    bool tapNamed(std::string_view name);
    void drag(const std::vector<engine::Point>& points);

    engine::DisplayObjectRef find(std::string_view name) const;
    std::string currentScene() const;
    // Scenes asked for through the start-up machine, in order, with their params.
    struct SceneRequest {
        std::string name, effect;
        double time = 0;
        engine::Value params;
    };
    const std::vector<SceneRequest>& sceneRequests() const { return requests_; }

    const std::vector<std::string>& logLines() const;
    bool logged(std::string_view fragment) const;
    void clearLog();
    bool screenshot(const std::string& file);

  private:
    AppOptions opts_;
    std::string dataDir_;
    bool ownDataDir_ = true;
    std::vector<SceneRequest> requests_;
    bool started_ = false;
};

}  // namespace testsupport
