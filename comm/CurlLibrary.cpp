/*
 * Loads libcurl at run time and hands out a table of its functions, or null when the library or
 * one of the listed functions cannot be had. The table is filled once and shared by the whole
 * process, so a failed load is not tried again and later callers get the same reason.
 */
#include "comm/CurlLibrary.h"

#include <type_traits>

#include "platform/SharedLibrary.h"

namespace {

// The soname of libcurl 7 and 8, whatever its TLS flavour.
constexpr const char* CURL_LIBRARY_NAME = "libcurl.so.4";

// calls may be partly filled while loaded is false, so Curl() gives it out only when loaded is
// true.
struct CLoadedCurl {
    CCurlLibrary calls;
    std::string why;
    bool loaded = false;
};

CLoadedCurl Load() {
    CLoadedCurl curl;
    void* library = LoadSharedLibrary(CURL_LIBRARY_NAME, &curl.why);
    if (library == nullptr) {
        return curl;
    }
    bool all = true;
    auto bind = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
            SharedLibrarySymbol(library, name));
        // Only the first missing name is kept as the reason; the remaining functions are still
        // looked up.
        if (call == nullptr && all) {
            all = false;
            curl.why = std::string(CURL_LIBRARY_NAME) + " has no " + name;
        }
    };
    CCurlLibrary& c = curl.calls;
    bind(c.global_init, "curl_global_init");
    bind(c.easy_init, "curl_easy_init");
    bind(c.easy_cleanup, "curl_easy_cleanup");
    bind(c.easy_reset, "curl_easy_reset");
    bind(c.easy_setopt, "curl_easy_setopt");
    bind(c.easy_getinfo, "curl_easy_getinfo");
    bind(c.easy_perform, "curl_easy_perform");
    bind(c.easy_strerror, "curl_easy_strerror");
    bind(c.slist_append, "curl_slist_append");
    bind(c.slist_free_all, "curl_slist_free_all");
    bind(c.url, "curl_url");
    bind(c.url_cleanup, "curl_url_cleanup");
    bind(c.url_set, "curl_url_set");
    bind(c.url_get, "curl_url_get");
    bind(c.url_strerror, "curl_url_strerror");
    bind(c.free, "curl_free");
    curl.loaded = all;
    return curl;
}

}  // namespace

const CCurlLibrary* Curl(std::string* why) {
    // A function-local static: the first caller loads, later ones (on any
    // thread) wait for it and share the outcome.
    static const CLoadedCurl curl = Load();
    // On success why is left as the caller set it.
    if (!curl.loaded && why != nullptr) {
        *why = curl.why;
    }
    return curl.loaded ? &curl.calls : nullptr;
}
