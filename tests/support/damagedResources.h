// A resources folder that is the build's but for the files a test damages: the
// folders on the way to a changed file are real, everything else links to the
// build's copy, so a damaged variant costs a few links rather than a copy.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testsupport {

class DamagedResources {
  public:
    explicit DamagedResources(std::string from = KIDSAPP_TEST_RESOURCES) : from_(std::move(from)) {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "kidsapp-damaged-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a resources folder");
        root_ = tmpl;
        linkChildren(from_, root_);
    }
    ~DamagedResources() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    DamagedResources(const DamagedResources&) = delete;
    DamagedResources& operator=(const DamagedResources&) = delete;

    const std::string& root() const { return root_; }

    // The build's text of a resources file.
    std::optional<std::string> original(const std::string& rel) const {
        std::ifstream in(from_ + "/" + rel, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void write(const std::string& rel, const std::string& text) {
        const std::string p = own(rel);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    void remove(const std::string& rel) {
        std::error_code ec;
        std::filesystem::remove(own(rel), ec);
    }

  private:
    static void linkChildren(const std::filesystem::path& from, const std::filesystem::path& to) {
        for (const auto& e : std::filesystem::directory_iterator(from))
            std::filesystem::create_symlink(e.path(), to / e.path().filename());
    }
    // Makes every folder on the way to rel a real one; gives rel's full path with
    // no link left in its place.
    std::string own(const std::string& rel) {
        namespace fs = std::filesystem;
        fs::path at = root_, src = from_;
        const fs::path r(rel);
        for (auto it = r.begin(); it != r.end(); ++it) {
            at /= *it;
            src /= *it;
            const bool last = std::next(it) == r.end();
            if (fs::is_symlink(at)) {
                fs::remove(at);
                if (!last) {
                    fs::create_directory(at);
                    linkChildren(src, at);
                }
            } else if (!last && !fs::exists(at)) {
                fs::create_directory(at);
            }
        }
        return at.string();
    }

    std::string from_, root_;
};

}  // namespace testsupport
