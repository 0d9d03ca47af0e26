// The sticker reward (`stickerWinScreen`): when "activityend" names a won
// sticker, the win celebration hands its options to stickerWinLauncher. Inside
// the caller's group a background drops, a chest comes up and the child opens
// it through one of four chest games (multiTap, sushiBar, multiChest,
// useTheKey, one file each beside this one), the sticker comes out with its
// word written and spoken, and it flies into its place in its collection row.
// The sequence ends by calling onComplete once (back button, or 4000 ms after
// the flight), or leaves for the album when the child taps the album button.
//
// Once it has ended, none of its timers, tweens, hints or watchers acts again;
// its display objects go with the caller's group. One sequence runs at a time.
//
// The chest games get the chest and use the sequence's layers, its owned time
// (after, every, tween: nothing of them runs once the sequence has ended),
// chestHint and winSticker.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/winAnimation.h"
#include "app/tools/tuto.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace app::collectionManager {
class CollectionRow;
class CollectionItem;
}  // namespace app::collectionManager

namespace app::stickerWinScreen {

using Options = winAnimation::Options;  // parent, onComplete, item_won

inline constexpr double tutoPopTime = 3000;  // before a hint starts
inline constexpr double kDropMs = 1000;      // the background's drop; then the chest
inline constexpr double kEndMs = 4000;       // the end timer, and the automatic flight
inline constexpr double kFlightMs = 800;
inline constexpr double kRowMargin = 20;  // the stickers keep this clear of their panel's ends
inline constexpr double kMinWordSize = 10;  // a word shrinks no further

// The chest: one sprite of "<contentPath>/interface/collection/all/anim_open.png"
// (sequences "open", "close", "halfOpen"), in chestGroup (origin at the
// screen's centre).
struct Chest {
    std::shared_ptr<engine::Sprite> sprite;
    int chestHP = 10;               // counted taps still needed
    bool canClick = false;          // taps count only while set
    double startX = 0, startY = 0;  // where the tap bump returns
    double tapAnimDuration = 50;
    double w = 0, h = 0;          // unscaled frame size
    double homeX = 0, homeY = 0;  // initialChestPosX, initialChestPosY
};

// The state of the running sequence (read by the chest games and tests).
struct Sequence {
    Options options;
    std::string itemWon;
    std::string licence, id, name;  // of the sticker
    std::shared_ptr<engine::Group> root, backgroundGroup, rayGroup, chestGroup, othersGroup,
        tutoGroup, itemGroup;
    engine::DisplayObjectRef backButton, background;
    Chest chest;
    std::string game;   // the chest game played
    int realPlace = 0;  // sushiBar: the real chest's place in the line (2 to 7)
    std::shared_ptr<engine::Image> imageWon, imageWonBg, wordBg;
    std::shared_ptr<engine::Text> word;
    double targetScale = 1;
    engine::DisplayObjectRef albumButton;
    bool albumArmed = false;  // the album button answers taps
    std::shared_ptr<collectionManager::CollectionRow> row;
    std::shared_ptr<engine::Container> rowClip;
    std::shared_ptr<collectionManager::CollectionItem> collection_item;  // until the flight
    bool flightReady = false, flown = false, won = false;
    engine::TimerHandle backTimer;
    bool backFunctionCalled = false;  // onComplete has run
    bool backButtonTouched = false;   // ended by back or the end timer
    bool leftForAlbum = false;
    bool ended() const { return backButtonTouched || leftForAlbum; }
    // What the sequence owns, cancelled when it ends.
    std::vector<engine::TimerHandle> timers;
    std::string tweenTag;
    std::shared_ptr<tuto::Cursor> hand;
    tuto::TouchWatcher hintWatcher;
    engine::ListenerId chestTap = 0;
};

// Starts a sequence in options.parent. An item_won that is not a sticker id
// (four dot-separated parts, the first "items", each a safe path component)
// counts as no sticker: onComplete is called at once and nothing is shown.
void stickerWinLauncher(const Options& options);

// The sequence under way (null when none ran; check ended()).
Sequence* current();

// ---- For the chest games ----
// Wins the chest (once): taps stop counting, the decoys and the key go, the
// chest goes home (500 ms) when it is not in the middle column, then opens.
void winSticker();
bool backButtonTouched();
void switchOffChestTaps();
// Owned time: nothing runs once the sequence has ended.
void after(double ms, std::function<void()> fn);
void every(double ms, std::function<void(int count)> fn, int iterations = 0);
engine::TweenHandle tween(const engine::DisplayObjectRef& obj, engine::TweenParams p);
// fn wrapped so that it does nothing once the sequence has ended.
std::function<void()> guard(std::function<void()> fn);
// The series of the won activity (the tutorial hand's skin).
std::string hintLicence();

// The hint of multiTap, sushiBar and multiChest: a medium hand pointing
// `direction` waits at (waitX, waitY) (screen units) from the start; at
// startMs its leave-on-touch (towards `edge`) is armed and it follows the
// route given then. The first touch no control takes ends the hint: before
// startMs the hand never starts and goes; later it leaves towards `edge`.
struct HintStep {
    enum Kind { Go, Press, PressForever } kind = Go;
    double x = 0, y = 0;  // Go: screen position
};
void chestHint(const std::string& direction, double waitX, double waitY, const std::string& edge,
               double startMs, std::function<std::vector<HintStep>()> route);

// The chest games, each given the chest just built (scale 0.1, closing, home).
void multiTap(Chest& chest);
void sushiBar(Chest& chest);
void multiChest(Chest& chest);
void useTheKey(Chest& chest);

// Removes the layers, then ends as the back button does.
void closeScreen();
// Tweens the chest to that scale over ms, twice in a row.
void rescaleChest(double xScale, double yScale, double ms);

// Tests: the next launch plays this game ("" for the random pick).
void setNextGame(const std::string& name);

}  // namespace app::stickerWinScreen
