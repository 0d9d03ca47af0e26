// The runner's effects ("scripts.game.gameFX"): a big text that springs up in the
// middle of the screen and fades (the countdown, praise, the finish), and the
// points a contact gives floating up from the player.
#include "app/constants.h"
#include "app/game/player.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "engine/display.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace app::runner {

namespace {

using engine::Value;
namespace display = engine::display;

// Cancelled with the runner scene's own tweens, so nothing calls back into a
// scene that has gone.
constexpr const char* kTag = "scripts.game.gameScene";

// Null when there is no current scene or it has no view; both effects then draw nothing.
engine::Group* sceneView() {
    auto* s = engine::composer().current();
    return s && s->view ? s->view.get() : nullptr;
}

std::shared_ptr<engine::Text> bigText(engine::Group* g, const std::string& t, double size,
                                      engine::Color colour) {
    engine::TextOptions o;
    o.text = t;
    o.font = globals().fawnFont;
    o.fontSize = size;
    o.align = engine::TextAlign::Center;
    // The same text is drawn twice. The shadow is made first so that it lies behind, and the
    // offset of 3 below shows it. Both sit in the group, so they scale and fade as one.
    auto shadow = display::newText(g, o);
    shadow->setFillColor({0, 0, 0, 0.35});
    auto text = display::newText(g, o);
    text->setFillColor(colour);
    shadow->x = shadow->y = 3;
    return text;
}

// Keeps no state: each text hangs in the scene's view and is removed by its own tween.
class AppGameFX : public GameFX {
  public:
    void showBigText(const std::string& t, std::optional<engine::Color> colour,
                     std::function<void()> onShow, std::function<void()> onGone,
                     std::optional<double> timeMs) override {
        auto* view = sceneView();
        if (!view) {
            // With nothing to draw, both callbacks still run at once, so a caller that chains on
            // onGone, as the countdown does, is not left waiting.
            if (onShow) onShow();
            if (onGone) onGone();
            return;
        }
        auto g = display::newGroup(view);
        g->name = "runner.bigText";
        g->x = display::contentWidth() / 2;
        g->y = display::contentHeight() / 2;
        bigText(g.get(), t, 90, colour.value_or(engine::Color{1, 0.85, 0.2, 1}));
        g->xScale = g->yScale = 0.4;
        if (onShow) onShow();
        // With the default of 900 ms the text grows until 270, holds until 540 and fades out by
        // 900, so timeMs is the whole life of the text.
        const double ms = timeMs.value_or(900);
        engine::TweenParams grow;
        grow.props = {{"xScale", 1}, {"yScale", 1}};
        grow.time = ms * 0.3;
        grow.easing = engine::easing::outBack;
        grow.tag = kTag;
        engine::tweenTo(g, grow);
        engine::TweenParams fade;
        fade.props = {{"alpha", 0}};
        fade.delay = ms * 0.6;
        fade.time = ms * 0.4;
        fade.tag = kTag;
        // The tween callback holds the group weakly. If the group has gone by then, onGone still
        // runs.
        std::weak_ptr<engine::Group> weak = g;
        fade.onComplete = [weak, onGone] {
            if (auto g = weak.lock()) g->removeSelf();
            if (onGone) onGone();
        };
        engine::tweenTo(g, fade);
    }

    void showPopScore(Player& player, double points) override {
        auto* view = sceneView();
        if (!view || !player.sprite || !player.sprite->parent()) return;
        // The sprite's position is local to its parent, which scrolls. Going through content
        // coordinates into the view puts the text at the player's place on screen and keeps it
        // there while the world moves on.
        const auto at = player.sprite->parent()->localToContent(player.sprite->x, player.sprite->y);
        const auto local = view->contentToLocal(at.x, at.y);
        engine::TextOptions o;
        // A negative number brings its own minus sign. Zero gets no plus and takes the red colour
        // below.
        o.text = (points > 0 ? "+" : "") + Value(points).asString();
        o.font = globals().fawnFont;
        o.fontSize = 30;
        auto t = display::newText(view, o, local.x, local.y - 50);
        t->name = "runner.popScore";
        t->setFillColor(points > 0 ? engine::Color{1, 0.95, 0.3, 1}
                                   : engine::Color{1, 0.35, 0.3, 1});
        engine::TweenParams p;
        // The move is relative, 60 up from the start, while alpha runs to an absolute 0.
        p.props = {engine::by("y", -60), {"alpha", 0}};
        p.time = 700;
        p.tag = kTag;
        std::weak_ptr<engine::Text> weak = t;
        p.onComplete = [weak] {
            if (auto t = weak.lock()) t->removeSelf();
        };
        engine::tweenTo(t, p);
    }
};

const corelib::ModuleRegistration reg("scripts.game.gameFX", [] {
    useAppRunnerConstants();
    // The handle is made from the GameFX base pointer, the type under which the scene asks for
    // this module.
    return Value::handle(std::static_pointer_cast<GameFX>(std::make_shared<AppGameFX>()));
});

}  // namespace

}  // namespace app::runner
