// The libcurl calls of the HTTP client, bound the first time one is needed
// rather than when the program starts: libcurl brings its TLS, LDAP, SSH and
// Kerberos libraries along, and loading them all would slow every start of
// the wizard for the one step that talks HTTP.
#pragma once

#include <curl/curl.h>

#include <string>

struct CCurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_strerror) url_strerror = nullptr;
    decltype(&curl_free) free = nullptr;
};

// The bound library, loaded by the first call (from whichever thread makes
// it); null when libcurl cannot be loaded, and why then says why.
const CCurlLibrary* Curl(std::string* why = nullptr);
