// One walk: the app of one configuration branch, from its home (or from roads
// handed over), breadth first over every screen it reaches.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "walker/walker.h"

namespace walker {

enum class Kind { DeadEnd, Trap, FalseSuccess, Overlap, Outside, NotOpened, NoPlayer, NoEnd };
const char* kindName(Kind k);

struct Finding {
    Kind kind;
    std::string key;     // stable: what the known list holds
    std::string detail;  // what happened (a log line), printed under it
};

// What a walk found; several walks (branches, shares of one) merge into one.
struct Report {
    struct Screen {
        int taps = 0;
        std::set<std::string> findings;
    };
    std::map<std::string, Screen> screens;  // by screen key
    std::vector<Finding> findings;
    std::set<std::string> opened, expected;  // catalogue entries
    // Screens passed through on the way (the splash at a start, a loading screen
    // while a pack comes in), never walked themselves.
    std::set<std::string> passed;
    int taps = 0;
    std::vector<std::string> notes;  // roads lost, games played
    // Screens reached (key and road) and games opened (entry and road), for the
    // walks that take them on.
    std::vector<std::pair<std::string, Road>> handed, plays;
    // The ways learned: from a screen, a control, to a screen.
    std::vector<std::array<std::string, 3>> ways;

    void add(Finding f);
    void merge(const Report& other);
    std::string serialise() const;
    static Report parse(const std::string& text);
};

std::string serialiseRoad(const Road& road);
Road parseRoad(const std::string& text);

// The walk of one configuration branch in one process: a screen or a game at a
// time, as handed out; the app lives on between them (restarted when a road must
// be taken again from the start).
class Walk;
class Walker {
  public:
    explicit Walker(std::vector<std::string> branches);  // besides "autoskip"
    ~Walker();
    // Taps every control of the screen at the end of the road (the home: no road).
    // The report hands over the screens and games it led to.
    Report visit(const std::string& key, const Road& road);
    // Only starts the app to its home: the screens passed through on the way.
    Report start();
    // Lets the player play the game at the end of the road, and hands over its end screen.
    Report play(const std::string& id, const Road& road);
    // Ways other walks learned, for coming back without a new start.
    void learn(const std::string& from, const std::string& control, const std::string& to);
    void forget();  // every way learned

  private:
    std::unique_ptr<Walk> walk_;
};

// Starts the app of each branch once to its home and keeps the pictures it
// showed: the processes forked after it find them decoded. The same for every
// process, so no walk depends on which one takes it.
void warmUp(const std::vector<std::string>& branches);

// Pictures of the resources decoded a second time are kept, up to capBytes, in
// memory every process forked after this call shares: a job reads them back in
// place of decoding them again (pictures.cpp).
void shareDecodedPictures(size_t capBytes);
// The bytes of pixels kept so far.
size_t sharedPicturesBytes();

// The walk of the parents' area by an admin account of the web service (the
// admin menu shows to admin users only): the online branch against the local
// web service on this port, the admin's e-mail and password typed in its forms.
inline constexpr const char* kAdminBranch = "admin";
inline int gServicePort = 0;
inline Login gAdminLogin;

// The window's size in pixels every walk starts the app at (--size WxH).
inline int gWidth = 1200, gHeight = 800;
testsupport::AppOptions sampleProduct(std::vector<std::string> branches = {});
// The end of a game's road: the end screen, or the all-games screen.
bool onEndRoad(const std::string& scene);
bool isGameScene(const std::string& scene);

}  // namespace walker
