// The end of an activity, shared by the mini-game frame and the drawing
// canvases: the "activityend" report of a win, the well-done voice and the win
// celebration, the hand-over to the sticker reward, and the scene that follows
// (the end screen, or the all-games screen in the games context).
//
// A canvas that is won calls winRoad with its record, an empty item list and
// the layer to celebrate in; it needs no mainGame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/value.h"

namespace app::activityEnd {

using engine::Value;

// The `items` of "activityend": one text per item of the record's `items` that
// has an `id`, in order: "<pack full id>.<id>". The pack is the record's
// `content` when it names one pack; when `content` is a list or a reference
// ("items.S.*", "items.S.all") each item names its own pack (its `fullid`, or
// `group`/`category`), never a wildcard; "none" stands in when nothing names one.
Value reportItems(const Value& contentData);

// The end scene: `endgame` of the configuration's `scenes`, else "scenes.endGame".
std::string endSceneName();
// {activity "games", license (the record's `licence`, else `monoLicence`), data, endtype}.
Value endSceneParams(const Value& contentData, const std::string& endtype);
// Opens the end scene with those params and `gameScene`, the scene that
// played (the current one), without transition.
void openEndScene(const Value& contentData, const std::string& endtype);
// After a win: "scenes.licences.games" with {data} in the games context, else
// the end scene with "win".
void openAfterWin(const Value& contentData);

// The screen that a record played from another screen than its tile leads
// back to: its `endScreen` when that names a registered scene, else "".
std::string returnScene(const Value& contentData);
// Opens that screen with {data = the record}, without transition; false (and
// nothing done) when the record names none.
bool openReturnScene(const Value& contentData);

struct WinOptions {
    Value contentData;                      // reported, and handed to the next scene
    Value items;                            // nil: reportItems(contentData); canvases: empty list
    std::shared_ptr<engine::Group> parent;  // receives the celebration
    // Runs once the report is answered (or at once offline), just before the
    // well-done voice and the celebration: a canvas takes away its buttons here.
    std::function<void()> beforeCelebration;
    // Runs once the celebration (and the sticker reward) is over, just before
    // the next scene opens: the frame removes its HUD here.
    std::function<void()> beforeLeaving;
};

// Online: sends "activityend" {items, activity = the record's fullid, endtype
// "win"}; its reply or its failure (silent, like a success) leads on with the
// payload's `item_won`. Offline it leads on at once. Then the well-done voice
// and the celebration in `parent`; at its end beforeLeaving and the next scene.
// Nothing happens once `parent` has left the stage (its scene is gone).
void winRoad(WinOptions options);

}  // namespace app::activityEnd
