// The game-scene support: the base of every mini-game scene. It does the steps
// that every game shares, so that a game file holds only its own rules and
// drawing:
//   - the entry: `data` of the scene params as contentData (an empty record
//     when absent), the other params in `params`;
//   - the frame: buildFrame() makes the scene's one mainGame after the game has
//     written its options on contentData (see MainGame::create for the keys);
//   - sounds: preloadItemSounds() / preloadSound(); what the scene preloaded is
//     unloaded when it is destroyed; play() calls back only while it lives;
//   - physics: usePhysics() starts a fresh world before the frame, always at a
//     gravity of its own ((0, 9.8) unless given, whatever an earlier scene left);
//     the world runs again at show, pauses (or stops, WorldAtHide::stop) at hide
//     and stops at destroy; only the world this scene started is ever touched;
//   - time: after(), every(), tween() and tweenFrom() start timers and tweens
//     owned by the scene: all are cancelled together at hide and by stopAll()
//     (a reset), so a game never keeps a handle just to cancel it, and no
//     delayed call or tween end runs after its scene has gone;
//   - listeners: onEnterFrame() (the per-frame steps), onTouch(), onTap(), onCollision()
//     are live while the scene is shown (added at show, removed at hide; one
//     declared while shown is live at once); stopListening() ends one early;
//   - dragging: drag(obj, handlers) gives obj the touches that begin on it, with
//     the touch focus for the rest of each touch, given back at its end, by
//     Drag::stop() and at hide;
//   - bursts: playBurst(sprite, onEnd) plays a one-shot sprite, removes it at its
//     end and calls onEnd only while the scene is still shown, so a burst that
//     ends after the child left changes nothing;
//   - the tutorial voice named by `tutorial`, played once the scene is shown;
//   - the scene removes itself once hidden, so every visit builds it anew;
//   - a game that cannot be built throws from onCreate (a std::exception): the
//     error is logged and the app goes back at once to the record's `endScreen`
//     (activityEnd::openReturnScene), else to the scene it was at, with its params.
//
// A game scene:
//
//   class Memory : public app::MiniGameScene {
//       void onCreate() override {
//           contentData.set("timer", false);            // frame options first
//           tutorial = "memory";
//           preloadItemSounds();
//           usePhysics();                                // a world before the frame
//           auto& f = buildFrame();                      // mainGame, mode "free"
//           f.setWall(true);                             // the walls get bodies
//           for (...) drawCard(*f.activityLayer, ...);   // the game's own drawing
//           f.setTarget(pairs);
//           f.startStarter();
//       }
//       bool flip(Card& c) {
//           if (!frame->canPlay) return false;
//           tween(c.group, {...});                       // cancelled with the scene
//           after(1500, [this] { resolve(); });          // never runs once the scene is gone
//           return true;
//       }
//       void found(Card& c) {
//           playBurst(commonUI::explosion(layer, true, c.group), [this] {
//               if (allFound()) won();                   // not once the child has left
//           });
//       }
//   };
//   KIDSAPP_SCENE("scenes.games.memory", Memory);
//
//   Dragging a body (the rest of the touch comes to the hook, wherever it goes):
//       hookDrag = drag(hook, {.began = [this](auto& e) { ... },
//                              .moved = [this](auto& e) { want = start + (e.x - e.xStart); },
//                              .ended = [this](auto&) { rope->setMaxLength(70); }});
//       onEnterFrame([this](auto&) { if (hookDrag->isDragging()) place(hook, want); });
//       ... hookDrag->stop();                        // lets go and takes no touch any more
//
// The end: won() (or the frame's checkTargetWin) ends with "win"; lost() with
// "lose"; the back button and the clock of time mode are the frame's own ends;
// nothingToPlay(why) ends a game that its entry leaves nothing to play as "back".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/mainGame.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/value.h"

namespace app {

class MiniGameScene : public engine::Scene {
  public:
    ~MiniGameScene() override;

    // ---- The game's part ----
    // At creation, with contentData and params set: options, frame, drawing, countdown.
    virtual void onCreate() = 0;
    // Once shown (after the transition): listeners are live, physics runs.
    virtual void onShow() {}
    // About to hide (before the transition), before the support stops everything.
    virtual void onHide() {}
    // At destruction, before the support unloads sounds and stops physics.
    virtual void onDestroy() {}

    // ---- Entry ----
    engine::Value contentData;  // the entry (`data` of the params), changed in place
    engine::Value params;       // the scene params (`license`, `activity`, ...)
    // The entry's full id (else the scene's name), naming it in lines about its data.
    std::string entryName() const;
    // The entry's items (listed, then keyed), records only.
    std::vector<engine::Value> entryItems() const;
    // Where an item's file (its `img`, `audio`, ...) is found: the item's `dir`,
    // else the content folder, then the resources; nullopt when the path is
    // unsafe or no folder holds it.
    static std::optional<engine::BaseDir> itemFileBase(const engine::Value& item,
                                                       const std::string& path);
    // The item's `img` drawn w wide (h high, or at the picture's ratio when 0);
    // null with a log line when the picture is missing.
    static std::shared_ptr<engine::Image> newItemImage(engine::Group* parent,
                                                       const engine::Value& item, double w,
                                                       double h = 0);

    // ---- Configured games ----
    // A game that is a configured scene ("games|spell"): the layout of that id is
    // merged into contentData (its keys win, as for every configured scene) and
    // its `base`, when it has one, is drawn into the view. Call before buildFrame.
    void useLayout(const std::string& configId);

    // A picture of the entry's series, `file` of the folder interface/<licence>/all
    // under the content root (the series' "card_front.png", ...), drawn w by h;
    // null with a log line when the entry has no usable licence or the file is missing.
    std::shared_ptr<engine::Image> newSeriesPicture(engine::Group* parent, const std::string& file,
                                                    double w, double h) const;

    // The board games' layout, written on contentData before buildFrame: a
    // 250-wide column on the left and a 200-high band on top around the play
    // area, no character, timer or score. With a board size, the frame's
    // rectangle (square corners) is that board fitted into the play area; gives
    // the board's scale (1 without a board).
    double useBoardLayout(double boardW = 0, double boardH = 0);

    // ---- Frame ----
    // The scene's one frame, built into the view with contentData. A second call
    // gives the same frame.
    MainGame& buildFrame(const std::string& mode = MainGame::gameMode::free);
    std::shared_ptr<MainGame> frame;  // null until buildFrame
    // Ends with "win", unless the game said there was nothing to play.
    void won();
    void lost();
    // The entry gives the game nothing it can be played with (no usable word,
    // no drawable dot, no item that fits): a log line with why, and the game
    // ends as "back" (the end screen, no report) as soon as it is shown; it
    // can never be won. Callable from onCreate (before or after buildFrame) on.
    void nothingToPlay(const std::string& why);
    bool hasNothingToPlay() const { return nothingToPlay_; }

    // ---- Sounds ----
    // Every item's `audio` of contentData, from the content folder.
    void preloadItemSounds();
    void preloadSound(const std::string& path, engine::BaseDir base = engine::BaseDir::Resources);
    // Unloads now what the scene preloaded (games that let go of their sounds
    // at hide call it from onHide): a voice still queued then plays nothing.
    void unloadSounds();
    // Plays a loaded sound; onComplete runs only while the scene lives.
    void play(const std::string& path, std::function<void()> onComplete = nullptr);
    // The tutorial voice ("tuto_<name>") played when the scene is shown; "" for none.
    std::string tutorial;

    // ---- Physics ----
    enum class WorldAtHide { pause, stop };
    // Starts a fresh world now at this gravity (call before buildFrame, so that
    // setWall gives the walls bodies). It runs while the scene is shown, pauses or
    // stops at hide and stops at destroy.
    void usePhysics(double gravityX = 0, double gravityY = 9.8,
                    WorldAtHide atHide = WorldAtHide::pause);

    // ---- Time (owned by the scene) ----
    engine::TimerHandle after(double ms, std::function<void()> fn);
    // Every ms, `iterations` times (0: until cancelled); fn gets the count from 1.
    engine::TimerHandle every(double ms, std::function<void(int count)> fn, int iterations = 0);
    engine::TweenHandle tween(const engine::DisplayObjectRef& obj, engine::TweenParams p);
    engine::TweenHandle tweenFrom(const engine::DisplayObjectRef& obj, engine::TweenParams p);
    // Cancels the scene's timers and tweens (the first step of a reset).
    void stopAll();

    // ---- Listeners, live while the scene is shown ----
    using ListenerKey = std::uint64_t;
    // A per-frame step (30 a second).
    ListenerKey onEnterFrame(std::function<void(const engine::FrameEvent&)> fn);
    // Touches that no display object took; true: handled.
    ListenerKey onTouch(std::function<bool(const engine::TouchEvent&)> fn);
    // Taps that no display object took; true: handled.
    ListenerKey onTap(std::function<bool(const engine::TapEvent&)> fn);
    ListenerKey onCollision(std::function<void(const engine::physics::CollisionEvent&)> fn);
    // Removes one of them for good (also from inside it).
    void stopListening(ListenerKey key);

    // ---- Dragging ----
    struct DragHandlers {
        std::function<void(const engine::TouchEvent&)> began{}, moved{};
        std::function<void(const engine::TouchEvent&)> ended{};  // also for "cancelled"
        // Asked at "began": false leaves the touch to what lies below (none: take it).
        std::function<bool(const engine::TouchEvent&)> accept{};
    };
    class Drag {
      public:
        bool isDragging() const { return touch_ >= 0; }
        // Lets go of the touch under way (its focus given back, `ended` not
        // called) and takes no touch from then on.
        void stop();

      private:
        friend class MiniGameScene;
        void release();
        std::weak_ptr<engine::DisplayObject> obj_;
        DragHandlers handlers_;
        std::int64_t touch_ = -1;
        bool stopped_ = false;
        engine::ListenerId listener_ = 0;
    };
    // obj takes the touches that begin on it while the scene is shown, one finger
    // at a time: at "began" it gets that touch's focus, so every later event of
    // the touch comes to it wherever the finger goes; the focus is given back at
    // the touch's end, by stop() and when the scene hides.
    std::shared_ptr<Drag> drag(const engine::DisplayObjectRef& obj, DragHandlers handlers);

    // ---- Bursts ----
    // Plays a one-shot sprite, removes it when it ends and then calls onEnd, only
    // while the scene is shown: a burst that ends after the child has left
    // changes nothing. A null sprite calls onEnd at once.
    void playBurst(const std::shared_ptr<engine::Sprite>& sprite,
                   std::function<void()> onEnd = nullptr);

    // ---- Guard ----
    // fn wrapped so that it does nothing once the scene has been destroyed
    // (for callbacks handed to other modules).
    std::function<void()> guard(std::function<void()> fn) const;
    bool isShown() const { return shown_; }
    // onCreate threw: the scene is on its way back to where the app was.
    bool failed() const { return failed_; }

    // engine::Scene
    void create(const engine::SceneEvent& e) final;
    void show(const engine::SceneEvent& e) final;
    void hide(const engine::SceneEvent& e) final;
    void destroy(const engine::SceneEvent& e) final;

  private:
    struct Listener {
        enum class Kind { Frame, Touch, Collision, Tap } kind;
        std::function<void(const engine::FrameEvent&)> frame{};
        std::function<bool(const engine::TouchEvent&)> touch{};
        std::function<void(const engine::physics::CollisionEvent&)> collision{};
        std::function<bool(const engine::TapEvent&)> tap{};
        std::uint64_t id = 0;  // while live
        bool live = false;
        ListenerKey key = 0;
    };
    ListenerKey addListener(Listener l);
    void addLive(Listener& l);
    void removeLive(Listener& l);
    std::string tweenTag() const;
    void cancelOwn();
    bool ownsWorld() const;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<Listener> listeners_;
    std::vector<engine::TimerHandle> timers_;
    std::vector<std::string> sounds_;
    std::vector<std::shared_ptr<Drag>> drags_;
    ListenerKey nextKey_ = 1;
    bool physics_ = false;
    WorldAtHide atHide_ = WorldAtHide::pause;
    double gravityX_ = 0, gravityY_ = 9.8;
    std::uint64_t world_ = 0;  // the world this scene started
    bool shown_ = false;
    bool failed_ = false;
    bool nothingToPlay_ = false;
    void endWithNothingToPlay();
    // While the app goes back from a game that could not be built: where to, and
    // which game failed last (cleared when a game shows).
    static std::string& returnTarget();
    static std::string& lastFailed();
    bool layout_ = false;  // useLayout drew objects of the object builder
};

}  // namespace app
