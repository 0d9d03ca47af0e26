// Unpacking a downloaded pack beside the installed copy, and the check that an
// installed copy's pictures are whole.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

namespace {

// Where a pack is assembled, in the content folder, before it replaces the installed copy.
const std::string kStaging = ".staging/";

// Whether a picture file is whole: its format's signature at the start and its end
// marker at the end (a PNG's IEND chunk, a JPEG's end-of-image mark). Other files pass.
bool intactPicture(const std::string& rel, BaseDir base) {
    auto dot = rel.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : rel.substr(dot + 1);
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "png" && ext != "jpg" && ext != "jpeg") return true;
    auto full = files::path(rel, base);
    if (!full) return false;
    std::ifstream in(*full, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size < 20) return false;
    unsigned char head[8] = {}, tail[12] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head), 8);
    in.seekg(size - 12);
    in.read(reinterpret_cast<char*>(tail), 12);
    if (!in) return false;
    // The decoder goes by the data, not the name: either format passes under either name.
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (std::memcmp(head, sig, 8) == 0) return std::memcmp(tail, iend, 12) == 0;
    // Some writers leave a byte or two after the end mark.
    bool end = false;
    for (int i = 0; i + 1 < 12; ++i) end |= tail[i] == 0xff && tail[i + 1] == 0xd9;
    return head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff && end;
}

}  // namespace

bool ContentManager::picturesIntact(const std::string& path, double ts) {
    if (!safePath(path)) return true;
    if (auto it = intact_.find(path); it != intact_.end() && it->second.first == ts)
        return it->second.second;
    bool ok = true;
    std::vector<std::string> todo{path};
    while (ok && !todo.empty()) {
        const std::string dir = todo.back();
        todo.pop_back();
        for (const auto& name : files::list(dir, contentDir())) {
            const std::string rel = dir + "/" + name;
            if (files::isDirectory(rel, contentDir())) {
                todo.push_back(rel);
            } else if (!intactPicture(rel, contentDir())) {
                llog("damaged picture " + rel);
                ok = false;
                break;
            }
        }
    }
    intact_[path] = {ts, ok};
    return ok;
}

void ContentManager::extractContentLocally(const std::string& name, BaseDir base) {
    const bool thumbs = name == "thumbs";
    auto p = fullIdParts(name);
    while (p.size() < 3) p.push_back("none");
    const std::string unpack = "unpack/" + name;
    const std::string dest = thumbs ? std::string() : "content/" + p[0] + "/" + p[1] + "/" + p[2];
    auto failed = [this, name, unpack, base, thumbs](const std::string& why) {
        llog(std::string(thumbs ? "THUMB Unzip error" : "Unzip Error") + " " + name + ": " + why);
        files::removeTree(unpack, BaseDir::Temporary);
        files::remove(name, base);
        // A refused or broken pack is a failed download of that pack.
        if (phase_ == Phase::normal && downloadQueues_[name].isTable()) {
            currentDownload_.clear();
            retrievalFailed("Network error - download failed (bad archive)");
            return;
        }
        if (++failCount_[name] > 3) {
            initQueue_.erase(name);
            initOrder_.erase(std::remove(initOrder_.begin(), initOrder_.end(), name),
                             initOrder_.end());
        }
        currentDownload_.clear();
        tryInitDone();
    };
    files::removeTree(unpack, BaseDir::Temporary);
    contentServices().extract(
        name, base, unpack, BaseDir::Temporary,
        [this, name, base, unpack, dest, thumbs, p, failed](
            bool ok, const std::vector<std::string>& entries, const std::string& error) {
            if (!ok) {
                failed(error.empty() ? "extraction failed" : error);
                return;
            }
            for (const auto& entry : entries) {
                std::string rel = entry;
                while (!rel.empty() && rel.back() == '/') rel.pop_back();
                if (!safePath(rel)) {
                    failed("unsafe entry name");
                    return;
                }
            }
            llog("UNZIP " + name);
            const BaseDir target = contentDir();
            // A pack is assembled beside the installed copy, which stays in use until
            // the new one is whole and then gives way to it in one move: a dropped,
            // refused or broken update never leaves the entry without its files.
            const std::string staging = thumbs ? std::string() : kStaging + name;
            const std::string into = thumbs ? std::string() : staging;
            if (!thumbs) {
                files::removeTree(staging, target);
                files::makeDir(staging, target);
            }
            // The entry's own content.json goes last: until every other file is in
            // place the old copy stays, so a pack copied halfway is still stale.
            std::vector<std::string> order;
            for (const auto& entry : entries)
                if (entry != "content.json") order.push_back(entry);
            if (std::find(entries.begin(), entries.end(), "content.json") != entries.end())
                order.push_back("content.json");
            // The unpacked files are moved in, not copied: one flush for the pack
            // rather than a read, a write and a flush per file.
            std::vector<std::pair<std::string, std::string>> moves;
            for (const auto& entry : order) {
                if (!entry.empty() && entry.back() == '/') {
                    files::makeDir(into.empty() ? entry : into + "/" + entry, target);
                    continue;
                }
                moves.emplace_back(unpack + "/" + entry, into.empty() ? entry : into + "/" + entry);
            }
            std::string bad;
            if (!files::moveFiles(moves, BaseDir::Temporary, target, &bad)) {
                const std::string prefix = unpack + "/";
                if (!thumbs) files::removeTree(staging, target);
                failed("cannot copy " +
                       (bad.rfind(prefix, 0) == 0 ? bad.substr(prefix.size()) : bad));
                return;
            }
            std::string why;
            if (!thumbs && !files::replaceFolder(staging, dest, target, &why)) {
                files::removeTree(staging, target);
                failed("cannot install: " + why);
                return;
            }
            if (!thumbs) intact_.erase(dest);
            files::removeTree(unpack, BaseDir::Temporary);
            files::remove(name, base);
            if (thumbs) {
                initQueue_["thumbs"] = true;
            } else if (phase_ == Phase::normal) {
                if (downloadQueues_[name].isTable())
                    downloadQueues_[name].set("downloadStatus", 100);
            } else {
                initQueue_[name] = true;
            }
            if (p[0] == "loc") fillLoc(p[2]);
            freeSlotAndContinue();
        });
}

}  // namespace app
