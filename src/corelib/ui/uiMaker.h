// The object builder: turns an object description (a record of the
// configuration or of a screen) into a display object, sized, fitted, aligned,
// made touchable and registered per scene under its id and full id.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "corelib/ui/objectData.h"
#include "engine/display.h"
#include "engine/value.h"

namespace corelib {

// A sheet descriptor as the builder needs it: the image sheet made from the
// descriptor's frames, and the row of a frame name.
struct BuilderSheet {
    std::shared_ptr<engine::ImageSheet> sheet;
    std::function<std::optional<int>(const std::string& framename)> frameIndex;
};
// Loads the descriptor module (e.g. "Assets.game.sprite_wagons") for the sheet
// image `path` of the resources; nullopt (with a log line) when either is missing.
using SheetLoader =
    std::function<std::optional<BuilderSheet>(const std::string& module, const std::string& path)>;

class UiMaker {
  public:
    // Builds the object of `data`; null when the builder yields nothing (a
    // missing picture). screenCenter: record {x, y} (default halfW, halfH);
    // localData: `contentpath`, `licence`, `lang` for the placeholders;
    // sceneName: registry ("" = the description's `sceneName`, else the current
    // scene, else no registration). Throws std::runtime_error for a type that
    // has no builder or an animation without `fps` and `time`.
    DisplayObjectRef makeObject(const Value& data, const Value& screenCenter = Value(),
                                const Value& localData = Value(),
                                const std::string& sceneName = "");
    // Whether makeObject has a builder for the type ("image", "group", ...).
    static bool hasBuilder(const std::string& type);

    // Places obj beside target (an object, or the id of a registered one; nil:
    // the object's `alignTarget`). mode: "under", "over", "right", "left", "on"
    // or 1..5; anything else is "on". Gives obj.
    DisplayObjectRef alignObjects(const DisplayObjectRef& obj, const Value& target,
                                  const Value& mode, double margin = 0,
                                  const std::string& sceneName = "");
    DisplayObjectRef alignObjects(const DisplayObjectRef& obj, const DisplayObjectRef& target,
                                  const Value& mode, double margin = 0);

    void setCurrentScene(const std::string& name) { currentScene_ = name; }
    void clearCurrentScene() { currentScene_.reset(); }
    const std::optional<std::string>& currentScene() const { return currentScene_; }
    // Forgets every object registered for the scene (default "none").
    void sceneDone(const std::string& sceneName = "none");

    // Registry lookups: the scene's registry first, then every other.
    DisplayObjectRef findElement(const std::string& key,
                                 const std::string& sceneName = "none") const;
    using Registry = std::map<std::string, std::map<std::string, DisplayObjectRef>>;
    const Registry& sceneElements() const { return sceneElements_; }

    // The description's text values with the placeholders filled (a deep copy).
    Value fillPlaceholders(const Value& data, const Value& localData) const;
    // One fit mode on obj in a box of W x H ("fill", "fit", "fitwidth",
    // "fitheight", "fillwidth", "fillheight"); false (and "not fit") otherwise.
    static bool applyFit(DisplayObject& obj, const std::string& mode, double W, double H);

    // Where sheet descriptors come from (the process-wide builder starts with
    // descriptorSheet).
    void setSheetLoader(SheetLoader loader) { sheetLoader_ = std::move(loader); }
    std::optional<BuilderSheet> loadSheet(const std::string& module, const std::string& path);

    // Forgets the registry and the current scene (tests).
    void reset();

  private:
    DisplayObjectRef build(const std::string& type, Value& d);
    DisplayObjectRef buildGroup(Value& d);
    void modify(DisplayObject& obj, const Value& d);
    void fit(DisplayObject& obj, const Value& d);
    void align(const DisplayObjectRef& obj, const Value& d, double cx, double cy);
    void action(const DisplayObjectRef& obj, const Value& d);
    void addUpdate(const DisplayObjectRef& obj, const Value& d);

    Registry sceneElements_;
    std::optional<std::string> currentScene_;
    SheetLoader sheetLoader_;
};

// The sheet of a descriptor module read by the sheet descriptor reader, with
// its pixels from `path` of the resources (the module's own texture when empty).
std::optional<BuilderSheet> descriptorSheet(const std::string& module, const std::string& path);

// The process-wide builder (`uiMaker`).
UiMaker& uiMaker();

}  // namespace corelib
