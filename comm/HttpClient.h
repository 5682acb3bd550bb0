// The small, blocking HTTP client the wizard talks to a device's web server
// with. One request at a time; the reply body stays in memory until the
// next request. A request can fail in two ways, reported apart: a network
// error (the exchange did not get through) and an HTTP status other than
// 200 (the device answered, but said no).
//
// Built on libcurl. One easy handle stands for the Internet handle: opened
// by the first request, reused by every later one, closed by the destructor.
// The handle also keeps what it learned about logging in (a Digest nonce,
// the scheme the server picked) for as long as the requests go to the same
// server with the same credentials through the same proxy settings; anything
// else starts from a clean handle. Every request still gets a connection of
// its own.
// A client belongs to one thread at a time; two threads must not share one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// How long one request may take. A request ends with a time-out error when
// the connection is not up within connect, when the whole exchange takes
// longer than total, or when nothing at all arrives for stall (a server
// that sends its headers and then falls silent).
struct CHttpTiming {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds total{60000};
    std::chrono::milliseconds stall{30000};
};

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
    // Never more than this, whatever Content-Length claims. A device answers
    // one command or RCI request with a few kilobytes at most; 4 MiB leaves
    // room for a full settings dump of the largest device many times over,
    // is nothing for the PC, and a bogus length cannot make us allocate
    // gigabytes. The rest of a longer body is not read at all.
    static constexpr uint32_t MAX_REPLY_LIMIT = 4 * 1024 * 1024;
    // Reply headers of one request, all responses counted (a server that
    // never ends its header block, or sends "100 Continue" forever).
    static constexpr uint32_t MAX_HEADER_BYTES = 256 * 1024;
    // Authentication challenges (401 or 407) one request answers before it
    // gives up and reports the last of them. A login takes one challenge, a
    // stale Digest nonce one more, a proxy login in front of the device one
    // or two more; a server that challenges for ever is cut off here, and
    // the caller sees a refused login (the login dialog's business).
    static constexpr int MAX_CHALLENGES_PER_REQUEST = 4;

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
    void SetTiming(const CHttpTiming& timing) { m_timing = timing; }
    const CHttpTiming& GetTiming() const { return m_timing; }
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // What a newly constructed client starts with. Tests of code that makes
    // its own clients (the save run) shorten it; the program never does.
    static void SetDefaultTiming(const CHttpTiming& timing);
    static CHttpTiming DefaultTiming();

    // Whether the server answered the last request: a status line arrived
    // that was neither an interim one (1xx) nor a login challenge (401 or
    // 407, which come before the request is carried out). A request that
    // failed without one may or may not have reached the server, and got
    // no answer of its own.
    bool HasReplied() const { return m_bReplied; }

    // Whether the last request stopped on one of the limits above.
    bool IsHeaderCut() const { return m_bHeaderCut; }
    bool IsChallengeCut() const { return m_bChallengeCut; }

    // An absolute URL from its parts; the path is escaped where needed and
    // port 0 stands for the scheme's default. False when the parts do not
    // make a URL (url is then empty).
    static bool BuildUrl(int scheme, const std::string& host, int port, const std::string& path,
                         std::string& url);

private:
    bool OpenInternet();
    void StartSession(const std::string& key);
    void ForgetRequest();
    size_t TakeHeader(const char* data, size_t length);
    bool KeepsMoving(uint64_t bytesMoved);
    friend struct CHttpClientProgress;  // libcurl's progress callback, in libcurl's types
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
    uint32_t m_nHeaderBytes = 0;
    int m_nChallenges = 0;
    bool m_bReplied = false;
    bool m_bHeaderCut = false;
    bool m_bChallengeCut = false;
    uint32_t m_nCutStatus = 0;   // the challenge's status when it was cut off
    uint64_t m_nBytesMoved = 0;  // both ways, headers too
    std::chrono::steady_clock::time_point m_lastMove;
    bool m_bStalled = false;

    // Server, credentials and proxy settings whose login state the handle
    // holds; empty while it holds none. The device record keeps the same
    // credentials for the whole run anyway.
    std::string m_session;

    int m_nUrlError = 0;                    // libcurl's URL error behind HTTP_ERROR_INVALID_URL
    std::unique_ptr<char[]> m_errorDetail;  // libcurl's error buffer
    CHttpTiming m_timing;
};
