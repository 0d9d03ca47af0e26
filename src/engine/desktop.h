// The desktop's own programs: the handler that opens addresses (xdg-open: the
// browser, the e-mail program) and the file chooser (zenity or kdialog). Each is
// found on PATH and started without a shell, every argument passed as it is, so
// nothing the app hands over can become a command. Off in headless runs and tests,
// where the recording layers answer; tests of these paths put a fake program in
// place of the real one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::desktop {

// Whether the desktop's programs and devices are used (the app in a window).
void setEnabled(bool on);
bool enabled();

// The absolute path of an executable program: a name is looked up on PATH, a
// name with a '/' is taken as it is. Nothing when there is none.
std::optional<std::string> findProgram(const std::string& name);

// ---- Opening addresses

// The opener and its first arguments (default {"xdg-open"}); the address is its last.
void setOpener(std::vector<std::string> command);
bool hasOpener();
// Hands the address to the opener. True when the opener took it: it exited with
// status 0, or it still runs after waitMs (a handler that stays in the
// foreground). An opener still running is reaped later.
bool openAddress(const std::string& url, int waitMs = 2000);

// ---- Choosing a file

// The chooser programs tried in order (default {"zenity", "kdialog"}); the first
// found on PATH is used. Each is known by its file name ("zenity" or "kdialog").
void setChoosers(std::vector<std::string> programs);
// The chooser that would be used ("" when none is installed).
std::string chooserName();
// Lets the user pick a PNG or JPEG picture, starting in the absolute folder.
// The callback runs from a later frame with the chosen absolute path, or nothing
// when the user cancelled. False (and no callback) when no chooser is installed
// or one is already open.
bool choosePicture(const std::string& title, const std::string& startFolder,
                   std::function<void(std::optional<std::string> path)> done);
bool choosing();

// The user's pictures folder (XDG_PICTURES_DIR of the user-dirs file, else
// ~/Pictures) when it exists.
std::optional<std::string> picturesFolder();

// Programs started and not yet reaped; reaps those that ended.
int running();

}  // namespace engine::desktop
