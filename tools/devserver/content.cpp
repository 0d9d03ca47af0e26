/*
 * Serves a folder of sample content as a JSON catalogue, as zip packs built on request and as
 * pictures. The catalogue and the packs read the same type/licence/id folders and shift the ts of
 * content.json by the same amount, so the two agree on how new an entry is. A client goes from the
 * catalogue to the s3file service, which turns a full id into a pack URL, and then to the pack
 * route, which keeps each archive it has built in shared state. Static initialisation registers
 * install, which adds these routes to a server when it is constructed with a content folder.
 */
#include "devserver/content.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

namespace devserver::content {
namespace fs = std::filesystem;

namespace {

// Table-driven CRC-32 in the bit-reversed form that zip uses. The table is filled once, on the
// first call, and the language makes that initialisation thread-safe. An empty string gives 0,
// since the start value and the final XOR cancel out.
uint32_t crc32(const std::string& data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One round per bit: shift right, and fold in the polynomial when a 1 falls out. For i
            // = 128 seven shifts leave 1, and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Low byte first, as zip requires: 300 (0x012C) is written as 2C 01. Bits above the sixteenth are
// dropped.
void put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Accepts a single path component, to be checked before the name is joined to a folder. Two dots
// anywhere are refused, so "a..b" fails as well as "..".
bool safeName(const std::string& s) {
    if (s.empty() || s.front() == '.' || s.find("..") != std::string::npos) return false;
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c < 0x20) return false;
    return true;
}

// Entries shipped with the app but never offered by the server.
bool serverEntry(const std::string& type, const std::string& licence) {
    return !(type == "interface" && (licence == "collection" || licence == "games"));
}

Json withServerTs(Json rec) {
    // Checked on the double first: a ts of 1e300 has no integer to become.
    const double raw = rec.contains("ts") && rec["ts"].is_number() ? rec["ts"].get<double>() : 0;
    // A missing, non-numeric or out-of-range ts counts as 0, so the result is then just
    // kServerTsBump. A fraction is cut off: 1500.7 becomes 1500 and leaves as 2500.
    const long long ts = raw > -1e15 && raw < 1e15 ? static_cast<long long>(raw) : 0;
    rec["ts"] = ts + kServerTsBump;
    return rec;
}

// The files of an entry's folder as pack entries, content.json with the server's ts.
std::vector<std::pair<std::string, std::string>> packEntries(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) paths.push_back(it->path());
    // Directory order is unspecified, so sorting is what makes the same folder give the same
    // archive each time.
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        // Names are relative to the entry's folder and use forward slashes, as zip expects. The
        // test below therefore matches only the content.json at the top, not one in a subfolder.
        std::string rel = fs::relative(p, folder).generic_string();
        auto bytes = readFile(p);
        if (!bytes) continue;
        if (rel == "content.json") {
            // Parsing without exceptions: a content.json that is not valid JSON is packed byte for
            // byte as it stands.
            Json j = Json::parse(*bytes, nullptr, false);
            if (!j.is_discarded()) bytes = withServerTs(j).dump(2);
        }
        out.emplace_back(rel, *bytes);
    }
    return out;
}

// Shared by the copies of the pack handler; lock guards packs. Nothing removes an entry, so a pack
// keeps its first contents for as long as the server lives.
struct State {
    std::mutex lock;
    std::map<std::string, std::string> packs;  // full id -> zip bytes
};

}  // namespace

// Writes a local header and the data per entry, while the matching directory records gather in
// central and go in after the last entry. There is no zip64 support: the archive must stay below 4
// GiB and below 65536 entries. An empty list gives just the 22-byte end record.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    for (const auto& [name, data] : entries) {
        // Taken before the header is written, because the directory record must point at the
        // header's start. A first entry "a.txt" of 10 bytes takes 30 + 5 + 10 bytes, so the second
        // one has offset 45.
        const uint32_t offset = uint32_t(out.size());
        const uint32_t crc = crc32(data);
        out += "PK\x03\x04";
        // Version 20, no flags, method 0 (stored), time 0, and a date field of month 1, day 1 (1
        // << 5 | 1). The fixed time keeps the archive identical for identical input.
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0x21);
        // Stored data has equal compressed and plain sizes, hence the same number twice.
        put32(out, crc), put32(out, uint32_t(data.size())), put32(out, uint32_t(data.size()));
        put16(out, uint32_t(name.size())), put16(out, 0);
        out += name;
        out += data;
        central += "PK\x01\x02";
        put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0);
        put16(central, 0), put16(central, 0x21);
        put32(central, crc), put32(central, uint32_t(data.size())),
            put32(central, uint32_t(data.size()));
        put16(central, uint32_t(name.size())), put16(central, 0), put16(central, 0);
        put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
        central += name;
    }
    const uint32_t cdOffset = uint32_t(out.size());
    out += central;
    out += "PK\x05\x06";
    put16(out, 0), put16(out, 0), put16(out, uint32_t(entries.size())),
        put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(central.size())), put32(out, cdOffset), put16(out, 0);
    return out;
}

// Walks type, licence and id folders and keys the result by full id: content/song/free/abc becomes
// "song.free.abc" with path "song/free/abc". A missing content folder gives an empty object.
Json catalogue(const std::string& contentDir) {
    Json data = Json::object();
    const fs::path root = fs::path(contentDir) / "content";
    std::error_code ec;
    for (auto& t : fs::directory_iterator(root, ec)) {
        if (!t.is_directory()) continue;
        const std::string type = t.path().filename().string();
        for (auto& l : fs::directory_iterator(t.path(), ec)) {
            const std::string lic = l.path().filename().string();
            if (!l.is_directory() || !serverEntry(type, lic) || type == "words") continue;
            for (auto& e : fs::directory_iterator(l.path(), ec)) {
                auto text = readFile(e.path() / "content.json");
                if (!text) continue;
                Json rec = Json::parse(*text, nullptr, false);
                // Only objects go on, since the steps below set members by key.
                if (rec.is_discarded() || !rec.is_object()) continue;
                const std::string id = e.path().filename().string();
                const std::string fullid = type + "." + lic + "." + id;
                rec = withServerTs(rec);
                // The folder names override whatever the file says, so that an id sent back by the
                // client leads to this folder again.
                rec["type"] = type, rec["licence"] = lic, rec["id"] = id, rec["fullid"] = fullid;
                rec["path"] = type + "/" + lic + "/" + id;
                size_t size = 0;
                // Counts the bytes as packed, with content.json already rewritten, but not the zip
                // headers.
                for (auto& [n, b] : packEntries(e.path())) size += b.size();
                rec["filesize"] = size;
                if (!rec.contains("rights")) rec["rights"] = Json::object();
                data[fullid] = rec;
            }
        }
    }
    return data;
}

void install(Server& server) {
    const std::string dir = server.options().contentDir;
    if (dir.empty()) return;
    // The server copies a route for each request and a mutex cannot be copied, so the handler
    // holds a pointer and its copies share one cache.
    auto state = std::make_shared<State>();
    server.addService("catalog", "content/available", [dir](Call& call) {
        call.respond({{"data", catalogue(dir)}});
    });
    server.addService("s3file", "s3file/get", [dir](Call& call) {
        auto fullid = call.str("fullid").value_or("");
        // Asked at call time: install runs in the server's constructor, before start() has settled
        // the port.
        const std::string base = call.server.baseUrl();
        if (fullid == "thumbs" || fullid == "content.json") {
            call.errorMessage("no such file");
            return;
        }
        std::vector<std::string> parts;
        std::stringstream ss(fullid);
        for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
        if (parts.size() != 3 || !safeName(parts[0]) || !safeName(parts[1]) ||
            !safeName(parts[2]) ||
            !fs::is_directory(fs::path(dir) / "content" / parts[0] / parts[1] / parts[2])) {
            call.errorMessage("no such file");
            return;
        }
        call.respond({{"fileurl", base + "/packs/" + fullid + ".zip"}});
    });
    server.addRoute("packs", "GET", "/packs/([^/]+)\\.zip", [dir, state](const RawRequest& r) {
        RawResponse res;
        const std::string fullid = r.matches.size() > 1 ? r.matches[1] : "";
        std::vector<std::string> parts;
        std::stringstream ss(fullid);
        for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
        // The parts are indexed only when there are exactly three; the test below checks the names
        // before the disk is touched.
        const fs::path folder = parts.size() == 3
                                    ? fs::path(dir) / "content" / parts[0] / parts[1] / parts[2]
                                    : fs::path();
        if (parts.size() != 3 || !safeName(parts[0]) || !safeName(parts[1]) ||
            !safeName(parts[2]) || !fs::is_directory(folder)) {
            res.status = 404;
            res.body = "no such pack";
            return res;
        }
        // Held while the pack is built, so two requests for one pack build it once.
        std::lock_guard<std::mutex> g(state->lock);
        auto it = state->packs.find(fullid);
        if (it == state->packs.end())
            it = state->packs.emplace(fullid, makeZip(packEntries(folder))).first;
        res.contentType = "application/zip";
        res.body = it->second;
        return res;
    });
    // Bucket objects: image-bank pictures and thumbnails, by object name.
    server.addRoute("bucket", "GET", "/bucket/([^/]+)", [dir](const RawRequest& r) {
        RawResponse res;
        const std::string name = r.matches.size() > 1 ? r.matches[1] : "";
        // The images folder is tried first, so a name present in both folders gives the image-bank
        // picture.
        for (const auto& folder : {fs::path(dir) / "content" / "images", fs::path(dir) / "thumb"}) {
            if (!safeName(name)) break;
            if (auto bytes = readFile(folder / name)) {
                res.contentType = "image/png";
                res.body = *bytes;
                return res;
            }
        }
        res.status = 404;
        res.body = "no such object";
        return res;
    });
    server.addStaticDir("videohost", "/videohost", (fs::path(dir) / "videohost").string());
}

namespace {
// The comma expression turns the call into an initialiser, which is what makes it run without
// anyone calling it.
const bool registered = (registerExtension("content", install), true);
}

}  // namespace devserver::content
