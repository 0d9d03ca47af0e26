// The text table: key -> (language -> text), the interface language and the
// language of each context ("interface", "games", "books", "videos").
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace app {

class Translations {
  public:
    static Translations& instance();

    // Empties the contexts and loads the built-in texts (Languages/builtin.json
    // of the resources). Runs on first use; tests call it again after changing files.
    void create();

    // Lower-cased (A-Z), one leading "#" dropped; an absent key is "none".
    static std::string formatKey(std::string_view key);

    std::string getText(const std::string& key);  // interface language
    std::string getText(const std::string& language, const std::string& key);
    std::string getUpperText(const std::string& key) { return upper(getText(key)); }
    std::string getUpperText(const std::string& language, const std::string& key) {
        return upper(getText(language, key));
    }
    std::string getConText(const std::string& key) { return getConText("interface", key); }
    std::string getConText(const std::string& context, const std::string& key);
    // A key used as a name of the table (logs the call first).
    std::string byName(const std::string& key);
    // The table called with a key: no analytics report; nothing when no text.
    std::optional<std::string> call(const std::string& key);

    void setText(const std::string& key, const std::string& language, const std::string& text);
    void setTexts(const std::string& language, const engine::Value& textTable);

    void setPrimaryLanguage(const std::string& lang) { language_ = lang; }
    void setSecondaryLanguage(const std::string& lang);
    void setContextLanguage(const std::string& lang) { setContextLanguage("interface", lang); }
    void setContextLanguage(const std::string& context, const std::string& lang);
    std::string getLanguage(const std::string& def = "") const { return language_.value_or(def); }
    std::string getSecondaryLanguage(const std::string& def = "") const;
    std::string getContextLanguage(const std::string& context, const std::string& def = "") const;
    const std::map<std::string, std::string>& getContextLanguage() const { return context_; }
    std::string getItemAudioPath(const std::string& name) const;
    // languageTable: a code, a list of codes, or nil (the "books" context's language).
    std::string getLocText(const engine::Value& tab, const engine::Value& languageTable = {},
                           const std::optional<std::string>& defaultString = std::nullopt) const;
    static std::string upper(std::string_view str);

    bool has(const std::string& key) const;
    const engine::Value& data() const { return data_; }

    // Reports a missing text ("loc_error", message, "error"). By default it goes
    // to logError of the analytics manager once that exists.
    using Reporter =
        std::function<void(const std::string&, const std::string&, const std::string&)>;
    void setReporter(Reporter r) { reporter_ = std::move(r); }

  private:
    Translations();
    void report(const std::string& message);
    std::string lookup(const std::string& language, const std::string& key);

    engine::Value data_;
    std::optional<std::string> language_;
    std::map<std::string, std::string> context_;
    Reporter reporter_;
};

Translations& translations();

// The text of a key in the interface language, and the same in capitals.
std::string _t(std::string_view id);
std::string _T(std::string_view id);

}  // namespace app
