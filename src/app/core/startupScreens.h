// Pieces shared by the splash, the loading screen and the intro video loader:
// the sky background, sheets by module name, the status bar and the colours.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/turning.h"
#include "engine/value.h"

namespace app {

// Full-screen vertical gradient from (112, 222, 255) to (185, 239, 255).
std::shared_ptr<engine::Rect> newSkyBackground(engine::Group* parent);
// The sky background with the god rays picture centred over it, one object
// "sky" whose angle the splash and the loading screen turn (the sky alone when
// the picture is missing).
std::shared_ptr<engine::TurningPicture> newSkyWithRays(engine::Group* parent);
// The image sheet of a descriptor module ("Assets.loading.bubble_anim"); null
// with a log line when the descriptor or its texture is missing.
std::shared_ptr<engine::ImageSheet> loadModuleSheet(const std::string& module);
// The row of a frame name in a module's descriptor, or 0.
int moduleFrame(const std::string& module, const std::string& frameName);

// The "pop" sequence of the splash's bubbles and the loading screen's
// balloons: frames 1..count played once in ms.
engine::SequenceData popOnce(int count, double ms);

// Hands the start-up machine's `callback` the scene's status handler
// ("setStatusCallback"); the handler does nothing once *alive is false or gone.
void registerStatusHandler(const engine::Value& callback, std::weak_ptr<bool> alive,
                           std::function<void(const engine::Value&)> handler);

// `textcolor` of the configuration (fractions or 0..255 components).
engine::Color configTextColor();
const std::string& appFont();

// The status bar of the splash and the intro video loader: a grey background
// (screen width - 20) x 40, a left-aligned fill and a centred text.
struct StatusBar {
    std::shared_ptr<engine::Group> group;
    std::shared_ptr<engine::Rect> background, fill;
    std::shared_ptr<engine::Text> text;
    double pct = 0;

    bool tappable = false;

    static std::shared_ptr<StatusBar> make(engine::Group* parent);
    void setText(const std::string& t);
    void progress(double p);
    // One event of the start-up machine: "status" becomes the text, "action"
    // goes to onAction, "pct" fills the bar. True when "pct" reached 1.
    bool apply(const engine::Value& event, const std::function<void(const std::string&)>& onAction);
    // At the end: the bar says "press_to_skip" and, from the first call on,
    // calls onTap when tapped.
    void offerSkip(std::function<void()> onTap);
};

}  // namespace app
