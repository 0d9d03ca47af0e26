// The camera and the photo library.
//
// The camera is a capture device read with FFmpeg's libavdevice: the desktop's webcam
// (video4linux2, the first /dev/videoN) when the desktop's devices are used
// (desktop::enabled()), or a source a test sets (FFmpeg's lavfi virtual input). A worker
// thread decodes, scales each picture with libswscale to the size the camera layer
// is shown at, and hands the newest one over; the main thread takes it in once a
// frame. Headless runs and tests without a source have no camera.
//
// The photo library is the folder "Photos" in the documents folder; picking a photo
// goes through the desktop's file chooser where one is installed.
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

// The capture size when no layer gives one (a snapshot without a preview).
constexpr int kWidth = 640, kHeight = 480;

struct Source {
    std::string format;  // an FFmpeg input format: "video4linux2", "lavfi"
    std::string device;  // "/dev/video0", "testsrc=size=320x240:rate=30"
};
// The source used from now on (nothing: no camera). Without a call, the desktop's
// first webcam when desktop::enabled(), else none.
void setSource(std::optional<Source> source);
std::optional<Source> source();

enum class State { None, Starting, Live, Failed };
State state();
const char* stateName(State s);  // "none", "starting", "live", "failed"

// Whether there is a camera to use: a source, which has not failed to open or read.
bool available();

// A shape filled with the live camera picture once the first one is in (until then it
// draws nothing), redrawn with each new picture. The capture runs while a shape is
// attached, at the first shape's size on screen.
void attachFill(const std::shared_ptr<Shape>& shape);
void detachFill(const Shape* shape);
// Pictures taken in so far by the main thread since the capture started.
std::uint64_t frameSerial();

// Saves the newest picture (PNG, or JPEG by extension). False when there is none yet.
bool capture(const std::string& file, BaseDir base = BaseDir::Temporary);
// Takes a picture without a preview: starts the capture when none runs, saves the
// first picture that comes and stops again; done(false) when there is no camera or
// nothing came within timeoutMs. done runs from a later frame.
void snapshot(const std::string& file, BaseDir base, std::function<void(bool saved)> done,
              double timeoutMs = 5000);

// Stops the capture and forgets the source (tests).
void reset();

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

// Whether a picture file may be used: at most kMaxFileBytes, a PNG or JPEG header
// that reads, within the texture loader's limits. Empty when it may, else why not.
constexpr std::uint64_t kMaxFileBytes = 64ull << 20;
std::string pictureProblem(const std::string& absolutePath);

// Asks the user for a photo. With the desktop's devices in use and a file chooser
// installed, the chooser opens in the user's Pictures folder (the library's folder
// when there is none) and the callback runs once it closes; otherwise the photo is
// the one chosen (choose), else the newest of the library. Nothing when the user
// cancelled, the library is empty or the file is not a usable picture. When
// destination is given, the photo is copied there first and the callback gets that path.
struct Destination {
    std::string filename;
    BaseDir baseDir = BaseDir::Temporary;
};
void selectPhoto(std::function<void(std::optional<std::string> path)> cb,
                 std::optional<Destination> destination = std::nullopt);
// The user's choice for the next selectPhoto without a chooser (tests, a picker view);
// empty: newest.
void choose(const std::string& name);

}  // namespace photos
}  // namespace engine
