#include "corelib/tools/loadSave.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "corelib/net/netPlatform.h"
#include "engine/files.h"
#include "engine/log.h"

namespace corelib::loadSave {
namespace {

using engine::BaseDir;
namespace files = engine::files;

int& crashStep() {
    static int step = 0;
    return step;
}

void maybeCrash(int step) {
    if (crashStep() == step) {
        crashStep() = 0;
        throw testing::SimulatedCrash{};
    }
}

// The pair of a save in progress: written aside first, then renamed into place
// data first, companion second. A crash before both are aside leaves the old
// pair; after that, load() finishes the move.
std::string pendingName(const std::string& name) { return name + ".pending"; }
std::string companionName(const std::string& name) { return "H" + name; }

std::optional<std::string> read(const std::string& rel) {
    return files::readFile(rel, BaseDir::Documents);
}

bool moveInto(const std::string& from, const std::string& to) {
    auto a = files::path(from, BaseDir::Documents);
    auto b = files::path(to, BaseDir::Documents);
    if (!a || !b) return false;
    return std::rename(a->c_str(), b->c_str()) == 0;
}

void excludeFromBackup(const std::string& rel) {
    if (platform::platformName() == "iPhone OS")
        files::setExcludedFromBackup(rel, BaseDir::Documents, true);
}

engine::Value decode(const std::string& text) {
    std::string err;
    engine::Value v = engine::parseJson(text, &err);
    return v;
}

}  // namespace

void saveTableAndEncryptedVersion(const engine::Value& record, const std::string& name) {
    if (!record.truthy() || name.empty()) return;
    std::string text;
    try {
        text = engine::toJson(record);
    } catch (const std::exception&) {
        engine::log("[LOADSAVE] cannot encode " + name);
        return;
    }
    const std::string data = name, companion = companionName(name);
    const std::string dataAside = pendingName(data), companionAside = pendingName(companion);

    // saveTable: a data file that cannot be written leaves the old pair as it was.
    if (!files::writeFile(dataAside, text, BaseDir::Documents, true)) {
        engine::log("[LOADSAVE] cannot write " + name);
        return;
    }
    maybeCrash(1);
    // saveEncryptedVersion: the digest of the bytes as they stand on disk.
    auto written = read(dataAside);
    if (!written) return;
    if (!files::writeFile(companionAside, platform::md5Hex(*written), BaseDir::Documents, true))
        return;
    maybeCrash(2);
    if (!moveInto(dataAside, data)) return;
    maybeCrash(3);
    moveInto(companionAside, companion);
    excludeFromBackup(data);
    excludeFromBackup(companion);
}

engine::Value loadTableAndCheck(const std::string& name) {
    const std::string data = name, companion = companionName(name);
    const std::string dataAside = pendingName(data), companionAside = pendingName(companion);
    auto asideDigest = read(companionAside);

    // A complete pair aside is a save that stopped before it was moved into place.
    if (asideDigest) {
        if (auto asideData = read(dataAside);
            asideData && platform::md5Hex(*asideData) == *asideDigest) {
            if (moveInto(dataAside, data)) moveInto(companionAside, companion);
            return decode(*asideData);
        }
    }

    auto bytes = read(data);
    if (!bytes) return {};
    const std::string digest = platform::md5Hex(*bytes);
    auto stored = read(companion);
    if (stored && *stored == digest) return decode(*bytes);
    // The data was moved into place but its companion was not.
    if (asideDigest && *asideDigest == digest) {
        moveInto(companionAside, companion);
        return decode(*bytes);
    }
    if (!stored) {
        engine::log("====== Erreur : pas de version encryptée ===========> CHEATER !!!! ======");
        return {};
    }
    engine::log(
        "====== Erreur : les fichiers ne sont pas les mêmes ===========> CHEATER !!!! ======");
    return {};
}

namespace testing {
void crashAfterStep(int step) { crashStep() = step; }
}  // namespace testing

}  // namespace corelib::loadSave
