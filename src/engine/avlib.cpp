/*
 * Binds the engine's FFmpeg function pointers at run time through dlopen and dlsym. load() runs
 * open() once, in a static initialiser, and keeps its error text: concurrent callers wait for that
 * run, and a failure is not retried. gLoaded is set only after the pointers, so a thread that sees
 * loaded() return true can call through them.
 */
#include "engine/avlib.h"

#include <dlfcn.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswscale/version.h>
}

namespace engine {

// decltype only takes the type from FFmpeg's header, so this adds no link reference to ::name.
#define KIDSAPP_AV_DEFINE(name) decltype(&::name) name = nullptr;
KIDSAPP_AV_FUNCTIONS(KIDSAPP_AV_DEFINE)
#undef KIDSAPP_AV_DEFINE

namespace av {

namespace {
std::atomic<bool> gLoaded{false};

// Kept open for good: decoders and demuxers keep pointers into their tables.
std::string open() {
    // Major numbers come from the headers compiled against, as another major may change struct
    // layouts.
    const std::string names[] = {
        "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
        "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
    };
    std::vector<void*> libs;
    for (const std::string& n : names) {
        void* lib = dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            return "cannot load " + n + (e ? std::string(": ") + e : "");
        }
        libs.push_back(lib);
    }
    auto find = [&](const char* name) -> void* {
        for (void* lib : libs)
            if (void* f = dlsym(lib, name)) return f;
        return nullptr;
    };
    std::string missing;
// Pointers that are found stay set even if others are missing; sws_scale alone missing gives
// "FFmpeg lacks sws_scale".
#define KIDSAPP_AV_FIND(name)                                  \
    if (void* f = find(#name))                                 \
        engine::name = reinterpret_cast<decltype(&::name)>(f); \
    else                                                       \
        missing += std::string(missing.empty() ? "" : ", ") + #name;
    KIDSAPP_AV_FUNCTIONS(KIDSAPP_AV_FIND)
#undef KIDSAPP_AV_FIND
    if (!missing.empty()) return "FFmpeg lacks " + missing;
    // Calls through the pointer just bound, so it must follow the missing check.
    av_log_set_level(AV_LOG_FATAL);  // our own log lines say why a file or source failed
    return {};
}
}  // namespace

bool load(std::string* why) {
    static const std::string failure = [] {
        std::string e = open();
        gLoaded = e.empty();
        return e;
    }();
    if (why) *why = failure;
    return failure.empty();
}

bool loaded() { return gLoaded; }

void loadInBackground() {
    if (gLoaded) return;
    // Kept until the end: its destructor waits for a load still under way at exit.
    static std::once_flag once;
    static std::future<void> pending;
    // Assigning pending a second time would block until the first load ended; call_once prevents
    // that.
    std::call_once(once, [] { pending = std::async(std::launch::async, [] { load(); }); });
}

}  // namespace av
}  // namespace engine
