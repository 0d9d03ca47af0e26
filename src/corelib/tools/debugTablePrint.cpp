/*
 * Logs a value as indented text, descending into nested tables, and registers the two printers for
 * scripts as "tools.debugTablePrint". Both entry points end in printTable, which carries the chain
 * of tables now open so that a table holding itself does not recurse forever. A value that is not
 * a table is logged on a line of its own.
 */
#include "corelib/tools/debugTablePrint.h"

#include <vector>

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"

namespace corelib {

namespace {
void printTable(const engine::Table& t, int indent, std::vector<const engine::Table*>& path) {
    const std::string pad(static_cast<size_t>(indent) * 2, ' ');
    auto line = [&](const std::string& key, const engine::Value& v) {
        auto sub = v.asTable();
        if (!sub) {
            log(pad + key + ": " + tostring(v));
            return;
        }
        log(pad + key + ": ");
        for (auto* p : path)
            if (p == sub.get()) return;  // a cycle is shown once
        // Popping after the recursion keeps only the ancestors on the path, so a table shared by
        // two siblings prints in full under both.
        path.push_back(sub.get());
        printTable(*sub, indent + 1, path);
        path.pop_back();
    };
    // List items come first under 1-based keys, so items()[0] prints as "1".
    for (size_t i = 0; i < t.size(); ++i) line(std::to_string(i + 1), t.items()[i]);
    for (const auto& [k, v] : t.entries()) line(k, v);
}
}  // namespace

void tprint(const engine::Value& v, int indent) {
    auto t = v.asTable();
    if (!t) {
        log(tostring(v));
        return;
    }
    // The root goes on first, so a field pointing straight back to it is caught.
    std::vector<const engine::Table*> path{t.get()};
    printTable(*t, indent, path);
}

void tprint2(const std::string& title, const engine::Value& v, int indent) {
    log("tableName : " + title);
    tprint(v, indent);
}

namespace {
int indentArg(const engine::Args& a, size_t i) {
    return a.size() > i ? static_cast<int>(a[i].asInt(0)) : 0;
}

const ModuleRegistration reg("tools.debugTablePrint", [] {
    using engine::Args;
    using engine::Value;
    auto m = engine::Table::make();
    m->set("tprint", Value(engine::Function([](const Args& a) {
               tprint(a.empty() ? Value() : a[0], indentArg(a, 1));
               return Value();
           })));
    m->set("tprint2", Value(engine::Function([](const Args& a) {
               tprint2(a.empty() ? "" : tostring(a[0]), a.size() > 1 ? a[1] : Value(),
                       indentArg(a, 2));
               return Value();
           })));
    return Value(m);
});
}  // namespace

}  // namespace corelib
