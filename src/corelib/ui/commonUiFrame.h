// commonUI's frame pieces: the fit rules, the configured logo, and the
// `delight` filter and load mask of the effects.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/value.h"

namespace corelib::commonUI {

// Fit rules: both scales set to one ratio of the screen to the object's own size.
engine::DisplayObjectRef bestFit(const engine::DisplayObjectRef& obj);    // covers the screen
engine::DisplayObjectRef fitWidth(const engine::DisplayObjectRef& obj);   // screen width
engine::DisplayObjectRef fillWidth(const engine::DisplayObjectRef& obj);  // up to it when narrower
// Covers width x height (default the screen), centre anchor; moved to the
// screen centre only when the box is the screen. Throws for a null object.
engine::DisplayObjectRef bestFill(const engine::DisplayObjectRef& img, double width = -1,
                                  double height = -1);
inline void bestFitBG(const engine::DisplayObjectRef&, double, double) {}

// Placing in the centred frame of the layered background (origin at the
// screen centre, centre anchor): centre, bottom edge on the screen's bottom,
// top edge on the screen's top. Throw for a null object.
engine::DisplayObjectRef alignCenter(const engine::DisplayObjectRef& obj);
engine::DisplayObjectRef alignBottomCenter(const engine::DisplayObjectRef& obj);
engine::DisplayObjectRef alignTopCenter(const engine::DisplayObjectRef& obj);

// Layers of `defaultBackground`, at their natural size (null, with a log
// line, when the picture or frame is missing).
engine::DisplayObjectRef makeSheetObject(const engine::Value& layer);
engine::DisplayObjectRef makeGradientObject(const engine::Value& layer);
engine::DisplayObjectRef makeImageObject(const engine::Value& layer);
// The layers of `defaultBackground` in order, fitted and aligned, in a group
// centred on the screen by its content's bounds.
std::shared_ptr<engine::Group> BottomFill();
// A screen-sized sky gradient with the parents' footer, anchored at the
// middle of the bottom edge.
std::shared_ptr<engine::Group> SimpleBottomFill();
// "common/bg_langue.jpg" (simple) or "common/home.jpg", covering the screen.
std::shared_ptr<engine::Group> BGFill(bool simple = false);
// TopLogo with BottomFill above it.
std::shared_ptr<engine::Group> commonSceneBackground();

// The series background ("bg_<context>.jpg", 1200 x 800, centred) and title
// ("title_<language>.png", 360 x 153.6, centre 90 below the top) of the
// series' interface folder, from dir (default the content folder, then the
// resources), in no group yet. Each alone gives null (and a line) when in
// neither folder; licenceScene throws std::runtime_error then.
engine::DisplayObjectRef seriesBackground(const std::string& license, const std::string& context,
                                          std::optional<engine::BaseDir> dir = std::nullopt);
engine::DisplayObjectRef seriesTitle(const std::string& license,
                                     std::optional<engine::BaseDir> dir = std::nullopt);
std::pair<engine::DisplayObjectRef, engine::DisplayObjectRef> licenceScene(
    const std::string& license, const std::string& context = "games",
    std::optional<engine::BaseDir> dir = std::nullopt);
// The app logo ("common/<name>.png" with `appLogo`, else the home sheet's
// title frame), centred horizontally, its top 5 below the screen's top.
engine::DisplayObjectRef TopLogo();
// The game background of a content entry (wood, own folder, series, the
// app's, else a plain coloured rectangle), covering the screen; inserted
// into layer when one is given.
engine::DisplayObjectRef loadBG(engine::Group* layer, const engine::Value& contentData);
inline engine::DisplayObjectRef loadBG(const engine::Value& contentData) {
    return loadBG(nullptr, contentData);
}
// data: text, width, font, size, background, rotation. A top-centred banner;
// taglineText gives its text object.
std::shared_ptr<engine::Group> tagline(const engine::Value& data);
std::shared_ptr<engine::Text> taglineText(const engine::Group& banner);
// The configured subtitle (picture or text), inserted into group when given.
engine::DisplayObjectRef subTitle(engine::Group* group = nullptr);

// The logo of the interface language, built from the configuration's "logo".
engine::DisplayObjectRef getConfLogo(engine::Group* group = nullptr);
engine::DisplayObjectRef getLogo(engine::Group* group = nullptr);

}  // namespace corelib::commonUI

namespace corelib {
// Registers the composite filter `delight` (stages desat, lighten) under a
// name ("filter.delight" by default; the sticker album uses "filter.custom.delight").
void registerDelight(const std::string& name = "filter.delight");
// Sets the filter of that name on obj with the stages' intensities (stickers
// use 1 and 0.75), registering it first.
void applyDelight(engine::DisplayObject& obj, double desat = 1, double lighten = 0.75,
                  const std::string& name = "filter.delight");
// The touch-blocking mask built once per run from `base` of "loadMask".
engine::DisplayObjectRef loadMask();
void resetLoadMask();  // tests
}  // namespace corelib
