// Photo picking for the workshop (`workshopTools`): a photo from the camera or
// the photo library, saved as an image file in the temporary folder and handed
// back to the screen with the photo as a display object.
#pragma once

#include <functional>
#include <string>

#include "engine/display.h"
#include "engine/value.h"

namespace app::workshopTools {

// Starts a pick and returns at once. params: source (the control whose screen
// rectangle anchors the picker; default {}), target (file name in the
// temporary folder; "fallback.png"), type ("camera" | "library"), callback
// (called with {path, object, directory} once the photo is saved). Without a
// callback nothing starts; a cancelled pick or a failed save calls nothing.
void selectImage(const engine::Value& params);

// The parameters of the latest pick (nil before the first).
engine::Value lastParams();

// Where photos come from: the platform's camera and photo library by default.
// pick answers once with the photo as a display object, or null when the
// parent cancelled.
struct PhotoRequest {
    bool camera = false;    // false: the photo library
    engine::Bounds anchor;  // the source control's screen rectangle (arrow pointing right)
    engine::BaseDir destination = engine::BaseDir::Temporary;
};
struct PhotoSource {
    std::function<bool()> hasCamera;
    std::function<void(const PhotoRequest&, std::function<void(engine::DisplayObjectRef)>)> pick;
};
void setPhotoSource(PhotoSource source);

// The workshop screens' backdrop, a table under a shelf of books (`plain`: the
// wall bare, for a form), covering the screen behind everything of the parent;
// null (and a log line) without it.
engine::DisplayObjectRef backdrop(engine::Group* parent,
                                  bool plain = false);  // an empty source restores the default
PhotoSource defaultPhotoSource();

}  // namespace app::workshopTools
