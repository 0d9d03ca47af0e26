/*
 * Gives the other modules a common set of helpers for platform names, native alerts and timers,
 * text, tables and JSON files. Platform name and code, spinner flag, UI hooks and text source are
 * process-wide function statics, changed through their setters. Each native action asks the
 * installed hook first and falls back to the engine. The table helpers recurse over nested tables;
 * the merging and inheriting ones change an argument in place, while the copying ones build new
 * tables. File helpers report trouble by a log line and nil, not by an exception.
 */
#include "corelib/coreutils.h"

#include <cctype>

#include "corelib/tools/Utilities.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/timer.h"

namespace corelib {

namespace {
std::string& platformNameRef() {
    static std::string name = "Linux";
    return name;
}
// Derived from the name on first use; from then on setPlatformName has to update it together with
// the name. The starting name "Linux" gives "none".
std::string& platformCodeRef() {
    static std::string code = platformCodeOf(platformNameRef());
    return code;
}
bool& spinnerState() {
    static bool on = false;
    return on;
}
}  // namespace

void log(std::string_view text) { engine::log(text); }

void llog(std::string_view message) {
    static const engine::Logger logger("DEFAULT");
    logger(message);
}

// Tables, functions and other non-scalar values give just their type name, so contents do not
// show.
std::string tostring(const Value& v) {
    switch (v.type()) {
        case Value::Type::Nil:
            return "nil";
        case Value::Type::Boolean:
            return v.asBool() ? "true" : "false";
        case Value::Type::Number:
            return v.asString();
        case Value::Type::String:
            return v.strRef();
        default:
            return v.typeName();
    }
}

Value noop(const engine::Args&) { return Value(); }

Value noopFunction() {
    static const Value fn = Value(engine::Function(&noop));
    return fn;
}

const std::string& platformName() { return platformNameRef(); }
const std::string& platformCode() { return platformCodeRef(); }

void setPlatformName(std::string name) {
    // The code is worked out first because the next line moves the name away.
    platformCodeRef() = platformCodeOf(name);
    platformNameRef() = std::move(name);
}

std::string platformCodeOf(std::string_view name) {
    if (name == "Mac OS X") return "osx";
    if (name == "Win") return "win";
    if (name == "iPhone OS") return "ios";
    if (name == "Android") return "android";
    return "none";
}

Value PlatformName() {
    auto t = engine::Table::make();
    for (const char* n : {"Mac OS X", "Win", "iPhone OS", "Android"}) t->set(n, n);
    return Value(t);
}

// Holds entries for these four names; "Linux" has no key here, although platformCodeOf answers
// "none" for it.
Value PlatformCode() {
    auto t = engine::Table::make();
    for (const char* n : {"Mac OS X", "Win", "iPhone OS", "Android"}) t->set(n, platformCodeOf(n));
    return Value(t);
}

// The reference is writable, so a single hook can be set through it, while setUiHooks replaces the
// whole set and clears the hooks its argument leaves empty.
UiHooks& uiHooks() {
    static UiHooks hooks;
    return hooks;
}

void setUiHooks(UiHooks hooks) { uiHooks() = std::move(hooks); }

namespace {
// Kept apart from UiHooks so that replacing the hooks does not lose the text table.
std::function<std::string(const std::string&)>& textSource() {
    static std::function<std::string(const std::string&)> source;
    return source;
}

void showIndicator(bool on) {
    auto& h = uiHooks();
    if (h.showActivityIndicator)
        h.showActivityIndicator(on);
    else
        engine::native::setActivityIndicator(on);
}

void startTimer(int ms, std::function<void()> fn) {
    auto& h = uiHooks();
    if (h.startTimer)
        h.startTimer(ms, std::move(fn));
    else
        engine::performWithDelay(ms, std::move(fn));
}

void showAlert(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons, std::function<void(int)> done) {
    auto& h = uiHooks();
    if (h.showAlert)
        h.showAlert(title, message, buttons, std::move(done));
    else
        engine::native::showAlert(title, message, buttons, std::move(done));
}
}  // namespace

void setTextSource(std::function<std::string(const std::string&)> source) {
    textSource() = std::move(source);
}

bool openStorePage(const std::string& id, const std::string& androidPackage) {
    auto& h = uiHooks();
    if (h.openStorePage) return h.openStorePage(id, androidPackage);
    engine::native::StorePage page;
    page.iOSAppId = id;
    page.androidAppPackageName = androidPackage;
    page.supportedAndroidStores = {"google"};
    return engine::native::showStorePage(page);
}

void spinner(bool on) {
    if (platformCode() == "android") return;
    // A repeated request changes nothing, so asking for a visible spinner again starts no second
    // timer. When the timer fires after the spinner was already hidden, it also ends here.
    if (on == spinnerState()) return;
    spinnerState() = on;
    showIndicator(on);
    // The off-timer is never cancelled: a later showing may be cut short by it.
    if (on) startTimer(4000, [] { spinner(false); });
}

bool spinnerShown() { return spinnerState(); }

namespace {
// The hook wins over the installed text source; with neither, the key itself is shown.
std::string textOf(const std::string& key) {
    if (uiHooks().text) return uiHooks().text(key);
    return textSource() ? textSource()(key) : key;
}
}  // namespace

void debugPopup(const std::string& text) {
    auto& h = uiHooks();
    // Without the check, or when it answers false, nothing is shown.
    if (!h.isDebugUser || !h.isDebugUser()) return;
    showAlert(textOf("Error"), text, {"OK"}, nullptr);
}

void upgradePopup(const std::string& text) {
    showAlert(textOf("upgrade"),
              text.empty() ? textOf("version_out_of_date_you_require_a_new_version") : text,
              {textOf("upgrade"), textOf("later")}, [](int button) {
                  // Buttons count from 1 in the order given above: 1 is "upgrade" and opens the
                  // store, 2 is "later" and does nothing.
                  if (button == 1) Utilities::appStore();
              });
}

// Works on bytes. "é" is C3 A9 in UTF-8, so the pair is replaced by the single byte 'E' and the
// result can be shorter than the input. A pair outside the table, such as the capital "É" (C3 89),
// is copied unchanged.
std::string upper(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    for (size_t i = 0; i < str.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(str[i]);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
            continue;
        }
        // The second byte is read only if it exists; a C3 at the very end is copied as it stands.
        if (c == 0xC3 && i + 1 < str.size()) {
            char folded = 0;
            switch (static_cast<unsigned char>(str[i + 1])) {
                case 0xA9:
                case 0xA8:
                case 0xAA:
                    folded = 'E';
                    break;  // é è ê
                case 0xA2:
                case 0xA0:
                    folded = 'A';
                    break;  // â à
                case 0xB4:
                    folded = 'O';
                    break;  // ô
                case 0xBB:
                case 0xBC:
                case 0xB9:
                    folded = 'U';
                    break;  // û ü ù
                case 0xAE:
                case 0xAF:
                    folded = 'I';
                    break;  // î ï
                case 0xA7:
                    folded = 'C';
                    break;  // ç
            }
            if (folded) {
                out += folded;
                // Steps over the second byte of the pair, which would otherwise be copied after
                // the folded letter.
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

// The lead byte gives the sequence length, and c % mod strips its marker bits; each further byte
// adds its low six bits. "é" is 195, 169: 195 % 32 = 3, then 3 * 64 + 41 = 233, one output byte.
// The euro sign, 226, 130, 172, comes to 8364 and is dropped. A byte outside 192 to 253 is taken
// as a code of its own.
std::string utf8_decode(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned c = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        unsigned code = c;
        if (c >= 192 && c <= 253) {
            unsigned mod = 0;
            if (c <= 223)
                len = 2, mod = 32;
            else if (c <= 239)
                len = 3, mod = 16;
            else if (c <= 247)
                len = 4, mod = 8;
            else if (c <= 251)
                len = 5, mod = 4;
            else
                len = 6, mod = 2;
            if (i + len > text.size()) break;  // cut short by the end: dropped
            code = c % mod;
            for (size_t k = 1; k < len; ++k)
                code = code * 64 + static_cast<unsigned char>(text[i + k]) % 64;
        }
        if (code < 255) out += static_cast<char>(code);
        i += len;
    }
    return out;
}

namespace {
// One pattern item: a literal, any character, or a class.
struct Item {
    char kind;  // '=' literal, '.' any, or the class letter
    char ch;
};

// Each item matches exactly one byte, which lets split treat the separator as having a fixed
// length. "%.%s" becomes a literal point and the class s; a '%' before any other character makes
// that character literal, and a lone '%' at the end stands for itself.
std::vector<Item> compile(std::string_view pat) {
    std::vector<Item> items;
    for (size_t i = 0; i < pat.size(); ++i) {
        char c = pat[i];
        if (c == '%' && i + 1 < pat.size()) {
            char n = pat[++i];
            if (std::string_view("adswlup").find(n) != std::string_view::npos)
                items.push_back({n, 0});
            else
                items.push_back({'=', n});
        } else if (c == '.') {
            items.push_back({'.', 0});
        } else {
            items.push_back({'=', c});
        }
    }
    return items;
}

bool matchItem(const Item& it, char c) {
    // The character classification functions need a non-negative value; a plain char above 127 may
    // be negative.
    unsigned char u = static_cast<unsigned char>(c);
    switch (it.kind) {
        case '=':
            return c == it.ch;
        case '.':
            return true;
        case 'a':
            return std::isalpha(u);
        case 'd':
            return std::isdigit(u);
        case 's':
            return std::isspace(u);
        case 'w':
            return std::isalnum(u);
        case 'l':
            return std::islower(u);
        case 'u':
            return std::isupper(u);
        case 'p':
            return std::ispunct(u);
    }
    return false;
}
}  // namespace

// Slides a window of n items over the text and cuts at each match, without overlaps. "a,b,,c" with
// "," gives "a", "b", "" and "c": an empty piece in the middle is kept. ",a," gives just "a".
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    auto items = compile(separator);
    if (items.empty()) {
        // A separator that matches nothing leaves the text whole.
        if (!text.empty()) out.emplace_back(text);
        return out;
    }
    const size_t n = items.size();
    auto matchesAt = [&](size_t pos) {
        // Checked before indexing, so the window does not read past the end of the text.
        if (pos + n > text.size()) return false;
        for (size_t k = 0; k < n; ++k)
            if (!matchItem(items[k], text[pos + k])) return false;
        return true;
    };
    size_t start = 0;
    size_t pos = 0;
    while (pos + n <= text.size()) {
        if (!matchesAt(pos)) {
            ++pos;
            continue;
        }
        // A match at the very start would yield an empty first piece; this skips it. After that
        // match start is past 0, so later empty pieces do get through.
        if (!(pos == 0 && start == 0)) out.emplace_back(text.substr(start, pos - start));
        // Both move past the separator, so its bytes belong to no piece and cannot take part in
        // the next match.
        start = pos = pos + n;
    }
    if (start < text.size()) out.emplace_back(text.substr(start));
    return out;
}

Value splitToList(std::string_view text, std::string_view separator) {
    auto t = engine::Table::make();
    for (auto& piece : split(text, separator)) t->push(Value(std::move(piece)));
    return Value(t);
}

Value deepcopy(const Value& v) { return engine::deepCopy(v); }

// Makes the outer table itself and leaves nested values to the engine's deepCopy. A value that is
// not a table is returned as it is.
Value deepcopy_simple(const Value& v) {
    auto src = v.asTable();
    if (!src) return v;
    auto t = engine::Table::make();
    // Carries over the flag that the list and key copies below would not transfer.
    t->preferObject = src->preferObject;
    for (const auto& item : src->items()) t->items().push_back(engine::deepCopy(item));
    for (const auto& [k, val] : src->entries()) t->set(k, engine::deepCopy(val));
    return Value(t);
}

namespace {
Value translateScalar(const Value& v, const engine::Table* map) {
    if (!v.isString()) return v;
    // Tested before the map, so a map entry for "nil" has no effect. Non-string values such as
    // numbers pass through untranslated.
    if (v.strRef() == "nil") return Value();
    if (map && map->has(v.strRef())) return map->get(v.strRef());
    return v;
}
}  // namespace

Value deeptranslate(const Value& v, const Value& map) {
    auto src = v.asTable();
    auto m = map.asTable();
    if (!src) return translateScalar(v, m.get());
    auto t = engine::Table::make();
    t->preferObject = src->preferObject;
    // Appended even when the translation is nil, so later items keep their positions; the nils
    // left at the end are then trimmed. A list of "nil", "a", "nil" ends as nil, "a".
    for (const auto& item : src->items()) t->items().push_back(deeptranslate(item, map));
    while (!t->items().empty() && t->items().back().isNil()) t->items().pop_back();
    for (const auto& [k, val] : src->entries()) t->set(k, deeptranslate(val, map));
    return Value(t);
}

// Where both sides hold a table under a key the two are merged, otherwise the second's value wins:
// {a=1, b={x=1}} with {a=3, b={y=2}} becomes {a=3, b={x=1, y=2}}. The list rule holds at every
// depth, so an empty list in second empties the one in first. If either argument is not a table,
// first comes back untouched.
Value tableMerge(const Value& first, const Value& second) {
    auto a = first.asTable();
    auto b = second.asTable();
    if (!a || !b) return first;
    // The second's list replaces the first's whole.
    if (a != b) a->items() = b->items();
    for (const auto& [k, val] : b->entries()) {
        Value mine = a->get(k);
        if (val.isTable() && mine.isTable())
            tableMerge(mine, val);
        else
            a->set(k, val);
    }
    return first;
}

// The reverse preference of tableMerge: the second's own values stay and gaps are filled from
// first. A false in second counts as a gap, so {on=false} inheriting from {on=true} ends with
// on=true.
Value tableInherit(const Value& first, const Value& second) {
    auto a = first.asTable();
    if (!a) {
        llog("tying to index " + tostring(first) + " which is not a table");
        return second;
    }
    auto b = second.asTable();
    if (!b || a == b) return second;
    for (const auto& [k, val] : a->entries()) {
        Value theirs = b->get(k);
        if (val.isTable() && theirs.isTable())
            tableInherit(val, theirs);
        else if (!theirs.truthy())
            b->set(k, val);
    }
    return second;
}

// List positions start at 1, so these are the first four items.
std::array<Value, 4> splitA(const Value& list) {
    return {list.at(1), list.at(2), list.at(3), list.at(4)};
}

std::string jsonErrorForLog(std::string_view error) {
    // Without the marker find gives npos, and substr then keeps the whole text.
    auto cut = error.find("; last read");
    return std::string(error.substr(0, cut));
}

// A missing path, a missing or empty file and bad JSON are told apart in the log, except that the
// first is silent.
Value loadJson(std::string_view file, engine::BaseDir dir) {
    auto path = engine::files::path(file, dir);
    if (!path) return Value();
    auto text = engine::files::readFile(file, dir);
    if (!text) {
        llog("NO STREAM for " + std::string(file));
        return Value();
    }
    if (text->empty()) {
        llog("NO DATA for " + std::string(file));
        return Value();
    }
    std::string err;
    Value v = engine::parseJson(*text, &err);
    if (!err.empty()) llog("invalid JSON in " + std::string(file) + ": " + jsonErrorForLog(err));
    return v;
}

void saveJson(const Value& data, std::string_view file, engine::BaseDir dir, bool userPrivate) {
    if (data.isNil()) {
        llog("No data to save");
        return;
    }
    // The resources folder is refused as a target, whatever the file name.
    if (!engine::files::path(file, dir) || dir == engine::BaseDir::Resources) {
        llog("Unable to save");
        return;
    }
    std::string text;
    try {
        // The whole text is built before the file is touched, so data that cannot be written as
        // JSON leaves an existing file as it was.
        text = engine::toJson(data, true);
    } catch (const std::exception& ex) {
        llog("Unable to save " + std::string(file) + ": " + ex.what());
        return;
    }
    engine::files::writeFile(file, text, dir, userPrivate);
}

// A handle is tried before the names. Both spellings of the cache folder are accepted, and an
// unknown name gives no folder instead of a default.
std::optional<engine::BaseDir> baseDirOf(const Value& v) {
    if (auto h = v.handleAs<engine::BaseDir>()) return *h;
    const std::string& s = v.strRef();
    if (s == "DocumentsDirectory") return engine::BaseDir::Documents;
    if (s == "CacheDirectory" || s == "CachesDirectory") return engine::BaseDir::Caches;
    if (s == "ResourceDirectory") return engine::BaseDir::Resources;
    if (s == "TemporaryDirectory") return engine::BaseDir::Temporary;
    return std::nullopt;
}

}  // namespace corelib
