// Jigsaw piece sets: the grid of each set ("Assets.puzzle.<set>.setData") and
// the folder of its masks ("Assets/puzzle/<set>/piece<i>.png").
#pragma once

#include <string>
#include <string_view>

namespace app {

struct PuzzleSetData {
    int cols = 0;
    int lines = 0;
};

inline constexpr std::string_view kDefaultPuzzleSet = "set3";

// The set a content entry asks for, when it is one of the app's sets; any other
// name (it comes from content and names a module) gives the default set.
std::string puzzleSetName(std::string_view requested);

// The grid record of a known set, loaded once and kept for the run. Throws
// SheetError when the set has no record or its grid is out of range.
const PuzzleSetData& loadSetData(std::string_view setName);

// Forgets the records loaded so far: the next load reads the file again.
void forgetPuzzleSets();

// "Assets/puzzle/<set>/" for a known set.
std::string puzzleSetFolder(std::string_view setName);

}  // namespace app
