// Posting a 500-line command script to a simulated device the way the save
// step does (one HTTP/1.0 request per line through the device connection),
// against a bare libcurl loop that posts the same bodies to the same server.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "comm/DeviceConnection.h"
#include "config/DeviceData.h"
#include "bench/BenchLab.h"
#include "tests/lab/Lab.h"

namespace {

constexpr int LINES = 500;
constexpr int ROUNDS = 5;
constexpr double GOAL = 1.2;
constexpr const char* DEVICE_IP = "10.1.0.23";
constexpr const char* PASSWORD = "qxwn";

std::vector<std::string> Script() {
    std::vector<std::string> lines;
    for (int i = 0; i < LINES; ++i) {
        const int port = i % 8 + 1;
        switch (i % 4) {
            case 0:
                lines.push_back("set serial port=" + std::to_string(port) +
                                " baudrate=9600 databits=8 parity=none stopbits=1");
                break;
            case 1:
                lines.push_back("set line port=" + std::to_string(port) +
                                " state=enabled flowcontrol=hardware");
                break;
            case 2:
                lines.push_back("set tcpserial port=" + std::to_string(port) +
                                " tcp=" + std::to_string(2100 + port) + " keepalive=on");
                break;
            default:
                lines.push_back("set config myname=\"scale-" + std::to_string(i) + "\"");
                break;
        }
    }
    return lines;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The baseline: one easy handle set up once, then only the body changes.
// Every request gets its own connection, as HTTP/1.0 means it to: left to
// itself libcurl keeps the socket for the next request, and the device
// closes it under the next body. With fromScratch the handle is reset and
// set up again for every line, which forgets the Digest nonce, so every
// line first fetches a 401 challenge: the cost of a client that does not
// keep its login between requests.
bool CurlLoop(const std::vector<std::string>& lines, bool quiet = false,
              bool fromScratch = false) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return false;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type:");
    const std::string url = std::string("http://") + DEVICE_IP + "/UE/ExecCmd";
    auto setUp = [&] {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_USERNAME, "root");
        curl_easy_setopt(curl, CURLOPT_PASSWORD, PASSWORD);
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH,
                         static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    };
    setUp();
    bool ok = true;
    for (const std::string& line : lines) {
        if (fromScratch) {
            curl_easy_reset(curl);
            setUp();
        }
        const std::string body = line + "\n";
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        long status = 0;
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK || status != 200) {
            if (!quiet) {
                std::fprintf(stderr, "bench_post_lab: libcurl: %s, status %ld, line %zu\n",
                             curl_easy_strerror(result), status,
                             static_cast<size_t>(&line - lines.data()));
            }
            ok = false;
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

bool ConnectionLoop(CDeviceData& device, const std::vector<std::string>& lines) {
    CDeviceConnection connection;
    connection.Attach(&device);
    for (const std::string& line : lines) {
        if (connection.SendText(line + "\n") != SEND_OK) {
            std::fprintf(stderr, "bench_post_lab: %s\n", connection.GetErrorText().c_str());
            return false;
        }
    }
    return true;
}

// Web requests the sim journalled since `from`, how many of them it refused
// with 401 (the round trips that only fetch an auth challenge), and how
// many it let in on Digest: both loops must log in the same way for the
// comparison to be fair.
struct CRequestCount {
    int total = 0, refused = 0, digest = 0;
};
CRequestCount CountRequests(const zvlab::CLab& lab, int sim, size_t& from) {
    const std::vector<nlohmann::json> journal = lab.Journal(sim);
    CRequestCount n;
    for (size_t i = from; i < journal.size(); ++i) {
        if (journal[i].value("http", false)) {
            ++n.total;
            n.refused += journal[i].value("status", 0) == 401;
            n.digest += journal[i].value("status", 0) == 200 && journal[i].contains("auth") &&
                        journal[i]["auth"] == "digest";
        }
    }
    from = journal.size();
    return n;
}

}  // namespace

int main() {
    int exitCode = 0;
    const std::unique_ptr<zvlab::CLab> opened = OpenBenchLab("bench_post_lab", exitCode);
    if (!opened) {
        return exitCode;
    }
    zvlab::CLab& lab = *opened;
    // Nothing may go by way of a proxy: the device is on the lab segment.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
    CHttpClient::GlobalInit();

    const nlohmann::json config = {
        {"devices",
         {{{"mac", "02:00:00:31:5C:07"},
           {"product", "Zuvo Solo BX"},
           {"ip", DEVICE_IP},
           {"mask", "255.255.255.0"},
           {"gateway", "10.1.0.1"},
           {"password", PASSWORD}}}}};
    const int sim = lab.StartSim("lan", config.dump());
    if (sim < 0) {
        std::fprintf(stderr, "bench_post_lab: %s\n", lab.LastError().c_str());
        return 1;
    }

    CDeviceData device(1);
    device.m_strProductName = "Zuvo Solo BX";
    CDiscoveredDevice found;
    found.m_productName = device.m_strProductName;
    found.m_ipAddress = CIpAddress(10, 1, 0, 23);
    found.m_subnetMask = CIpAddress(255, 255, 255, 0);
    found.m_password = PASSWORD;
    device.m_network.LoadFromDiscovery(found);

    const std::vector<std::string> lines = Script();
    // The web server comes up with the device's address, a moment after the
    // sim reports itself ready.
    const auto waitUntil = zvbench::Clock::now() + std::chrono::seconds(10);
    while (!CurlLoop({lines[0]}, true) && zvbench::Clock::now() < waitUntil) {
        usleep(50 * 1000);
    }
    bool ok = ConnectionLoop(device, lines) && CurlLoop(lines);  // warm both paths
    size_t journalAt = 0;
    CountRequests(lab, sim, journalAt);

    // Rounds alternate, so that a slow spell of the machine hits both.
    std::vector<double> measured, baseline, scratch;
    CRequestCount measuredCount, baseCount;
    for (int round = 0; round < ROUNDS && ok; ++round) {
        baseline.push_back(zvbench::Median(1, [&] { ok = CurlLoop(lines) && ok; }));
        baseCount = CountRequests(lab, sim, journalAt);
        measured.push_back(zvbench::Median(1, [&] { ok = ConnectionLoop(device, lines) && ok; }));
        measuredCount = CountRequests(lab, sim, journalAt);
        scratch.push_back(zvbench::Median(1, [&] { ok = CurlLoop(lines, false, true) && ok; }));
        CountRequests(lab, sim, journalAt);
    }
    if (!ok) {
        std::fprintf(stderr, "bench_post_lab: a post failed\n%s", lab.SimStderr(sim).c_str());
        const std::vector<nlohmann::json> journal = lab.Journal(sim);
        for (size_t i = journal.size() > 4 ? journal.size() - 4 : 0; i < journal.size(); ++i) {
            std::fprintf(stderr, "%s\n", journal[i].dump().c_str());
        }
        return 1;
    }
    std::sort(measured.begin(), measured.end());
    std::sort(baseline.begin(), baseline.end());
    std::sort(scratch.begin(), scratch.end());
    const double value = measured[measured.size() / 2];
    const double base = baseline[baseline.size() / 2];
    const bool met = zvbench::Report("post 500-line script", value, base, GOAL);
    zvbench::Report("post one line", value / LINES, base / LINES, GOAL);
    // The spread tells a slow spell of the machine from a slow path.
    zvbench::Figure("  connection, fastest round", measured.front() * 1000, "ms");
    zvbench::Figure("  connection, slowest round", measured.back() * 1000, "ms");
    zvbench::Figure("  bare libcurl, fastest round", baseline.front() * 1000, "ms");
    zvbench::Figure("  bare libcurl, slowest round", baseline.back() * 1000, "ms");
    // What keeping the login saves: the same loop, made to forget the nonce.
    const double fromScratch = scratch[scratch.size() / 2];
    zvbench::Figure("  libcurl reset per line, 500 lines", fromScratch * 1000, "ms");
    zvbench::Figure("  that against the baseline", fromScratch / base, "x");
    zvbench::Figure("  connection against that", value / fromScratch, "x");
    zvbench::Figure("requests per script, connection", measuredCount.total, "requests");
    zvbench::Figure("  of them 401 challenges", measuredCount.refused, "requests");
    zvbench::Figure("  let in on Digest", measuredCount.digest, "requests");
    zvbench::Figure("requests per script, bare libcurl", baseCount.total, "requests");
    zvbench::Figure("  of them 401 challenges", baseCount.refused, "requests");
    zvbench::Figure("  let in on Digest", baseCount.digest, "requests");
    if (measuredCount.digest != LINES || baseCount.digest != LINES) {
        std::fprintf(stderr, "bench_post_lab: the loops did not both log in with Digest\n");
        return 1;
    }
    return met ? 0 : 1;
}
