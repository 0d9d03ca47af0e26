// The road walker's pieces: what it reads on a screen, the moves it replays, the
// tables of what counts as a failure, and what it reports.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"
#include "support/appHarness.h"

namespace walker {

// Something on screen a tap can press: it has a touch or tap listener, it is shown,
// and at some point of its bounds a tap reaches it first.
struct Control {
    engine::DisplayObjectRef obj;
    std::string id;     // its label, with its rank among controls of the same label ("<plot>~3")
    std::string label;  // what the report calls it: its name, text or picture
    engine::Bounds bounds;        // content units
    engine::Point at;             // a point where a tap reaches it
    int points = 0, covered = 0;  // sample points on it, and those another drawn object covers
    std::string coverer;          // the object drawn over it most
    bool field = false;           // a text field: tapped, then typed into
    bool back = false;            // looks like a way back (the kit's arrow, a home or close button)
    bool pager = false;           // looks like it turns pages (an arrow, a tab)
};

// One move of a road: a tap on a control, found again by its id, its label or its
// point; or the answer to a parental gate, or a game played by its player.
struct Step {
    std::string from;  // the screen it is made on
    std::string id, label;
    double x = 0, y = 0;
    bool solve = false;     // answer the gate on screen
    bool play = false;      // let the game's player play it to its end
    double dx = 0, dy = 0;  // a drag by this much from the control (a side bar pulled out)
    // What turns pages on that screen (arrows): tapped until the control shows.
    std::vector<std::string> pagers;
};
using Road = std::vector<Step>;

// The screen as the walker tells screens apart: the scene, the params that change
// what it shows (a licence, a tab) and the popup on top, if any.
std::string screenKey();
// The popup on top that screenKey() names (nullptr when none): another popup
// of the same name is another object.
const void* topPopup();
// The key without the activity it was opened on: the same screen with another tab
// shown (a tab button changes what it shows, not how it was opened).
std::string loose(const std::string& key);
inline bool sameScreen(const std::string& a, const std::string& b) { return loose(a) == loose(b); }
// Changes whenever what can be pressed changes or moves: the screen has settled
// once it stays the same.
std::string screenSignature();
// Holds the pictures on screen for the rest of the walk (a restart finds them decoded).
void keepPictures();
// Every control on screen, in tree order (text fields first), sampled on a grid of
// grid x grid points; with `covers`, also what lies over each (the layout checks).
std::vector<Control> controls(int grid = 3, bool covers = false);
// The control of that id, when a tap can reach it now.
std::optional<Control> control(const std::string& id);
// The label of what a tap at the point would press ("" when nothing).
std::string labelAt(double x, double y);
// Every listening object shown (under a popup, the popup's own), by its label (one
// that several share within its nearest named holder, so that it follows the
// holder), and whether three quarters of it lie on the screen (a walk of the
// screen tells the ones never brought onto it).
std::vector<std::pair<std::string, bool>> placement();
// A drag across a list that scrolls: from a point on its visible part, by (dx, dy).
struct Scroll {
    double x = 0, y = 0, dx = 0, dy = 0;
};
// The drags a person would make to bring these controls (ids of placement())
// into view: for each list that holds one of them off the screen, a drag each
// way along the side it lies off.
std::vector<Scroll> scrollsFor(const std::set<std::string>& ids);
// The text of a scroll pager: "drag DX DY X Y".
std::string scrollKey(const Scroll& s);
std::optional<Scroll> parseScroll(const std::string& key);

// The texts shown on screen, visible ones only.
std::vector<std::string> shownTexts();
bool textShown(const std::string& text);

// Tables (rules.cpp).
struct LogPattern {
    const char* fragment;  // in a log line
    const char* reason;    // what the finding says
};
const std::vector<LogPattern>& failurePatterns();
// Screens that end by themselves: a tap is not needed to leave them.
bool endsByItself(const std::string& scene);
// Why a registered scene has no road a person takes on the sample product (a
// base or a tool of the app); nullptr for a screen the walk must reach.
const char* unreachedReason(const std::string& scene);
// Game scenes that have no end to play to (free play): opened, not played.
bool hasNoEnd(const std::string& scene);
// Games that show their end on their own screen and leave from it to where the
// child came from, in place of the end screen.
bool endsOnItsPanel(const std::string& scene);
// The controls of a parental gate that the answer replaces (digits, keys).
bool isGateKey(const std::string& scene, const Control& c);
bool isGate(const std::string& scene);
// Answers the gate on screen as a parent reads it; false when it cannot.
bool solveGate(testsupport::AppHarness& app);
// What a screen may claim, and what must then hold.
struct Claim {
    const char* what;
    std::function<bool()> shown;  // the screen says so
    // Given the data folder and what picturesWritten gave before the tap.
    std::function<bool(const std::string& dataDir, const std::string& before)> holds;
};
const std::vector<Claim>& claims();
// The picture files of the documents folder, with their sizes and times.
std::string picturesWritten(const std::string& dataDir);
// The account typed into the login forms (none: made-up words).
struct Login {
    std::string email, password;
};
inline Login gLogin;
// What to type into a field.
std::string textFor(const engine::DisplayObject& field);

}  // namespace walker
