/*
 * Fills the function pointers declared in the header from the installed libcurl at run time. One
 * macro list drives both the definitions and the symbol lookups, so a name added to it is defined
 * and resolved together. The outcome of the first attempt is kept and given to later callers.
 */
#include "engine/curllib.h"

#include <dlfcn.h>

namespace engine {

#define KIDSAPP_CURL_DEFINE(name) decltype(&::name) name = nullptr;
KIDSAPP_CURL_FUNCTIONS(KIDSAPP_CURL_DEFINE)
#undef KIDSAPP_CURL_DEFINE

namespace curllib {

namespace {
bool gLoaded = false;

// Kept open for good, as a linked library would be.
std::string open() {
    const char* name = "libcurl.so.4";
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        return std::string("cannot load ") + name + (e ? std::string(": ") + e : "");
    }
    std::string missing;
#define KIDSAPP_CURL_FIND(name)                                \
    if (void* f = dlsym(lib, #name))                           \
        engine::name = reinterpret_cast<decltype(&::name)>(f); \
    else                                                       \
        missing += std::string(missing.empty() ? "" : ", ") + #name;
    KIDSAPP_CURL_FUNCTIONS(KIDSAPP_CURL_FIND)
#undef KIDSAPP_CURL_FIND
    if (!missing.empty()) return std::string(name) + " lacks " + missing;
    // This is the engine pointer set just above, so the check for missing names has to come before
    // the call.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return "cannot set up the network library";
    return {};
}
}  // namespace

bool load(std::string* why) {
    // The static runs the lambda once, so a failed load is not retried.
    static const std::string failure = [] {
        std::string e = open();
        gLoaded = e.empty();
        return e;
    }();
    if (why) *why = failure;
    return failure.empty();
}

bool loaded() { return gLoaded; }

}  // namespace curllib
}  // namespace engine
