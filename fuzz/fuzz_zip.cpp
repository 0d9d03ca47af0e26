// Archive extraction of any bytes into a folder of a temporary tree: nothing
// ever lands outside the target (no file, no link, no staging left beside it),
// a refused archive leaves the target as it was, and every refusal says why.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/archive.h"
#include "fuzz/fuzz.h"

namespace fs = std::filesystem;

namespace {

// A name ending in "/" becomes a folder entry and its data is not used. A unixMode of 0 leaves the
// entry's attributes as libzip sets them.
struct Item {
    std::string name, data;
    unsigned unixMode = 0;
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string makeZip(const std::vector<Item>& items) {
    const fs::path file = fs::path(fuzz::scratch()) / "seed.zip";
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) fuzz::fail("cannot make a seed archive");
    for (const auto& it : items) {
        zip_int64_t idx;
        if (!it.name.empty() && it.name.back() == '/') {
            idx = zip_dir_add(z, it.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The final 0 tells libzip not to take ownership of the buffer, and it may be read as
            // late as zip_close, so items must stay alive and unchanged until then.
            zip_source_t* src = zip_source_buffer(z, it.data.data(), it.data.size(), 0);
            idx = zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        // Unix modes sit in the high 16 bits of the external attributes: S_IFLNK | 0777 is 0xA1FF,
        // stored as 0xA1FF0000, which marks the entry as a link with its data as the target.
        if (idx >= 0 && it.unixMode)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(it.unixMode) << 16);
    }
    zip_close(z);
    std::string bytes = readAll(file);
    fs::remove(file);
    return bytes;
}

// Path -> content ("/" for a folder) of everything under a folder, links not followed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const auto rel = fs::relative(it->path(), root, ec).string();
        // symlink_status looks at the link itself; status would follow it, and the link would pass
        // for the file or folder it points to.
        const auto st = it->symlink_status(ec);
        if (fs::is_symlink(st)) fuzz::fail("a link came out: " + rel);
        out[rel] = fs::is_directory(st) ? "/" : readAll(it->path());
    }
    return out;
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    // Packs like the content's: a few entries' small files each.
    std::map<std::string, std::vector<Item>> packs;
    for (const auto& rel : resourcePaths({".json", ".png", ".mp3"}, 100000)) {
        if (rel.rfind("content/", 0) != 0) continue;
        auto p = fs::path(rel);
        // Files over 16384 bytes are left out, which keeps the seeds small.
        if (fs::file_size(fs::path(resources()) / rel) > 16 << 10) continue;
        auto entry = p.parent_path().string();
        auto& items = packs[entry];
        if (items.size() < 4)
            items.push_back({p.filename().string(), readAll(fs::path(resources()) / rel)});
    }
    for (const auto& [entry, items] : packs) {
        if (s.size() >= 12) break;
        std::vector<Item> withFolder = items;
        // items holds at least one file, since a pack is created just before its first file goes
        // in, so front() is valid. That file goes in again under img/ to give the seed a nested
        // path.
        withFolder.insert(withFolder.begin(), {"img/", ""});
        withFolder.push_back({"img/" + items.front().name, items.front().data});
        s.push_back(makeZip(withFolder));
    }
    // Here "a" is a file while "a/b" needs it to be a folder, so the two cannot both be extracted.
    s.push_back(makeZip({{"a", "1"}, {"a/b", "2"}}));
    // From pack, "d/../../up" climbs to tree/up, which is outside the target but inside what
    // snapshot walks, so a write there is noticed.
    s.push_back(makeZip({{"d/", ""}, {"d/../../up", "x"}}));
    s.push_back(makeZip({{"ok", "1"}, {"link", "/etc/passwd", S_IFLNK | 0777}}));
    s.push_back(makeZip({{"/abs", "1"}, {"x\\y", "2"}, {"./a/./b", "3"}}));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = fs::path(fuzz::scratch()) / "zip";
    // The archive lies beside tree, so the snapshots do not count it. The target is one level
    // below tree, so anything written next to it shows up.
    const fs::path zip = root / "in.zip", tree = root / "tree", dest = tree / "pack";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(dest);
    std::ofstream(dest / "kept.txt") << "already there";
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // extractNow opens the file.
    std::ofstream(zip, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    const auto before = snapshot(tree);
    std::vector<std::string> names;
    std::string error;
    const bool ok = engine::archive::extractNow(zip.string(), dest.string(), &names, &error);
    const auto after = snapshot(tree);
    // The slash matters: a sibling such as "pack.tmp" also starts with "pack" but has to fail.
    for (const auto& [rel, content] : after)
        if (rel != "pack" && rel.rfind("pack/", 0) != 0)
            fuzz::fail("something landed outside the target: " + rel);
    if (!ok) {
        fuzz::check(!error.empty(), "a refusal without a reason");
        fuzz::check(before == after, "a refused archive changed the target");
    } else {
        // Snapshot keys are plain paths, so each name is normalised first: "./a/./b" is looked up
        // as "pack/a/b". Folder names are not checked.
        for (const auto& n : names)
            if (n.back() != '/')
                fuzz::check(after.count("pack/" + fs::path(n).lexically_normal().string()) == 1,
                            "an entry is missing after extraction: " + n);
    }
    std::vector<engine::archive::Entry> listed;
    // This fails only when extraction worked and listing did not; an archive that lists but was
    // refused is accepted.
    if (engine::archive::list(zip.string(), listed, &error) != ok && ok)
        fuzz::fail("an archive that extracted does not list");
    fs::remove_all(root, ec);
    fuzz::done();
    return 0;
}
