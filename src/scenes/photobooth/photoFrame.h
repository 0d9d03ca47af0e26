// Pieces shared by the photo album and the photo reader: the framed photo (the
// photo cut to the album window under "mask_album.png") and the album title.
#pragma once

#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/value.h"

namespace scenes::photobooth {

// The photo window inside the frame: 680 x 448 with its top-left corner at
// (19, 16) of the frame.
inline constexpr double kWindowW = 680, kWindowH = 448;
inline constexpr double kWindowX = 19, kWindowY = 16;

// "<contentPath>/interface/<type>/all/"; a type that cannot be a folder name
// gives the photo booth's own folder.
std::string interfaceFolder(const std::string& type = "photobooth");
// The params' `type`, "photobooth" when absent or unsafe.
std::string interfaceType(const engine::Value& params);

// Photo n framed and cut to the window, the group's origin at the frame's
// centre; null when "album/photobooth/photo<n>.jpg" is missing.
std::shared_ptr<engine::Group> framedPhoto(long n, const std::string& folder);
// The scale a photo of w x h gets in the window: the larger of 680 / w (when
// wider than the window, else 1) and 448 / h (when higher, else 1).
double photoScale(double w, double h);

// The title of the interface language scaled to 0.7, centred, its top 10 below
// the screen's top; null when the picture is missing.
engine::DisplayObjectRef albumTitle(engine::Group* parent, const std::string& folder);

}  // namespace scenes::photobooth
