// A friend of the player in a social challenge game ("scripts.core.Friend"), and
// its drawing as one row of a table view: a plain friends-list row, or a ranked
// ladder row with gold, silver and bronze places. A row shows the avatar (fetched
// from the friend's picture address into the temporary folder), a level star with
// the experience, the name, the score with its thousands set apart and, when the
// friend has a challenge count, a challenge button. No screen of the app draws
// these rows: the list, the friend records, the level font, the challenge switch
// and handler (settings() below) and the ladder frames of SHEET01 come from
// whoever hosts them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/value.h"
#include "engine/widgets.h"

namespace app {

class Friend : public std::enable_shared_from_this<Friend> {
  public:
    std::string user_id;  // key in the row index
    std::string id;       // names the avatar file, "<id>.png" in the temporary folder
    std::string name;
    double xp = 0;
    double score = 0;
    std::string avatarUrl;               // empty: a placeholder picture
    std::optional<double> defyCount;     // absent: no challenge button (0 still shows one)
    std::string defyStatus;              // "", "pending", "received" or "solved"
    std::weak_ptr<engine::Group> group;  // the row's content once drawn
    bool refreshEnabled = false;

    // A friend from a record (user_id, id, name, xp, score, avatarUrl, defyCount,
    // defyStatus); without one, a test friend with random ids and score.
    static std::shared_ptr<Friend> create(const engine::Value& o = engine::Value());

    // Draws this friend into the row of a row-render event (its index is the
    // rank from 1) and gives the row's new group; showLadder: a ladder row.
    std::shared_ptr<engine::Group> displayInRow(const engine::widget::RowEvent& event,
                                                bool showLadder);
    // Highest score first, in place; gives the list.
    static std::vector<std::shared_ptr<Friend>>& sortByScore(
        std::vector<std::shared_ptr<Friend>>& friends);
};

namespace friends {

// What the host of the rows supplies: the level font (the star's number and the
// button's label; empty: the default font), whether challenges are on, and the
// handler of a released challenge button (given the friend).
struct Settings {
    std::string customFont;
    bool FEATURE_CHALLENGE = false;
    std::function<void(const std::shared_ptr<Friend>&)> defyFriend;
};
Settings& settings();

// The module state that later downloads read: the rows drawn, by user_id (never
// emptied), the x offset and the mode of the row drawn last.
std::map<std::string, std::shared_ptr<Friend>>& rowIndex();
extern double offsetX;
extern bool isLadder;
inline constexpr double offsetY = 10;

void resetForTests();

}  // namespace friends

// The number as text with a blank between groups of three digits: 1234567 gives
// "1 234 567", -1234 "-1 234"; a decimal part stays after the grouped digits.
std::string formatScore(double n);

}  // namespace app
