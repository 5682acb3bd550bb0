/*
 * Runs one blocking HTTP request at a time through libcurl and keeps its reply, status and error
 * until the next one. Request clears the old state, parses the URL, opens the libcurl handle on
 * first use, resets it when the session key has changed, sets the options and performs the
 * transfer. Meanwhile libcurl calls TakeHeader, TakeBody and KeepsMoving, which can end the
 * transfer early and leave a flag saying why; Request then turns result and flags into a status or
 * an error code. GetNetworkErrorText later puts that code into words.
 */
#include "comm/HttpClient.h"

#include "comm/CurlLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "util/StringTable.h"

namespace {

constexpr const char* USER_AGENT = "Zuvo Internet Access";

struct StatusRow {
    uint32_t code;
    const char* text;
};

const StatusRow STATUS_TEXTS[] = {
    {100, "100: The request can be continued."},
    {101, "101: The server has switched protocols in an upgrade header."},
    {200, "200: The request completed successfully."},
    {201, "201: The request has been fulfilled and resulted in the creation of a new resource."},
    {202,
     "202: The request has been accepted for processing, but the processing has not been "
     "completed."},
    {203,
     "203: The returned meta information in the entity-header is not the definitive set available "
     "from the origin server."},
    {204,
     "204: The server has fulfilled the request, but there is no new information to send back."},
    {205,
     "205: The request has been completed, and the client program should reset the document view "
     "that caused the request to be sent to allow the user to easily initiate another input "
     "action."},
    {206, "206: The server has fulfilled the partial GET request for the resource."},
    {300, "300: The server couldn't decide what to return."},
    {301,
     "301: The requested resource has been assigned to a new permanent URI (Uniform Resource "
     "Identifier), and any future references to this resource should be done using one of the "
     "returned URIs."},
    {302,
     "302: The requested resource resides temporarily under a different URI (Uniform Resource "
     "Identifier)."},
    {303,
     "303: The response to the request can be found under a different URI (Uniform Resource "
     "Identifier) and should be retrieved using a GET HTTP verb on that resource."},
    {304, "304: The requested resource has not been modified."},
    {305,
     "305: The requested resource must be accessed through the proxy given by the location field."},
    {307, "307: The redirected request keeps the same HTTP verb. HTTP/1.1 behavior."},
    {400, "400: The request could not be processed by the server due to invalid syntax."},
    {401, "401: The requested resource requires user authentication."},
    {402, "402: Not currently implemented in the HTTP protocol."},
    {403, "403: The server understood the request, but is refusing to fulfill it."},
    {404,
     "404: The server has not found anything matching the requested URI (Uniform Resource "
     "Identifier)."},
    {405, "405: The HTTP verb used is not allowed."},
    {406, "406: No responses acceptable to the client were found."},
    {407, "407: Proxy authentication required."},
    {408, "408: The server timed out waiting for the request."},
    {409,
     "409: The request could not be completed due to a conflict with the current state of the "
     "resource. The user should resubmit with more information."},
    {410,
     "410: The requested resource is no longer available at the server, and no forwarding address "
     "is known."},
    {411, "411: The server refuses to accept the request without a defined content length."},
    {412,
     "412: The precondition given in one or more of the request header fields evaluated to false "
     "when it was tested on the server."},
    {413,
     "413: The server is refusing to process a request because the request entity is larger than "
     "the server is willing or able to process."},
    {414,
     "414: The server is refusing to service the request because the request URI (Uniform Resource "
     "Identifier) is longer than the server is willing to interpret."},
    {415, "415: The request should be retried after doing the appropriate action."},
    {500,
     "500: The server encountered an unexpected condition that prevented it from fulfilling the "
     "request."},
    {501, "501: The server does not support the functionality required to fulfill the request."},
    {502,
     "502: The server, while acting as a gateway or proxy, received an invalid response from the "
     "upstream server it accessed in attempting to fulfill the request."},
    {503, "503: The service is temporarily overloaded."},
    {504, "504: The request was timed out waiting for a gateway."},
    {505,
     "505: The server does not support, or refuses to support, the HTTP protocol version that was "
     "used in the request message."},
};

// Only for failures: CURLE_OK would give the base itself, for which GetNetworkErrorText has no
// text. A timeout, CURLcode 28, becomes HTTP_ERROR_CURL_BASE + 28.
uint32_t CurlError(CURLcode code) {
    return HTTP_ERROR_CURL_BASE + static_cast<uint32_t>(code);
}

// unique_ptr skips the deleter for a null pointer, and a handle can exist only once the library is
// bound, so Curl() is not null here.
struct UrlDeleter {
    void operator()(CURLU* url) const { Curl()->url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The proxy settings libcurl reads from the environment for each request.
std::string ProxyEnvironment() {
    std::string settings;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        settings += value != nullptr ? value : "";
        // The zero byte keeps the eight values apart: without it, a value moved from one variable
        // to the next could give the same text. An unset variable and an empty one count as equal.
        settings += '\0';
    }
    return settings;
}

// Scheme, host and port of a parsed URL; empty when libcurl cannot say.
std::string Origin(CURLU* url) {
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none, so an http URL
    // without a port and the same one with port 80 give equal text and share a session.
    std::string origin;
    for (const auto& [part, flags] :
         {std::pair{CURLUPART_SCHEME, 0u}, std::pair{CURLUPART_HOST, 0u},
          std::pair{CURLUPART_PORT, unsigned{CURLU_DEFAULT_PORT}}}) {
        char* text = nullptr;
        if (Curl()->url_get(url, part, &text, flags) != CURLUE_OK) {
            return {};
        }
        origin += text;
        origin += '\0';
        Curl()->free(text);
    }
    return origin;
}

// The status code of a status line ("HTTP/1.0 401 Unauthorized"), 0 when
// there is none.
uint32_t StatusOfLine(const char* line, size_t length) {
    const char* end = line + length;
    const char* p = static_cast<const char*>(std::memchr(line, ' ', length));
    // One space and three digits need four bytes, and libcurl's header data has no closing zero to
    // stop at, so the length is checked before p[1] to p[3] are read.
    if (p == nullptr || end - p < 4) {
        return 0;
    }
    uint32_t code = 0;
    for (int i = 1; i <= 3; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return 0;
        }
        code = code * 10 + static_cast<uint32_t>(p[i] - '0');
    }
    return code;
}

// Guards the defaults alone. A client copies them when it is constructed, so a later
// SetDefaultTiming does not alter clients that already exist.
std::mutex g_defaultTimingMutex;
CHttpTiming g_defaultTiming;

}  // namespace

bool CHttpClient::GlobalInit() {
    // A function-local static: the first caller does the work, later callers
    // (on any thread) wait for it and share its outcome.
    static const CURLcode result =
        Curl() != nullptr ? Curl()->global_init(CURL_GLOBAL_DEFAULT) : CURLE_FAILED_INIT;
    return result == CURLE_OK;
}

void CHttpClient::SetDefaultTiming(const CHttpTiming& timing) {
    std::lock_guard<std::mutex> lock(g_defaultTimingMutex);
    g_defaultTiming = timing;
}

CHttpTiming CHttpClient::DefaultTiming() {
    std::lock_guard<std::mutex> lock(g_defaultTimingMutex);
    return g_defaultTiming;
}

CHttpClient::CHttpClient() : m_errorDetail(new char[CURL_ERROR_SIZE]), m_timing(DefaultTiming()) {
    m_errorDetail[0] = '\0';
}

CHttpClient::~CHttpClient() {
    FreeReply();
    // The handle is closed in the destructor's body, while the error buffer it points to still
    // exists; members are destroyed only afterwards.
    if (m_hInternet != nullptr) {
        Curl()->easy_cleanup(static_cast<CURL*>(m_hInternet));
    }
}

void CHttpClient::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    m_timing.connect = connect;
    m_timing.total = total;
}

// Also runs at each status line within a request. A null m_pReply afterwards is TakeBody's sign to
// allocate, and the cut flag goes too, so it speaks of the last response only.
void CHttpClient::FreeReply() {
    m_pReply.reset();
    m_nReplySize = 0;
    m_nReplyLimit = 0;
    m_nReplyCount = 0;
    m_bReplyCut = false;
}

// The handle stays open between requests because it carries the login state. On failure
// m_nLastError is already set, so Request can simply return.
bool CHttpClient::OpenInternet() {
    if (m_hInternet != nullptr) {
        return true;
    }
    if (GlobalInit()) {
        m_hInternet = Curl()->easy_init();
    }
    if (m_hInternet == nullptr) {
        m_nLastError = CurlError(CURLE_FAILED_INIT);
        return false;
    }
    m_session.clear();
    return true;
}

// Another server, other credentials or another proxy: nothing of the login
// state kept for the last one may be offered to this one.
void CHttpClient::StartSession(const std::string& key) {
    // An empty key means the origin is unknown, and two unknown origins need not be the same
    // server, so it forces a reset even after another empty key. A session emptied by a failed
    // request differs from every non-empty key and forces one too.
    if (key.empty() || key != m_session) {
        Curl()->easy_reset(static_cast<CURL*>(m_hInternet));
        m_session = key;
    }
}

// Drops what pointed into this request (its URL, headers and body, which
// are gone when Request returns) and its credentials. The login state that
// libcurl keeps beside them stays for the next request of the session.
void CHttpClient::ForgetRequest() {
    CURL* curl = static_cast<CURL*>(m_hInternet);
    Curl()->easy_setopt(curl, CURLOPT_CURLU, static_cast<CURLU*>(nullptr));
    Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    Curl()->easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    Curl()->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    // Has to follow the body options, since setting CURLOPT_POSTFIELDS turns the handle into a
    // POST.
    Curl()->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    for (CURLoption option :
         {CURLOPT_USERNAME, CURLOPT_PASSWORD, CURLOPT_PROXYUSERNAME, CURLOPT_PROXYPASSWORD}) {
        Curl()->easy_setopt(curl, option, static_cast<const char*>(nullptr));
    }
}

// One buffer for the reply now arriving, sized from its Content-Length.
bool CHttpClient::AllocateReply() {
    curl_off_t length = -1;
    if (Curl()->easy_getinfo(static_cast<CURL*>(m_hInternet), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                             &length) != CURLE_OK) {
        length = -1;
    }
    // The smaller value is picked in 64 bits before the cast. A length of 5 GiB cast first would
    // wrap to 1 GiB in 32 bits and could pass for a real size.
    const uint32_t limit =
        length < 0 ? DEFAULT_REPLY_LIMIT
                   : static_cast<uint32_t>(std::min<curl_off_t>(length, MAX_REPLY_LIMIT));
    // The extra byte is for the closing zero, and size_t keeps the sum from wrapping. nothrow
    // matters because this can run inside a libcurl callback, where an exception must not pass
    // through C code.
    m_pReply.reset(new (std::nothrow) char[size_t{limit} + 1]);
    m_nReplyLimit = m_pReply ? limit : 0;
    m_nReplyCount = 0;
    return m_pReply != nullptr;
}

size_t CHttpClient::TakeBody(const char* data, size_t length) {
    // The first piece of a body allocates the buffer, once the headers are in. If memory runs out,
    // no cut flag is set, so Request reports a plain write error.
    if (!m_pReply && !AllocateReply()) {
        return CURL_WRITEFUNC_ERROR;
    }
    // m_nReplyCount never exceeds m_nReplyLimit, so the difference cannot wrap. With a limit of
    // 100 and 90 bytes held, a piece of 16 gives up 10 and ends the transfer; a body of exactly
    // 100 is not cut.
    const size_t take = std::min<size_t>(length, m_nReplyLimit - m_nReplyCount);
    std::memcpy(m_pReply.get() + m_nReplyCount, data, take);
    m_nReplyCount += static_cast<uint32_t>(take);
    if (take < length) {
        // Returning short ends the transfer; the flag tells that apart from
        // a real write failure.
        m_bReplyCut = true;
    }
    return take;
}

size_t CHttpClient::OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<CHttpClient*>(self)->TakeBody(data, size * count);
}

// Returning short ends the transfer, as for the body.
size_t CHttpClient::TakeHeader(const char* data, size_t length) {
    // Written as a subtraction because m_nHeaderBytes stays within MAX_HEADER_BYTES, while a sum
    // might overflow. The count runs over all responses of a request, challenges included, and is
    // not reset at a status line.
    if (length > MAX_HEADER_BYTES - m_nHeaderBytes) {
        m_bHeaderCut = true;
        return 0;
    }
    m_nHeaderBytes += static_cast<uint32_t>(length);
    // A status line starts another response (after an authentication
    // challenge, say): only the last response's body is kept.
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        FreeReply();
        const uint32_t status = StatusOfLine(data, length);
        const bool challenge = status == 401 || status == 407;
        // Interim 1xx responses, challenges and unreadable status lines do not count as the
        // server's answer; once true, it stays so for the request. With 401 and then 200, it turns
        // true at the 200.
        m_bReplied = m_bReplied || (status >= 200 && !challenge);
        // 401 and 407 share one counter. It is raised before the comparison, so exactly
        // MAX_CHALLENGES_PER_REQUEST challenges pass and the next one ends the transfer.
        if (challenge && ++m_nChallenges > MAX_CHALLENGES_PER_REQUEST) {
            m_bChallengeCut = true;
            m_nCutStatus = status;
            return 0;
        }
    }
    return length;
}

// Whether anything went over the wire within the stall time.
bool CHttpClient::KeepsMoving(uint64_t bytesMoved) {
    const auto now = std::chrono::steady_clock::now();
    // libcurl's progress figures cover bodies, so header bytes are added for a slow run of headers
    // to count as movement.
    bytesMoved += m_nHeaderBytes;
    if (bytesMoved != m_nBytesMoved) {
        m_nBytesMoved = bytesMoved;
        m_lastMove = now;
    } else if (m_timing.stall.count() > 0 && now - m_lastMove >= m_timing.stall) {
        // A stall time of zero switches the check off. With 5000 ms and the last movement at 1000,
        // a call at 5900 still passes and one at 6000 ends the transfer.
        m_bStalled = true;
        return false;
    }
    return true;
}

// libcurl calls this while nothing arrives as well, about once a second, and only that lets a
// silence be noticed. A result of 1 makes easy_perform return CURLE_ABORTED_BY_CALLBACK.
struct CHttpClientProgress {
    static int On(void* self, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
        return static_cast<CHttpClient*>(self)->KeepsMoving(static_cast<uint64_t>(downNow + upNow))
                   ? 0
                   : 1;
    }
};

size_t CHttpClient::OnHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<CHttpClient*>(self)->TakeHeader(data, size * count);
}

int CHttpClient::ConfigureRequest(void* parsedUrl, int verb, const void* body, size_t bodyLength,
                                  const std::string& userName, const std::string& password,
                                  void* headers) {
    CURL* curl = static_cast<CURL*>(m_hInternet);
    CURLcode result = CURLE_OK;
    // The first failure sticks and the remaining options are skipped. easy_setopt takes variable
    // arguments and cannot convert them, so value must have the exact type the option expects,
    // hence 1L and the casts.
    auto set = [&](CURLoption option, auto value) {
        if (result == CURLE_OK) {
            result = Curl()->easy_setopt(curl, option, value);
        }
    };
    m_errorDetail[0] = '\0';
    set(CURLOPT_ERRORBUFFER, m_errorDetail.get());
    set(CURLOPT_CURLU, static_cast<CURLU*>(parsedUrl));
    // Only web servers; a URL must not reach files or other protocols.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // One connection per request, closed when it is over.
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_USERAGENT, USER_AGENT);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timing.connect.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(m_timing.total.count()));
    // Not one byte either way in the stall time: the server has stopped
    // talking. libcurl's own low-speed check averages over several seconds,
    // which blurs a short stall time.
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &CHttpClientProgress::On);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &CHttpClient::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &CHttpClient::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers));

    // The verb's own option last, as each of them undoes the others.
    if (verb == VERB_POST) {
        set(CURLOPT_NOBODY, 0L);
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body != nullptr ? bodyLength : 0));
        set(CURLOPT_POSTFIELDS, body != nullptr ? static_cast<const char*>(body) : "");
    } else if (verb == VERB_HEAD) {
        set(CURLOPT_NOBODY, 1L);
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }

    // A password without a user name is not passed on, and Request leaves it out of the session
    // key to match.
    if (!userName.empty()) {
        // Basic or Digest, whichever the server or proxy asks for.
        const long schemes = static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST);
        set(CURLOPT_USERNAME, userName.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
        set(CURLOPT_HTTPAUTH, schemes);
        set(CURLOPT_PROXYUSERNAME, userName.c_str());
        set(CURLOPT_PROXYPASSWORD, password.c_str());
        set(CURLOPT_PROXYAUTH, schemes);
    }
    return result;
}

bool CHttpClient::Request(const std::string& url, int verb, const void* body, size_t bodyLength,
                          const std::string& userName, const std::string& password) {
    FreeReply();
    m_nLastError = 0;
    m_nStatusCode = 200;
    m_nUrlError = CURLUE_OK;
    m_errorDetail[0] = '\0';
    m_nHeaderBytes = 0;
    m_nChallenges = 0;
    m_bReplied = false;
    m_bHeaderCut = false;
    m_bChallengeCut = false;
    m_nCutStatus = 0;
    m_nBytesMoved = 0;
    // The stall clock starts here; left at the previous request's time, the first progress call
    // could end the new one at once. The wait for the first byte counts as silence.
    m_lastMove = std::chrono::steady_clock::now();
    m_bStalled = false;

    std::string why;
    if (Curl(&why) == nullptr) {
        m_nLastError = CurlError(CURLE_FAILED_INIT);
        std::snprintf(m_errorDetail.get(), CURL_ERROR_SIZE, "%s", why.c_str());
        return false;
    }
    UrlHandle parsed(Curl()->url());
    if (!parsed) {
        m_nLastError = CurlError(CURLE_OUT_OF_MEMORY);
        return false;
    }
    const CURLUcode split = Curl()->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
    if (split != CURLUE_OK) {
        m_nUrlError = split;
        m_nLastError = HTTP_ERROR_INVALID_URL;
        return false;
    }
    // Credentials go only where the caller's user name sends them.
    Curl()->url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
    Curl()->url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
    Curl()->url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0);

    if (!OpenInternet()) {
        return false;
    }
    CURL* curl = static_cast<CURL*>(m_hInternet);

    // The body goes as it is, without a form content type of libcurl's own.
    HeaderList headers;
    if (verb == VERB_POST) {
        headers.reset(Curl()->slist_append(nullptr, "Content-Type:"));
        if (!headers) {
            m_nLastError = CurlError(CURLE_OUT_OF_MEMORY);
            return false;
        }
    }

    std::string session = Origin(parsed.get());
    // An empty origin must leave the key empty; with the user name added it would look valid and
    // could match the next one.
    if (!session.empty()) {
        session += userName + '\0' + (userName.empty() ? std::string() : password) + '\0' +
                   ProxyEnvironment();
    }
    // Before ConfigureRequest, because a reset wipes the options.
    StartSession(session);
    CURLcode result = static_cast<CURLcode>(
        ConfigureRequest(parsed.get(), verb, body, bodyLength, userName, password, headers.get()));
    if (result == CURLE_OK) {
        // A stop in the header callback and one in the body callback both come back as
        // CURLE_WRITE_ERROR, so the flags tell a refused login, oversized headers and a full reply
        // buffer apart. With no flag set it is a real error and falls to the last branch.
        result = Curl()->easy_perform(curl);
        // Cut at our limit: the reply is what we wanted. Closed before its
        // announced length: the device did answer, so its status and what
        // came of the body stand.
        const bool cut = result == CURLE_WRITE_ERROR && m_bReplyCut;
        if (result == CURLE_WRITE_ERROR && m_bChallengeCut) {
            // Challenged again and again: a refused login, with no body.
            FreeReply();
            m_pReply.reset(new (std::nothrow) char[1]);
            if (m_pReply) {
                m_pReply[0] = '\0';
                m_nReplySize = 1;
            }
            // m_nLastError stays 0, so this counts as an HTTP status and not as a network error;
            // SendText turns a 401 into SEND_ACCESS_DENIED.
            m_nStatusCode = m_nCutStatus;
        } else if (result == CURLE_ABORTED_BY_CALLBACK && m_bStalled) {
            m_nLastError = CurlError(CURLE_OPERATION_TIMEDOUT);
            std::snprintf(m_errorDetail.get(), CURL_ERROR_SIZE,
                          "Operation too slow: nothing received for %lld milliseconds",
                          static_cast<long long>(m_timing.stall.count()));
            FreeReply();
        } else if (result == CURLE_WRITE_ERROR && m_bHeaderCut) {
            m_nLastError = CurlError(CURLE_WEIRD_SERVER_REPLY);
            std::snprintf(m_errorDetail.get(), CURL_ERROR_SIZE,
                          "reply headers longer than %u bytes", MAX_HEADER_BYTES);
            FreeReply();
        } else if (result == CURLE_OK || cut || result == CURLE_PARTIAL_FILE) {
            // No body came, as after a HEAD or a 204: the buffer is made now so that the reply is
            // an empty string rather than null.
            if (!m_pReply && !AllocateReply()) {
                m_nLastError = CurlError(CURLE_OUT_OF_MEMORY);
            } else {
                // The count is at most the limit and the buffer is one byte larger, so the zero
                // fits. Five bytes of body give a reply size of 6.
                m_pReply[m_nReplyCount] = '\0';
                m_nReplySize = m_nReplyCount + 1;
                long status = 0;
                if (Curl()->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    status > 0) {
                    m_nStatusCode = static_cast<uint32_t>(status);
                }
            }
        } else {
            m_nLastError = CurlError(result);
            FreeReply();
        }
    } else {
        m_nLastError = CurlError(result);
    }
    if (m_nLastError != 0 || m_bChallengeCut) {
        // A half-done exchange may have left libcurl's login state anywhere.
        m_session.clear();
    }
    // The early returns above need no such call, as the handle has not yet been given anything of
    // this request.
    ForgetRequest();
    return !HasFailed();
}

std::string CHttpClient::StatusText(uint32_t statusCode) {
    for (const StatusRow& row : STATUS_TEXTS) {
        if (row.code == statusCode) {
            return row.text;
        }
    }
    return FormatText("%d: Unknown error.", static_cast<int>(statusCode));
}

std::string CHttpClient::GetNetworkErrorText(uint32_t code) const {
    // The detail text and the URL error belong to the last request, so they are added only when
    // code is that request's error; another code gets its general text.
    const bool last = code == m_nLastError;
    std::string text;
    if (Curl() == nullptr) {
        // Without libcurl there is one error: that it could not be loaded.
        if (last && code == CurlError(CURLE_FAILED_INIT)) {
            text = "Failed initialization (" + std::string(m_errorDetail.get()) + ")";
        }
        return text;
    }
    if (code == HTTP_ERROR_INVALID_URL) {
        if (last && m_nUrlError != CURLUE_OK) {
            text = Curl()->url_strerror(static_cast<CURLUcode>(m_nUrlError));
        }
        return text;
    }
    if (code <= HTTP_ERROR_CURL_BASE || code >= HTTP_ERROR_CURL_BASE + CURL_LAST) {
        return text;
    }
    text = Curl()->easy_strerror(static_cast<CURLcode>(code - HTTP_ERROR_CURL_BASE));
    // What libcurl says for a number it does not use.
    if (text == "Unknown error") {
        return {};
    }
    if (last && m_errorDetail[0] != '\0') {
        std::string detail(m_errorDetail.get(), strnlen(m_errorDetail.get(), CURL_ERROR_SIZE));
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) {
            detail.pop_back();
        }
        // Avoids saying the same thing twice. A stall of 5000 ms reads "Timeout was reached
        // (Operation too slow: nothing received for 5000 milliseconds)".
        if (!detail.empty() && detail != text) {
            text += " (" + detail + ")";
        }
    }
    return text;
}

bool CHttpClient::BuildUrl(int scheme, const std::string& host, int port, const std::string& path,
                           std::string& url) {
    // Cleared first, so after a failure url is empty rather than left from an earlier call.
    url.clear();
    if (Curl() == nullptr) {
        return false;
    }
    UrlHandle parts(Curl()->url());
    if (!parts) {
        return false;
    }
    CURLU* u = parts.get();
    // The chain stops at the first part libcurl refuses. Port 0 leaves the port out of the URL,
    // and CURLU_URLENCODE turns a space in the path into %20.
    bool ok = Curl()->url_set(u, CURLUPART_SCHEME, scheme == SCHEME_HTTPS ? "https" : "http", 0) ==
                  CURLUE_OK &&
              Curl()->url_set(u, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
              (port == 0 ||
               Curl()->url_set(u, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK) &&
              Curl()->url_set(u, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK;
    char* text = nullptr;
    ok = ok && Curl()->url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK;
    if (ok) {
        url = text;
    }
    // Runs on failure too: freeing null does nothing, and url already has its own copy.
    Curl()->free(text);
    return ok;
}
