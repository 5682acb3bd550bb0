// What the HTTP tests share: no proxy between them and their servers, and a
// web server on loopback that logs what it is sent.
#pragma once

#include <httplib.h>
#include <stdlib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every request of these tests goes to loopback, never through whatever
// proxy the machine is set up with.
[[maybe_unused]] const bool g_proxiesCleared = [] {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
    return true;
}();

struct CSeenRequest {
    std::string method, path, body;
    httplib::Headers headers;
    std::string version;
};

// A web server on loopback (or the address given, on any free port or the
// one given) that logs each request it handles.
class CWebServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit CWebServer(Handler handler, const char* address = "127.0.0.1", int port = 0)
        : m_handler(std::move(handler)) {
        auto logged = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(
                    {request.method, request.path, request.body, request.headers, request.version});
            }
            m_handler(request, response);
        };
        m_server.Get(".*", logged);
        m_server.Post(".*", logged);
        if (port == 0) {
            m_port = m_server.bind_to_any_port(address);
        } else {
            m_port = m_server.bind_to_port(address, port) ? port : -1;
        }
        if (m_port <= 0) {
            return;
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }
    ~CWebServer() {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    bool IsListening() const { return m_port > 0; }
    int Port() const { return m_port; }
    std::vector<CSeenRequest> Seen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    Handler m_handler;
    httplib::Server m_server;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<CSeenRequest> m_seen;
    std::thread m_thread;
};

}  // namespace
