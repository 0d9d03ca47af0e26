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
    // The word records; `fill` pads with copies of the first record.
    Value getWords(std::optional<int> fill = std::nullopt, const std::string& licence = "");
    Value getNameFromId(long position) const;
    bool isFaved(const std::string& name) const;
    void toggleFave(const Value& word);
    bool saveTable();
    void loadTable();
    Value data() const { return data_; }
    void resetForTests();

  private:
    WordManager();
    Value data_;
    std::map<long, std::string> names_;
    std::map<std::string, long> positions_;
};

WordManager& wordManager();

}  // namespace app
