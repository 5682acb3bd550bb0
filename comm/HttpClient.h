// The small, blocking HTTP client the wizard talks to a device's web server
// with. One request at a time; the reply body stays in memory until the
// next request. A request can fail in two ways, reported apart: a network
// error (the exchange did not get through) and an HTTP status other than
// 200 (the device answered, but said no).
//
// Built on libcurl. One easy handle stands for the Internet handle: opened
// by the first request, reused by every later one, closed by the destructor.
// A client belongs to one thread at a time; two threads must not share one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Network error codes kept in the client:
//   0                           no error
//   HTTP_ERROR_INVALID_URL      the URL could not be split; nothing was sent
//   HTTP_ERROR_CURL_BASE + n    libcurl failed with CURLcode n (n >= 1)
// The libcurl range starts well clear of 12005 so that the two never meet.
constexpr uint32_t HTTP_ERROR_INVALID_URL = 12005;
constexpr uint32_t HTTP_ERROR_CURL_BASE = 20000;

class CHttpClient {
public:
    // Verb codes of Request.
    static constexpr int VERB_GET = 0;
    static constexpr int VERB_POST = 1;
    static constexpr int VERB_HEAD = 2;

    // Scheme code of BuildUrl that gives "https"; any other gives "http".
    static constexpr int SCHEME_HTTPS = 4;

    // Body bytes kept when the reply names no Content-Length.
    static constexpr uint32_t DEFAULT_REPLY_LIMIT = 5120;
    // Never more than this, whatever Content-Length claims: a device's
    // answer to one command is small, and a bogus length must not make us
    // allocate gigabytes.
    static constexpr uint32_t MAX_REPLY_LIMIT = 1024 * 1024;

    static constexpr std::chrono::milliseconds DEFAULT_CONNECT_TIMEOUT{15000};
    static constexpr std::chrono::milliseconds DEFAULT_TOTAL_TIMEOUT{60000};

    // libcurl's process-wide set-up. Call it once at program start, before
    // any thread runs; Request calls it too (only the first call does the
    // work), so a forgotten call still works in a single-threaded program.
    static bool GlobalInit();

    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Sends one request and waits for the whole exchange. True exactly when
    // there was no network error and the status is 200. Credentials are
    // offered to the server and to a proxy only when userName is not empty;
    // any user information inside url is ignored.
    bool Request(const std::string& url, int verb, const void* body, size_t bodyLength,
                 const std::string& userName, const std::string& password);

    bool HasFailed() const { return IsNetworkError() || IsHttpError(); }
    bool IsNetworkError() const { return m_nLastError != 0; }
    bool IsHttpError() const { return m_nStatusCode != 200; }

    uint32_t GetLastError() const { return m_nLastError; }
    uint32_t GetStatusCode() const { return m_nStatusCode; }

    // Explanatory text of the last status, "%d: Unknown error." for codes
    // without one.
    std::string GetStatusText() const { return StatusText(m_nStatusCode); }
    static std::string StatusText(uint32_t statusCode);

    // libcurl's own words for a network error code, with the detail of the
    // last request when code is its error; "" when libcurl has none.
    std::string GetNetworkErrorText(uint32_t code) const;

    // The body of the last reply followed by a zero byte, and its size with
    // that zero; null and 0 when the last request left no body.
    const char* GetReply() const { return m_pReply.get(); }
    uint32_t GetReplySize() const { return m_nReplySize; }
    // Whether the body was longer than what was kept.
    bool IsReplyCut() const { return m_bReplyCut; }

    // Whether the Internet handle is open, and which it is.
    const void* GetInternetHandle() const { return m_hInternet; }

    // Limits of every later request; the defaults keep a silent device from
    // holding the save worker for longer than a minute.
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // An absolute URL from its parts; the path is escaped where needed and
    // port 0 stands for the scheme's default. False when the parts do not
    // make a URL (url is then empty).
    static bool BuildUrl(int scheme, const std::string& host, int port, const std::string& path,
                         std::string& url);

private:
    bool OpenInternet();
    int ConfigureRequest(void* parsedUrl, int verb, const void* body, size_t bodyLength,
                         const std::string& userName, const std::string& password, void* headers);
    void FreeReply();
    bool AllocateReply();
    size_t TakeBody(const char* data, size_t length);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);

    void* m_hInternet = nullptr;  // the libcurl easy handle
    std::unique_ptr<char[]> m_pReply;
    uint32_t m_nReplySize = 0;
    uint32_t m_nLastError = 0;
    uint32_t m_nStatusCode = 200;

    // The reply while it arrives: room for the body (without the zero) and
    // what is in it so far.
    uint32_t m_nReplyLimit = 0;
    uint32_t m_nReplyCount = 0;
    bool m_bReplyCut = false;

    int m_nUrlError = 0;                    // libcurl's URL error behind HTTP_ERROR_INVALID_URL
    std::unique_ptr<char[]> m_errorDetail;  // libcurl's error buffer
    std::chrono::milliseconds m_connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    std::chrono::milliseconds m_totalTimeout = DEFAULT_TOTAL_TIMEOUT;
};
