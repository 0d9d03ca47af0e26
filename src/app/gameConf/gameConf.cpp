/*
 * Builds the application's configuration as one shared record and answers requests for parts of
 * it. load() reads the core file and the listed sub-configurations, merges the branch versions in,
 * translates the result with the screen constants, then lays the settings on top, checks the
 * languages and adds computed keys. record() triggers this on first use, unless adopt() has
 * already supplied a finished record. getConf(), getMultiConf() and getSubConf() load further
 * files on demand, keep them in the same record and hand out copies.
 */
#include "app/gameConf/gameConf.h"

#include <cmath>
#include <cstdio>

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace app {

using engine::Table;

namespace {
const engine::Logger llog("GAMECONF");

Value fnValue(engine::Function f) { return Value(std::move(f)); }

Value colour255(double r, double g, double b) {
    return Value(Table::array({r / 255, g / 255, b / 255}));
}

Value emptyRecord() {
    auto t = Table::make();
    t->preferObject = true;
    return Value(t);
}

// The core library hands over its default configuration when it is given none.
const bool sinkInstalled = [] {
    corelib::setGameConfSink([](const Value& conf) { GameConf::instance().adopt(conf); });
    return true;
}();
}  // namespace

GameConf& GameConf::instance() {
    static GameConf g;
    return g;
}

Value gameConf() { return GameConf::instance().record(); }

// The scene is looked up at each call, so one registered after loading is still accepted; the
// default is returned without a lookup. The result may refer to the member, which a later adopt()
// or reset() changes.
const std::string& GameConf::HOMESCREEN() const {
    static const std::string kDefaultHome = "scenes.licences.licenses2";
    if (homescreen_ == kDefaultHome || engine::isSceneRegistered(homescreen_)) return homescreen_;
    // A home that no scene answers to would hold the start on its loading screen.
    if (refusedHome_ != homescreen_) {
        refusedHome_ = homescreen_;
        llog("scenes.home names no scene (\"" + homescreen_ + "\"): the default home " +
             kDefaultHome + " opens");
    }
    return kDefaultHome;
}

// Just stores the sizes. buildConstants() reads them when the configuration is loaded or first
// adopted, so they have to be set before that; later values leave the constants as they are.
void GameConf::setScreenMetrics(double w, double h) {
    screenW_ = w;
    screenH_ = h;
}

// Assigning a new object also drops the screen sizes and the settings. The instance keeps its
// address, so functions that captured this still reach it.
void GameConf::reset() { *this = GameConf(); }

// Gives nil for a missing or unreadable file. found is also true for a file that is there but
// cannot be read or parsed, so loadOne() does not report it again as missing.
Value GameConf::readConfFile(const std::string& rel, bool* found) const {
    std::string problem;
    auto text = engine::files::readFile(rel, engine::BaseDir::Resources, &problem);
    if (found) *found = text || !problem.empty();
    if (!text) {
        // A missing file is a normal case; something there that cannot be read is not.
        if (!problem.empty()) llog(rel + " cannot be read (" + problem + "), ignored");
        return Value();
    }
    std::string err;
    Value v = engine::parseJson(*text, &err);
    // Counts as missing, but a broken file deserves a line.
    if (!err.empty()) llog(rel + " is not valid JSON, ignored: " + corelib::jsonErrorForLog(err));
    return v;
}

// Halves stay exact, while tenths and hundredths are rounded, with .5 going up. For a width of
// 320, dW1 is 32, cW07 is 22 (from 22.4) and cW08 is 26 (from 25.6).
void GameConf::buildConstants() {
    auto round = [](double x) { return std::floor(x + 0.5); };
    auto c = Table::make();
    c->set("DocumentsDirectory",
           Value::handle(std::make_shared<engine::BaseDir>(engine::BaseDir::Documents)));
    c->set("CacheDirectory",
           Value::handle(std::make_shared<engine::BaseDir>(engine::BaseDir::Caches)));
    c->set("ResourceDirectory",
           Value::handle(std::make_shared<engine::BaseDir>(engine::BaseDir::Resources)));
    c->set("TemporaryDirectory",
           Value::handle(std::make_shared<engine::BaseDir>(engine::BaseDir::Temporary)));
    c->set("screenW", screenW_);
    c->set("screenH", screenH_);
    c->set("halfW", screenW_ / 2);
    c->set("halfH", screenH_ / 2);
    for (int i = 1; i <= 9; ++i) {
        c->set("dW" + std::to_string(i), round(i * screenW_ / 10));
        c->set("dH" + std::to_string(i), round(i * screenH_ / 10));
    }
    char name[8];
    for (int i = 1; i <= 99; ++i) {
        std::snprintf(name, sizeof name, "cW%02d", i);
        c->set(name, round(i * screenW_ / 100));
        std::snprintf(name, sizeof name, "cH%02d", i);
        c->set(name, round(i * screenH_ / 100));
    }
    constants_ = Value(c);
}

// Merges the file of the same name from each branch into the base file, in the order of branches_.
// A base that is missing or no record starts as an empty one, so a branch alone can supply the
// configuration and the caller gets a table either way.
Value GameConf::loadOne(const std::string& name) {
    const std::string rel = "conf/" + name + ".json";
    bool found = false;
    Value conf = readConfFile(rel, &found);
    if (!found && name == "core") llog(rel + " is missing: the configuration starts empty");
    if (!conf.isNil() && !conf.isTable())
        llog(rel + " holds a " + std::string(conf.typeName()) + ", not a record: ignored");
    if (!conf.isTable()) conf = emptyRecord();
    for (const auto& b : branches_) {
        const std::string overRel = "conf/" + b + "/" + name + ".json";
        Value over = readConfFile(overRel);
        if (over.isTable())
            corelib::tableMerge(conf, over);
        else if (!over.isNil())
            llog(overRel + " holds a " + std::string(over.typeName()) + ", not a record: ignored");
    }
    return conf;
}

// languages shares its table with record_, so the set() calls and the edit of items() below change
// the configuration itself.
void GameConf::checkLanguages() {
    Value languages = record_.get("languages");
    if (languages.isNil()) return;
    // True for a table with keys or one that is wholly empty: {} and [] both pass, while ["en"]
    // has one item and no keys, and fails.
    auto isRecord = [](const Value& v) {
        auto t = v.asTable();
        return t && (t->keyCount() > 0 || t->size() == 0);
    };
    if (!isRecord(languages)) {
        llog("languages is a " + std::string(languages.isTable() ? "list" : languages.typeName()) +
             ", not a record: ignored, so no language is offered and the default is \"en\"");
        record_.set("languages", Value());
        return;
    }
    Value available = languages.get("available");
    if (!available.isNil()) {
        auto t = available.asTable();
        if (!t || t->keyCount() > 0) {
            llog("languages.available is not a list of language codes: ignored");
            languages.set("available", Value());
        } else {
            auto& items = t->items();
            size_t before = items.size();
            std::erase_if(items,
                          [](const Value& v) { return !v.isString() || v.strRef().empty(); });
            if (items.size() != before)
                llog("languages.available: " + std::to_string(before - items.size()) +
                     " entries that are not language codes left out");
        }
    }
    // A number or a record here would become the language "5" or "": every reader
    // then falls back on "en", as for a configuration without a default.
    Value def = languages.get("default");
    if (!def.isNil() && !(def.isString() && !def.strRef().empty())) {
        llog("languages.default is not a language code (" + engine::toJson(def) +
             "), refused: \"en\" is used");
        languages.set("default", Value());
    }
}

Value GameConf::load() {
    if (loaded_) return record_;
    // Set before the work starts, so a record() call made on the way returns what is there instead
    // of loading again.
    loaded_ = true;
    buildConstants();

    branches_.clear();
    if (branchOverride_) {
        branches_ = *branchOverride_;
    } else {
        Value local = readConfFile("conf/local.json");
        for (size_t i = 1; i <= local.size(); ++i)
            if (local.at(i).isString()) branches_.push_back(local.at(i).strRef());
    }
    // A branch name is a folder under conf/; one that would leave it is dropped.
    std::erase_if(branches_, [](const std::string& b) {
        // An empty name would lead back to conf/ itself and merge each base file into itself.
        bool bad = b.empty() || !engine::files::path("conf/" + b, engine::BaseDir::Resources);
        if (bad) llog("ignoring branch \"" + b + "\"");
        return bad;
    });

    Value base = loadOne("core");
    Value list = readConfFile("conf/subconflist.json");
    for (size_t i = 1; i <= list.size(); ++i) {
        const std::string& name = list.at(i).strRef();
        if (name.empty()) continue;
        // Placed in base before deeptranslate(), so one pass covers them all and getConf() later
        // finds them already loaded.
        base.set(name, loadOne(name));
    }
    record_ = corelib::deeptranslate(base, constants_);
    if (!record_.isTable()) record_ = emptyRecord();
    // Laid on after translation, so these values stay as given and win over the files.
    // checkLanguages() then sees them too, and addOwnKeys() comes last because it reads some keys
    // and replaces others.
    if (auto keys = settings_.keys.asTable())
        for (const auto& [k, v] : keys->entries()) record_.set(k, v);
    checkLanguages();
    addOwnKeys();
    return record_;
}

Value GameConf::record() {
    if (!loaded_) load();
    return record_;
}

// loaded_ keeps load() from replacing the adopted record later. The constants are still built,
// because getConf() and getMultiConf() translate with them. A value that is no table changes
// nothing.
void GameConf::adopt(const Value& conf) {
    if (!conf.isTable() || conf == record_) return;
    if (!loaded_) buildConstants();
    loaded_ = true;
    record_ = conf;
    Value home = record_.path("scenes.home");
    homescreen_ = home.isString() ? home.strRef() : "scenes.licences.licenses2";
}

void GameConf::addOwnKeys() {
    // A Value shares its table, so each set() on r writes into record_.
    Value r = record_;
    auto str = [&](const char* key) { return r.get(key).asString(); };

    r.set("getConf", fnValue([this](const engine::Args& a) {
              return getConf(a.empty() ? "" : a[0].asString(), a.size() > 1 ? a[1] : Value());
          }));
    r.set("getMultiConf", fnValue([this](const engine::Args& a) {
              return getMultiConf(a.empty() ? "" : a[0].asString());
          }));
    r.set("getSubConf", fnValue([this](const engine::Args& a) {
              auto s = [&](size_t i) { return a.size() > i ? a[i].asString() : std::string(); };
              return getSubConf(s(0), s(1), s(2));
          }));

    r.set("loadingUsesDefaultLogo", false);
    if (r.get("online").asBool()) {
        std::string scheme = settings_.wsScheme.value_or(
            r.get("wsScheme").isString() ? str("wsScheme") : std::string("https"));
        std::string domain = settings_.wsDomain.value_or(
            r.get("wsDomain").isString() ? str("wsDomain") : std::string("kidsapp.example"));
        std::string host;
        // Joins the words with dots and skips empty ones: "a", "" and "b" give "a.b".
        for (const std::string& word : {str("servtype"), str("serv"), domain}) {
            if (word.empty()) continue;
            if (!host.empty()) host += '.';
            host += word;
        }
        r.set("http_root", scheme + "://" + host + "/ws/");
    }
    r.set("logos", Value(Table::object({{"default", "loading_logo"}})));
    r.set(
        "introVideo",
        Value(Table::object({{"size", Value(Table::object({{"width", 854}, {"height", 480}}))}})));
    r.set("grattage", Value(Table::array({0.5, 1, 1})));
    r.set("thumbs", Value(Table::object({{"masked", true}, {"width", 160}, {"height", 152}})));
    r.set("langScreenUsesBackgrounds", false);
    r.set("cn", "SimSun");
    // Set before ext is built below, which reads this key, useAmplitude and useParse back from the
    // record.
    r.set("QuillPushAppname", "TAMAROO");
    r.set("useAmplitude", false);
    r.set("useParse", false);
    r.set("internal",
          Value(Table::object(
              {{"font",
                Value(Table::object({{"basic", settings_.handwritingFont}, {"cn", "SimSun"}}))},
               {"colors", Value(Table::object({{"textcolor", colour255(94, 149, 240)},
                                               {"linecolor", colour255(255, 209, 0)}}))}})));
    auto actions = Table::make();
    for (const char* a :
         {"launched", "read_news", "login_fb", "login_email", "start_activity", "end_activity",
          "start_game", "end_game", "end_gamezen", "end_gametime", "homepage", "barrier", "scene",
          "corner", "HandledError", "UnhandledError", "Warning", "Error"})
        actions->set(a, a);
    r.set("AnalyticsActions", Value(actions));

    auto ext = Table::make();
    ext->set("Facebook",
             Value(Table::object({{"active", true}, {"app_id", ""}, {"canvas_name", ""}})));
    ext->set("iOS", Value(Table::object({{"id", r.get("ios_id")}})));
    ext->set("gPlay", Value(Table::object({{"id", ""}})));
    ext->set("Flurry", Value(Table::object({{"active", true},
                                            {"ios", settings_.flurryIosKey},
                                            {"android", settings_.flurryAndroidKey}})));
    ext->set("Quillbrook",
             Value(Table::object({{"active", true}, {"app_name", r.get("QuillPushAppname")}})));
    ext->set("pushWoosh", Value(Table::object({{"active", true}, {"key", r.get("pushWooshKey")}})));
    ext->set("gameAnalytics", Value(Table::object({{"active", true},
                                                   {"custom_id", false},
                                                   {"game_key", r.get("GA_game_key")},
                                                   {"secret_key", r.get("GA_secret_key")},
                                                   {"appversion", r.get("appversion")}})));
    ext->set("amplitude", Value(Table::object({{"active", r.get("useAmplitude")}})));
    ext->set(
        "parse",
        Value(Table::object({{"active", r.get("useParse")}, {"useAnalytics", r.get("useParse")}})));
    r.set("external", Value(ext));
    r.set("textcolor", Value(Table::array({3.0 / 256, 102.0 / 256, 136.0 / 256})));
    r.set("linecolor", Value(Table::array({1, 209.0 / 255, 0})));

    Value home = r.path("scenes.home");
    homescreen_ = home.isString() ? home.strRef() : "scenes.licences.licenses2";
}

// Returns a copy, so callers can change it without touching the record, where the loaded
// configuration is kept under its name. A stored nil or false counts as not loaded.
Value GameConf::getConf(const std::string& name, const Value& override) {
    Value r = record();
    Value cached = r.get(name);
    if (!cached.truthy()) {
        cached = corelib::deeptranslate(loadOne(name), constants_);
        if (cached.isNil()) cached = emptyRecord();
        r.set(name, cached);
    }
    Value copy = engine::deepCopy(cached);
    // Replaces whole top-level values without merging: {a: {x: 1, y: 2}} with the override {a: {x:
    // 5}} gives {a: {x: 5}}.
    if (auto o = override.asTable(); o && copy.isTable())
        for (const auto& [k, v] : o->entries()) copy.set(k, v);
    return copy;
}

// For "a|b|c" it loads a, a/b and a/b/c in turn, lets each inherit from the one before and keeps
// the last under the full name "a|b|c", which later calls find at once.
Value GameConf::getMultiConf(const std::string& name) {
    Value r = record();
    if (Value cached = r.get(name); cached.truthy()) return engine::deepCopy(cached);
    auto parts = corelib::split(name, "|");
    if (parts.empty()) return emptyRecord();
    // Called for its effect: it puts the first part into the record, where r.get(current) looks
    // for it.
    getConf(parts[0]);
    std::string current = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string next = current + "/" + parts[i];
        Value lower = getConf(next);
        corelib::tableInherit(r.get(current), lower);
        // lower is a copy from getConf(), so it has to be written back for the next round to
        // inherit from it.
        r.set(next, lower);
        current = next;
    }
    Value result = corelib::deeptranslate(r.get(current), constants_);
    if (result.isNil()) result = emptyRecord();
    r.set(name, result);
    return engine::deepCopy(result);
}

// Fills the gaps in the record sub from the record defaults of the same configuration. A value of
// false counts as a gap too, so a default of true replaces it. getConf() gave a copy, so the
// additions do not reach the stored one.
Value GameConf::getSubConf(const std::string& name, const std::string& sub,
                           const std::string& defaults) {
    Value conf = getConf(name);
    Value rec = conf.get(sub);
    if (!rec.isTable()) rec = emptyRecord();
    if (auto d = conf.get(defaults).asTable())
        for (const auto& [k, v] : d->entries())
            if (!rec.get(k).truthy()) rec.set(k, v);
    return rec;
}

}  // namespace app
