#include "scenes/photobooth/albumIndex.h"

#include <algorithm>
#include <cctype>

#include "corelib/coreutils.h"
#include "engine/files.h"
#include "engine/log.h"

namespace scenes::photobooth {

using engine::BaseDir;
using engine::Value;

namespace {
const engine::Logger llog("PHOTO ALBUM");
}  // namespace

std::string photoFile(long n, const std::string& prefix) {
    return std::string(kAlbumFolder) + "/" + prefix + std::to_string(n) + ".jpg";
}

std::optional<long> photoNumber(const std::string& entryName) {
    const auto dot = entryName.find('.');
    if (dot == std::string::npos || entryName.substr(dot + 1) != "jpg") return std::nullopt;
    const std::string stem = entryName.substr(0, dot);
    if (stem.size() <= 5) return std::nullopt;
    const std::string digits = stem.substr(5);
    // Nine digits at most: a number the index can hold, never an overflow.
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stol(digits);
}

Value loadConf() {
    if (!engine::files::exists(kIndexFile, BaseDir::Documents)) return Value();
    Value v = corelib::loadJson(kIndexFile, BaseDir::Documents);
    // An object only: a list or a plain value is no index.
    if (!v.isTable() || !v.asTable()->items().empty()) {
        // A broken index counts as none: a rebuild writes a sound one.
        llog(std::string("unreadable index ") + kIndexFile + ", taken as empty");
        return Value();
    }
    return v;
}

void saveConf(const Value& record) {
    if (!record.isTable()) return;
    engine::files::makeDir(kAlbumFolder, BaseDir::Documents);
    corelib::saveJson(record, kIndexFile, BaseDir::Documents);
}

Value scanFiles(Value record) {
    if (!record.isTable()) record = Value(engine::Table::make());
    long count = 0, lowest = 1000000, highest = -10000;
    // A missing folder lists nothing: no photo.
    for (const auto& name : engine::files::list(kAlbumFolder, BaseDir::Documents)) {
        auto n = photoNumber(name);
        if (!n) continue;
        ++count;
        lowest = std::min(lowest, *n);
        highest = std::max(highest, *n);
    }
    if (count == 0) {
        record.set("nb", 0);
        saveConf(record);
        return Value();
    }
    record.set("nb", highest);
    record.set("maxID", highest);
    record.set("minID", lowest);
    saveConf(record);
    return record;
}

}  // namespace scenes::photobooth
