/*
 * Writes diagnostic lines through corelib::log, filtered by sector in log() and unfiltered in
 * error() and logTable(). All callers share the one Debug object from debugLogger(), whose flags
 * and sector map decide what log() lets through. The module registered at the end offers the same
 * calls to scripts by forwarding their arguments to that object.
 */
#include "corelib/tools/Debug.h"

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"

namespace corelib {

Debug& debugLogger() {
    static Debug d;
    return d;
}

// A line needs the global flag and a sector that is both listed and on; an unlisted sector name is
// silently dropped.
void Debug::log(const std::string& s, const std::string& message) const {
    auto it = sector.find(s);
    if (DEBUG_ENABLED && it != sector.end() && it->second) corelib::log("[" + s + "] : " + message);
}

void Debug::error(const std::string& message) const { corelib::log(message); }

// Prints one line per entry and calls itself for nested tables. A table named cfg holding a = {x =
// 1} prints "[cfg]", then "[a]" indented by two spaces, then "[x] = 1" by four.
void Debug::logTable(const engine::Value& a, const engine::Value& b, int indent) const {
    engine::Value t = a, name = b;
    if (t.isNil() && name.isNil()) {
        corelib::log("logging an empty table with no name");
        return;
    }
    // Accepts the name first and the table second by swapping the local copies; the arguments stay
    // as passed.
    if (a.isString() && b.isTable()) std::swap(t, name);
    std::string n = name.asString();
    // Only the outermost name gets its brackets here, as nested calls pass a key that already has
    // them.
    if (indent == 0) n = "[" + n + "]";
    std::string prefix(size_t(indent) * 2, ' ');
    auto tab = t.asTable();
    if (!tab) {
        corelib::log(prefix + n + " = nil");
        return;
    }
    if (tab->empty()) {
        corelib::log(prefix + n + " {empty}");
        return;
    }
    corelib::log(prefix + n);
    std::string inner = prefix + "  ";
    auto one = [&](const std::string& key, const engine::Value& v) {
        if (auto sub = v.asTable()) {
            if (sub->empty())
                corelib::log(inner + "[" + key + "] {empty}");
            else
                logTable(v, engine::Value("[" + key + "]"), indent + 1);
        } else {
            corelib::log(inner + "[" + key + "] = " + tostring(v));
        }
    };
    // List positions come first, numbered from 1, then the named keys.
    for (size_t i = 1; i <= tab->size(); ++i) one(std::to_string(i), tab->at(i));
    for (const auto& [k, v] : tab->entries()) one(k, v);
}

namespace {
const ModuleRegistration reg("tools.Debug", [] {
    using engine::Args;
    using engine::Value;
    auto m = engine::Table::make();
    // Two or more arguments mean sector and message; a single one is the message and goes to the
    // "unk" sector.
    m->set("log", Value(engine::Function([](const Args& a) {
               if (a.size() >= 2)
                   debugLogger().log(a[0].asString(), a[1].asString());
               else if (!a.empty())
                   debugLogger().log(a[0].asString());
               return Value();
           })));
    m->set("error", Value(engine::Function([](const Args& a) {
               debugLogger().error(a.empty() ? "" : a[0].asString());
               return Value();
           })));
    m->set("logTable", Value(engine::Function([](const Args& a) {
               debugLogger().logTable(a.empty() ? Value() : a[0], a.size() > 1 ? a[1] : Value(),
                                      a.size() > 2 ? static_cast<int>(a[2].asInt(0)) : 0);
               return Value();
           })));
    m->set("localLog", Value(engine::Function([](const Args&) { return Value(); })));
    m->set("DEBUG_ENABLED", debugLogger().DEBUG_ENABLED);
    m->set("DEBUG_ENDGAME", debugLogger().DEBUG_ENDGAME);
    // Scripts get a table filled from the sector map, while log() goes on reading the map itself.
    auto sectors = engine::Table::make();
    for (const auto& [name, on] : debugLogger().sector) sectors->set(name, on);
    m->set("sector", Value(sectors));
    return Value(m);
});
}  // namespace

}  // namespace corelib
