// The save-file reader on any bytes, with a companion that matches, none, a
// pair left aside by an interrupted save, or a companion of its own; then the
// owners of the four save files start from what it gives.
#include <filesystem>
#include <fstream>

#include "app/net/netManager.h"
#include "app/net/sessionManager.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netPlatform.h"
#include "corelib/net/push.h"
#include "corelib/tools/loadSave.h"
#include "engine/files.h"
#include "fuzz/fuzz.h"

namespace fs = std::filesystem;

namespace {

const char* const kNames[] = {"netCore", "netUsers", "notifData", "sessionStore"};

const fs::path& documents() {
    static const fs::path dir = [] {
        const fs::path data = fs::path(fuzz::scratch()) / "data";
        engine::files::configure(fuzz::resources(), data.string());
        return fs::path(engine::files::root(engine::BaseDir::Documents));
    }();
    return dir;
}

void put(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    // Records as the owners save them, and the resources' JSON as other records.
    const char* records[] = {
        R"({"users":{"12":{"user_token":"t","items":["a.b"],"admin":true}},"current":"12"})",
        R"({"users":{"7":{"mode":"email","email":"a@b.c"}},"current_user_id":7,"current_mode":"email"})",
        R"({"pushEnabled":true,"token":"abc","status":{"pw":"done","quill":"none"},"last":1e300})",
        R"({"seed":5,"count":-1e300,"sessions":[{"game":1,"actions":[1,2,3]}]})"};
    for (int name = 0; name < 4; ++name)
        for (int mode = 0; mode < 4; ++mode)
            s.push_back(std::string(1, char(name * 4 + mode)) + records[name]);
    for (auto& text : resourceFiles({".json"}, 20, 4096)) s.push_back(std::string(1, '\0') + text);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const fs::path& docs = documents();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(docs, ec)) fs::remove_all(e.path(), ec);
    const std::string name = kNames[(data[0] / 4) % 4];
    const int mode = data[0] % 4;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (mode) {
        case 0:  // a pair that matches
            put(docs / name, bytes);
            put(docs / ("H" + name), corelib::platform::md5Hex(bytes));
            break;
        case 1:  // no companion
            put(docs / name, bytes);
            break;
        case 2:  // a save interrupted after both files were written aside
            put(docs / (name + ".pending"), bytes);
            put(docs / ("H" + name + ".pending"), corelib::platform::md5Hex(bytes));
            break;
        default: {  // a companion of its own, after the last NUL
            auto cut = bytes.rfind('\0');
            put(docs / name, bytes.substr(0, cut));
            if (cut != std::string::npos) put(docs / ("H" + name), bytes.substr(cut + 1));
        }
    }
    engine::Value v = corelib::loadSave::loadTableAndCheck(name);
    if (mode == 1) fuzz::check(v.isNil(), "a save without its companion was taken");

    // The owners load their files at start and must take whatever the reader gives.
    auto& core = corelib::netCore();
    core.isAdmin();
    core.getAb("voice");
    core.isItemOwned("a.b");
    corelib::pushManager();
    auto& session = app::sessionManager();
    session.init();
    session.getCount();
    session.getSessionData();
    app::networkManager().init();
    app::networkManager().getUserId();
    app::resetNetworkManager();
    app::resetSessionManager();
    corelib::resetPushManager();
    corelib::resetNetCore();
    fuzz::done();
    return 0;
}
