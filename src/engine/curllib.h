// The network library, loaded when the first transfer starts. It brings about
// thirty libraries of its own (TLS, Kerberos, LDAP, SSH), some set up by their
// constructors as they load, which a start that sends nothing never uses: the
// program links none of them, and `curllib::load()` opens the installed version.
//
// Each function net.cpp calls is a pointer of the same name in namespace engine,
// so its calls read as plain library calls; they are set by a successful
// `curllib::load()` and null before.
#pragma once

#include <curl/curl.h>

#include <string>

#define KIDSAPP_CURL_FUNCTIONS(X) \
    X(curl_easy_cleanup)          \
    X(curl_easy_getinfo)          \
    X(curl_easy_init)             \
    X(curl_easy_perform)          \
    X(curl_easy_setopt)           \
    X(curl_easy_strerror)         \
    X(curl_global_init)           \
    X(curl_multi_add_handle)      \
    X(curl_multi_cleanup)         \
    X(curl_multi_info_read)       \
    X(curl_multi_init)            \
    X(curl_multi_perform)         \
    X(curl_multi_poll)            \
    X(curl_multi_remove_handle)   \
    X(curl_slist_append)          \
    X(curl_slist_free_all)

namespace engine {

#define KIDSAPP_CURL_DECLARE(name) extern decltype(&::name) name;
KIDSAPP_CURL_FUNCTIONS(KIDSAPP_CURL_DECLARE)
#undef KIDSAPP_CURL_DECLARE

namespace curllib {
// Opens the library once and sets it up (main thread; later calls give the first
// answer). False, with the reason in why, when it or one of the functions is missing.
bool load(std::string* why = nullptr);
// Whether it is open (without opening it).
bool loaded();
}  // namespace curllib

}  // namespace engine
