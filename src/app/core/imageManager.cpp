/*
 * Keeps one shared table of picture banks and of download marks per file name, answers
 * random-picture requests from it and fetches pictures that have no mark. Online the table is kept
 * as JSON in the caches folder; offline it is rebuilt from the configuration with the banks'
 * pictures marked present. A fetched picture goes from its bank to a record, to a temporary file,
 * to the content folder, and only then gets its mark, which later lookups read instead of the
 * disk. The constructor already asks contentServices() whether the app is online, so the hooks
 * must be in place before the first instance() call, or loadData() must run again.
 */
#include "app/core/imageManager.h"

#include <stdexcept>

#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;

namespace {
const engine::Logger llog("imageManager");
constexpr const char* kStateFile = "_imageData.json";
constexpr double kNextPictureMs = 1000;
constexpr double kRetryOfflineMs = 10000;

Value tbl() { return Value(Table::make()); }
// Numbers become text too, so a numeric id still works as a key or name part; nil, tables and
// other types give def.
std::string str(const Value& v, const std::string& def = "") {
    if (v.isString()) return v.strRef();
    if (v.isNumber()) return v.asString();
    return def;
}
// A bank's picture count as the catalogue gives it: NaN, negative or absurd
// values must not become an undefined cast or an endless walk.
long pictureCount(const Value& bank) {
    constexpr double kMost = 100000;
    const double nb = bank["nb"].asNumber(0);
    // NaN fails every comparison, so this form sends it to 0, where nb <= 0 would let it reach the
    // cast below.
    if (!(nb > 0)) return 0;
    // The cast drops the fraction: 12.7 gives 12, and 0.4 gives 0.
    return long(nb >= kMost ? kMost : nb);
}
// Works on a copy of the entries, so changing the table inside a loop does not disturb the walk.
// Anything but a table gives an empty list, which lets callers loop over absent entries without a
// check.
std::vector<std::pair<std::string, Value>> keyed(const Value& v) {
    std::vector<std::pair<std::string, Value>> out;
    if (auto t = v.asTable())
        for (const auto& e : t->entries()) out.push_back(e);
    return out;
}
}  // namespace

ImageManager& ImageManager::instance() {
    static ImageManager m;
    return m;
}
ImageManager& imageManager() { return ImageManager::instance(); }

ImageManager::ImageManager() { loadData(); }

void ImageManager::resetForTests() {
    preload_ = true;
    loadData();
}

// Licence "abc", stem "pic", number 3 and format "png" give "images.abc.pic3.png".
// imageIsDownloaded reads the licence back from between the first two dots, so the order of the
// parts must not change alone.
std::string ImageManager::getFullFileName(const std::string& licence, const std::string& stem,
                                          long n, const std::string& format) {
    return "images." + licence + "." + stem + std::to_string(n) + "." + format;
}

std::string ImageManager::getFileName(const Value& bank, long n) const {
    return getFullFileName(str(bank["licence"]), str(bank["filename"]), n, str(bank["format"]));
}

std::string ImageManager::getPath(const Value&) const {
    return str(gameConf()["imagePath"], "images");
}

void ImageManager::loadData() {
    // Read once per load: the other methods go by this stored answer, not by the hook, until
    // loadData runs again.
    online_ = contentServices().online();
    state_ = tbl();
    state_.set("bank", tbl());
    state_.set("downloadCache", tbl());
    if (!online_) {
        Value conf = gameConfLoader().getConf("imageData");
        if (conf["bank"].isTable()) state_.set("bank", conf["bank"]);
        for (const auto& [lic, sets] : keyed(state_["bank"]))
            for (const auto& [set, bank] : keyed(sets)) {
                if (!state_["downloadCache"][lic].isTable())
                    state_["downloadCache"].set(lic, tbl());
                Value marks = tbl();
                const long nb = pictureCount(bank);
                // The marks use the same names as getFileName gives later, numbered from 1, so a
                // bank with nb 3 gets exactly three.
                for (long n = 1; n <= nb; ++n) marks.set(getFileName(bank, n), true);
                state_["downloadCache"][lic].set(set, marks);
            }
        return;
    }
    auto text = files::readFile(kStateFile, BaseDir::Caches);
    if (!text) return;
    Value v = engine::parseJson(*text);
    // The saved state is taken whole or not at all: unless both tables are there, the empty ones
    // made above stay in use.
    if (v.isTable() && v["bank"].isTable() && v["downloadCache"].isTable()) state_ = v;
}

void ImageManager::saveData() {
    // Offline state comes from the configuration at each load, so writing it would only overwrite
    // what an online run had saved.
    if (!online_) return;
    if (!files::writeFile(kStateFile, engine::toJson(state_, true), BaseDir::Caches))
        llog(std::string("Save: Failed to open file '") + kStateFile + "'");
}

// Adding a known bank again replaces its description but keeps its marks, so its pictures are not
// fetched a second time. A refused entry leaves the state untouched.
void ImageManager::addImageBankData(const Value& entry) {
    if (!entry.isTable()) return;
    const std::string lic = str(entry["licence"]), set = str(entry["id"]);
    // Bank fields become file names: each must be one plain name.
    for (const auto& part : {lic, set, str(entry["filename"]), str(entry["format"])})
        if (!safeComponent(part)) {
            llog("Refused image bank " + lic + "." + set);
            return;
        }
    // Written into the caller's own table, before it is stored, so that pictureRecord finds the
    // set under this key.
    entry.set("set", set);
    if (!state_["bank"][lic].isTable()) state_["bank"].set(lic, tbl());
    state_["bank"][lic].set(set, entry);
    if (!state_["downloadCache"][lic].isTable()) state_["downloadCache"].set(lic, tbl());
    if (!state_["downloadCache"][lic][set].isTable()) state_["downloadCache"][lic].set(set, tbl());
    saveData();
}

// Needs the full name, since the licence is cut out of it: in "images.abc.pic3.png" the dots at 6
// and 10 enclose "abc". All sets of that licence are searched because the name does not carry the
// set; fewer than two dots means not downloaded.
bool ImageManager::imageIsDownloaded(const std::string& name) const {
    if (!online_) return true;
    auto first = name.find('.');
    auto second = first == std::string::npos ? first : name.find('.', first + 1);
    if (second == std::string::npos) return false;
    const std::string lic = name.substr(first + 1, second - first - 1);
    for (const auto& [set, marks] : keyed(state_["downloadCache"][lic]))
        if (marks[name].truthy()) return true;
    return false;
}

Value ImageManager::bankOf(const std::string& licence, const std::string& set) const {
    Value sets = state_["bank"][licence];
    if (!sets.isTable()) throw std::runtime_error("No image bank found for " + licence);
    Value bank = sets[set];
    if (!bank.isTable()) throw std::runtime_error("No " + set + " image bank found for " + licence);
    return bank;
}

Value ImageManager::pictureRecord(const Value& bank, const std::string& fileName) const {
    if (!bank.isTable()) throw std::runtime_error(" trying to fill core data with empty data");
    Value r = tbl();
    r.set("licence", bank["licence"]);
    r.set("path", getPath(bank));
    r.set("filename", fileName);
    r.set("dir", engine::baseDirName(contentDir()));
    r.set("width", bank["width"]);
    r.set("height", bank["height"]);
    // Banks taken from the configuration have not passed through addImageBankData and may lack
    // `set`, so their `id` stands in. downloadImage later files its mark under this value.
    r.set("set", bank["set"].isNil() ? bank["id"] : bank["set"]);
    return r;
}

void ImageManager::mark(const std::string& licence, const std::string& set,
                        const std::string& fileName) {
    if (!state_["downloadCache"][licence].isTable()) state_["downloadCache"].set(licence, tbl());
    if (!state_["downloadCache"][licence][set].isTable())
        state_["downloadCache"][licence].set(set, tbl());
    state_["downloadCache"][licence][set].set(fileName, true);
}

// Draws among the marked names only and gives nil when there are none; the throw from bankOf is
// kept for an unknown series or set.
Value ImageManager::getRandomDownloadedImageData(const std::string& licence,
                                                 const std::string& set) {
    Value bank = bankOf(licence, set);
    std::vector<std::string> names;
    for (const auto& [name, v] : keyed(state_["downloadCache"][licence][set]))
        if (v.truthy()) names.push_back(name);
    if (names.empty()) return Value();
    // The runtime's seeded draw: the same picture on every run of the same moves.
    return pictureRecord(bank,
                         names[size_t(engine::runtime().random(0, (long long)names.size() - 1))]);
}

void ImageManager::getRandomImageData(const std::string& licence, const std::string& set,
                                      const Callback& callback, bool synchronous) {
    Value bank = bankOf(licence, set);
    // Without a usable connection, or when the caller cannot wait, only pictures already marked
    // are drawn, and the callback runs before this method returns.
    if (!online_ || synchronous || !contentServices().connexionIsUp()) {
        Value r = getRandomDownloadedImageData(licence, set);
        if (callback) callback(r);
        return;
    }
    const long nb = pictureCount(bank);
    if (nb < 1) {
        if (callback) callback(Value());
        return;
    }
    // Drawn over the whole bank, downloaded or not; both ends of the range are included, matching
    // the numbering from 1.
    const long n = long(engine::runtime().random(1, nb));
    Value rec = pictureRecord(bank, getFileName(bank, n));
    if (imageIsDownloaded(str(rec["filename"]))) {
        if (callback) callback(rec);
        return;
    }
    downloadImage(rec, [callback](const Value& r) {
        if (callback) callback(r);
    });
}

// A setting that starts with a web scheme is used as the base, with a slash added only if it does
// not end in one. Any other value must be a single plain name and becomes the host's first label.
// An empty setting or a refused object name gives nullopt.
std::optional<std::string> ImageManager::bucketUrl(const std::string& object) {
    const std::string bucket = str(gameConf()["s3Bucket"]);
    if (bucket.empty() || !safeComponent(object)) return std::nullopt;
    if (bucket.rfind("http://", 0) == 0 || bucket.rfind("https://", 0) == 0)
        return bucket + (bucket.back() == '/' ? "" : "/") + object;
    if (!safeComponent(bucket)) return std::nullopt;
    return "https://" + bucket + ".s3.amazonaws.com/" + object;
}

void ImageManager::downloadImage(const Value& options, Callback onComplete, Callback progress) {
    const std::string folder = str(options["path"], "images");
    const std::string name = str(options["filename"]);
    // A function passed as an argument wins; the one inside the record is used only when the
    // argument is empty.
    if (!onComplete && options["onComplete"].isFunction()) {
        Value f = options["onComplete"];
        onComplete = [f](const Value& v) { f(v); };
    }
    if (!progress && options["progressCallback"].isFunction()) {
        Value f = options["progressCallback"];
        progress = [f](const Value& v) { f(v); };
    }
    // Both halves of the target path are checked before anything is requested: the file name
    // inside bucketUrl, the folder by safePath.
    auto url = bucketUrl(name);
    if (!url || !safePath(folder)) {
        llog("Network error - download failed");
        return;
    }
    const std::string tmp = "images/" + name;
    contentServices().download(
        *url, tmp, BaseDir::Temporary,
        [this, options, folder, name, tmp, onComplete, progress](const TransferEvent& e) {
            // An error counts in any phase, but the status is judged only at the end, so an early
            // event with status 0 does not drop a running transfer.
            if (e.isError ||
                (e.phase == TransferEvent::Phase::Ended && (e.status < 200 || e.status > 299))) {
                // Only a whole 2xx answer counts; anything written is dropped.
                files::remove(tmp, BaseDir::Temporary);
                llog("Network error - download failed");
                return;
            }
            if (e.phase != TransferEvent::Phase::Ended) {
                if (progress) progress(options);
                return;
            }
            const BaseDir target = contentDir();
            const std::string to = folder + "/" + name;
            // A file already in the content folder is kept and the new bytes are dropped. The
            // picture is still marked below, so a mark missing from the state is restored.
            if (!files::exists(to, target)) {
                auto bytes = files::readFile(tmp, BaseDir::Temporary);
                if (!bytes || !files::writeFile(to, *bytes, target)) {
                    files::remove(tmp, BaseDir::Temporary);
                    llog("Network error - download failed");
                    return;
                }
            }
            files::remove(tmp, BaseDir::Temporary);
            // The mark follows the write, so a failed copy leaves the picture counted as missing.
            // It is also saved before onComplete, which may start the next scan and relies on it.
            mark(str(options["licence"]), str(options["set"]), name);
            saveData();
            if (onComplete) onComplete(options);
        });
}

// Starts at most one download per call and returns; the completion callback calls it again, and
// that call scans from the beginning. The scan moves on because finished pictures are marked by
// then.
void ImageManager::tryPreloadProcess() {
    if (!online_) {
        llog(" game offline, return");
        return;
    }
    if (!preload_) {
        llog(" preload all done");
        return;
    }
    if (!contentServices().connexionIsUp()) {
        llog(" connexion is down ");
        contentServices().after(kRetryOfflineMs, [this] { tryPreloadProcess(); });
        return;
    }
    auto missing = [this](const std::string& lic, const std::string& set, const Value& bank,
                          long n) {
        return !state_["downloadCache"][lic][set][getFileName(bank, n)].truthy();
    };
    // Goes number by number across the banks, so early downloads are spread over the series
    // instead of filling the first bank. These follow each other without a pause.
    for (long n = 1; n <= 5; ++n)
        for (const auto& [lic, sets] : keyed(state_["bank"]))
            for (const auto& [set, bank] : keyed(sets))
                if (pictureCount(bank) > n && missing(lic, set, bank, n)) {
                    downloadImage(pictureRecord(bank, getFileName(bank, n)),
                                  [this](const Value&) { tryPreloadProcess(); });
                    return;
                }
    for (const auto& [lic, sets] : keyed(state_["bank"]))
        for (const auto& [set, bank] : keyed(sets)) {
            const long nb = pictureCount(bank);
            for (long n = 1; n <= nb; ++n)
                if (missing(lic, set, bank, n)) {
                    downloadImage(pictureRecord(bank, getFileName(bank, n)), [this](const Value&) {
                        // The remaining pictures are spaced by kNextPictureMs, one second between
                        // the end of one and the next scan.
                        contentServices().after(kNextPictureMs, [this] { tryPreloadProcess(); });
                    });
                    return;
                }
        }
    // Reached only when neither pass found a missing picture; later calls then stop at the check
    // near the top.
    preload_ = false;
}

}  // namespace app
