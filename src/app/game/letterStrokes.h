// The letter dot-stroke file (`letters2.json`), read and written here only:
// for each letter (a UTF-8 key, lower case), its lines in writing order, each
// line its points in drawing order, each point [x, y] in the letter pictures'
// 512 grid (x right, y down; (256, 256) is the picture's centre).
//
//   auto s = letterStrokes::readResources();          // the shipped copy
//   const auto* lines = s.find("a");                  // null: no strokes
//   s.set("a", {{{100, 120}, {100, 400}}});
//   letterStrokes::writeDocuments(s);                 // the editor's copy
//
// Every letter read is written back, in the file's order, with its empty lines:
// the editor stores the new line it opens even when no point was put on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/files.h"
#include "engine/geometry.h"

namespace app::letterStrokes {

inline constexpr const char* kResourcePath = "Assets/letters/letters2.json";
inline constexpr const char* kDocumentsPath = "letters2.json";
inline constexpr double kGrid = 512;  // the letter pictures' side

using Line = std::vector<engine::Point>;
using Lines = std::vector<Line>;

class Strokes {
  public:
    // The letter's lines; null when the file has no such letter.
    const Lines* find(std::string_view letter) const;
    // Replaces the letter's lines (a new letter goes last).
    void set(const std::string& letter, Lines lines);
    const std::vector<std::pair<std::string, Lines>>& letters() const { return letters_; }
    bool empty() const { return letters_.empty(); }

  private:
    std::vector<std::pair<std::string, Lines>> letters_;
};

// Text that does not decode as a record of letters gives an empty map (and a
// log line); a letter whose value is not a list of lines, and a point that is
// not two numbers from -kGrid to 2 kGrid, are left out with a log line.
Strokes parse(std::string_view text);
// Indented JSON of the whole map.
std::string toText(const Strokes& strokes);

// Nothing when the file is missing or cannot be read.
std::optional<Strokes> read(const std::string& path, engine::BaseDir base);
Strokes readResources();
// The documents copy when it exists, else the shipped one (empty when neither reads).
Strokes readForEditing();
// Replaces the file; false (and a log line) when it cannot be written.
bool write(const Strokes& strokes, const std::string& path, engine::BaseDir base);
bool writeDocuments(const Strokes& strokes);

}  // namespace app::letterStrokes
