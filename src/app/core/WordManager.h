// The word service `WordManager`: the word list of a word series, favourite
// words first, padded to a number of cards, and the favourites file.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/value.h"

namespace app {

using engine::Value;

class WordManager {
  public:
    static WordManager& instance();
    // The favourites file is read on first use. The word records; `fill` pads
    // with copies of the first record.
    Value getWords(std::optional<int> fill = std::nullopt, const std::string& licence = "");
    Value getNameFromId(long position) const;
    bool isFaved(const std::string& name);
    // A record without a name (a padded card past the list's end) is ignored.
    void toggleFave(const Value& word);
    bool saveTable();
    void loadTable();
    Value data() const { return data_; }
    // Forgets everything; the file is read again on next use.
    void resetForTests();

  private:
    void ensureLoaded();
    bool loaded_ = false;
    WordManager();
    Value data_;
    std::map<long, std::string> names_;
    std::map<std::string, long> positions_;
};

WordManager& wordManager();

}  // namespace app
