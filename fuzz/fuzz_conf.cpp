// Configuration loading with one of its files replaced by any bytes: the base
// file, the branch list, the start-up list, a branch overlay, an area file or
// a file read by parts. Loading and the first uses never fail.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "fuzz/fuzz.h"

namespace fs = std::filesystem;

namespace {

struct Role {
    const char* file;   // under conf/
    const char* local;  // conf/local.json to use with it, or null for the shipped one
};
const Role kRoles[] = {{"core.json", nullptr},        {"local.json", nullptr},
                       {"subconflist.json", nullptr}, {"fz/core.json", R"(["fz"])"},
                       {"licences.json", nullptr},    {"licences/activities.json", nullptr},
                       {"logo.json", nullptr},        {"fz/licences.json", R"(["fz"])"}};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A copy of the shipped conf folder to change, made once.
const fs::path& confDir() {
    static const fs::path dir = [] {
        fs::path res = fs::path(fuzz::scratch()) / "res";
        fs::create_directories(res);
        fs::copy(fs::path(fuzz::resources()) / "conf", res / "conf", fs::copy_options::recursive);
        engine::files::configure(res.string(), (fs::path(fuzz::scratch()) / "data").string());
        return res / "conf";
    }();
    return dir;
}

// Puts a file's content back as it was (or removes it) when the run ends.
struct Restore {
    fs::path path;
    bool existed;
    std::string old;
    explicit Restore(fs::path p) : path(std::move(p)) {
        existed = fs::exists(path);
        if (existed) old = readAll(path);
    }
    ~Restore() {
        if (existed)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
        else
            fs::remove(path);
    }
};

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    const auto paths = resourcePaths({".json"});
    for (size_t role = 0; role < std::size(kRoles); ++role) {
        std::string name = kRoles[role].file;
        if (name.rfind("fz/", 0) == 0) name = name.substr(3);
        for (const auto& rel : paths) {
            // the shipped file of the role, and every branch's version of it
            if (rel.rfind("conf/", 0) != 0 || fs::path(rel).filename() != fs::path(name).filename())
                continue;
            std::ifstream in(fs::path(resources()) / rel, std::ios::binary);
            s.push_back(std::string(1, char(role)) +
                        std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    for (const char* hostile :
         {"\x00{\"languages\":\"fr\"}", "\x00{\"languages\":{\"available\":\"en\",\"default\":7}}",
          "\x00[1,2,3]", "\x01[\"../..\",\"fz\",\"\"]", "\x02[\"core\",\"licences|x\",7]",
          "\x03{\"scenes\":{\"home\":\"nil\"},\"languages\":[\"en\"]}"})
        s.push_back(std::string(hostile, 1) + std::string(hostile + 1));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const fs::path& conf = confDir();
    const Role& role = kRoles[data[0] % std::size(kRoles)];
    const fs::path target = conf / role.file;
    Restore keepTarget(target), keepLocal(conf / "local.json");
    fs::create_directories(target.parent_path());
    if (role.local) std::ofstream(conf / "local.json", std::ios::trunc) << role.local;
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    auto& g = app::gameConfLoader();
    g.reset();
    engine::Value record = g.load();
    fuzz::check(record.isTable(), "the configuration is not a record");
    g.getConf("licences");
    g.getMultiConf("licences|activities");
    g.getSubConf("logo", "en", "default");
    engine::Value languages = record.get("languages");
    fuzz::check(languages.isNil() || languages.isTable(), "languages kept in a wrong shape");
    for (size_t i = 1; i <= languages.get("available").size(); ++i)
        fuzz::check(languages.get("available").at(i).isString(), "a language that is no code");
    g.reset();
    fuzz::done();
    return 0;
}
