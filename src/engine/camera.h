// The camera and the photo library. There is no camera here: the camera is a synthetic
// source, a generated moving test picture. The photo library is the folder "Photos" in
// the documents folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/files.h"

namespace engine {

namespace camera {

constexpr int kWidth = 320, kHeight = 240;

bool available();  // true: the synthetic source is always there
// The source's picture at a time: colour bars and a white square that crosses the
// picture once every two seconds (premultiplied ARGB32, kWidth x kHeight).
std::vector<std::uint32_t> testPicture(double timeMs);
// A shape filled with the live camera picture, refreshed each frame (drawn
// unsmoothed: it is redrawn every frame).
void attachFill(const std::shared_ptr<Shape>& shape);
void detachFill(const Shape* shape);
// Takes a picture now and saves it (PNG, or JPEG by extension). False on failure.
bool capture(const std::string& file, BaseDir base = BaseDir::Temporary);

}  // namespace camera

namespace photos {

constexpr const char* kFolder = "Photos";  // in the documents folder

// Names in the library, oldest first ("photo_000001.png", ...).
std::vector<std::string> list();
// The absolute path of a photo, or nothing for a name that is not in the library.
std::optional<std::string> path(const std::string& name);
std::optional<std::string> newest();
// Adds a picture file (copied) or the camera's picture; gives the new name.
std::optional<std::string> saveFile(const std::string& file, BaseDir base);
std::optional<std::string> saveCameraPicture();
// Saves a content rectangle of the screen (rendered now) into the library.
std::optional<std::string> saveScreenRegion(const Bounds& area);

// Asks the user for a photo: the chosen one (choose), else the newest; nothing when the
// library is empty. When destination is given, the photo is copied there first and the
// callback gets that path.
struct Destination {
    std::string filename;
    BaseDir baseDir = BaseDir::Temporary;
};
void selectPhoto(std::function<void(std::optional<std::string> path)> cb,
                 std::optional<Destination> destination = std::nullopt);
// The user's choice for the next selectPhoto (tests, a picker view); empty: newest.
void choose(const std::string& name);

}  // namespace photos
}  // namespace engine
