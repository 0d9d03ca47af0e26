#include "corelib/tools/debugTablePrint.h"

#include <vector>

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
        path.push_back(sub.get());
        printTable(*sub, indent + 1, path);
        path.pop_back();
    };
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
    std::vector<const engine::Table*> path{t.get()};
    printTable(*t, indent, path);
}

void tprint2(const std::string& title, const engine::Value& v, int indent) {
    log("tableName : " + title);
    tprint(v, indent);
}

}  // namespace corelib
