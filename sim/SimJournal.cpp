/*
 * Turns handled datagrams, device events, web requests and free notes into single JSON lines and
 * appends them to one file. Static functions build each line from an entry and a time passed in,
 * so the same input gives the same text. The Write methods stamp the current time, call those
 * builders and hand the result to Write, which alone touches the file while lines are added. Until
 * Open has succeeded they do nothing. The key order in the code is the key order in the file.
 */
#include "sim/SimJournal.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "sim/SimWire.h"

namespace zvsim {

using Json = nlohmann::ordered_json;

namespace {

// An unknown MAC stays in the line as null, so readers find the key in every record.
Json MacOrNull(const std::optional<CSimMac>& mac) {
    return mac ? Json(FormatMac(*mac)) : Json(nullptr);
}

}  // namespace

CSimJournal::~CSimJournal() {
    if (m_file)
        std::fclose(m_file);
}

// Appends, so lines from earlier runs stay. The Write methods test m_file without taking the
// mutex, so Open has to finish before other threads start writing.
bool CSimJournal::Open(const std::string& path, std::string& error) {
    m_file = std::fopen(path.c_str(), "a");
    if (!m_file) {
        error = path + ": cannot open the journal: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Splits one clock reading into seconds and milliseconds, so the two cannot disagree:
// 1714564800123 gives 1714564800 and 123, written as "2024-05-01T12:00:00.123Z".
std::string CSimJournal::Now() {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms % 1000));
    return buf;
}

std::string CSimJournal::RequestLine(const CSimJournalRequest& e, const std::string& time) {
    Json j;
    j["time"] = time;
    j["from"] = FormatIp(e.from);
    j["fromPort"] = e.fromPort;
    j["interface"] = e.interfaceName;
    // Without a header, type and magic are null, because their default 0 would read like a
    // received value.
    j["type"] = e.hasHeader ? Json(e.type) : Json(nullptr);
    j["length"] = e.length;
    j["magic"] = e.hasHeader ? Json(FormatMagic(e.magic)) : Json(nullptr);
    j["target"] = MacOrNull(e.target);
    j["valid"] = e.valid;
    if (!e.problem.empty())
        j["problem"] = e.problem;
    // Filled only when exactly one device handled the request; for none or several it is null, and
    // the array below tells those cases apart.
    j["device"] = e.devices.size() == 1 ? Json(FormatMac(e.devices[0])) : Json(nullptr);
    Json all = Json::array();
    for (const auto& mac : e.devices) all.push_back(FormatMac(mac));
    j["devices"] = all;
    if (!e.skipped.empty()) {
        Json skipped = Json::object();
        for (const auto& [mac, why] : e.skipped) skipped[FormatMac(mac)] = why;
        j["skipped"] = skipped;
    }
    switch (e.password) {
        case CSimPassword::Accepted:
            j["password"] = "accepted";
            break;
        case CSimPassword::Rejected:
            j["password"] = "rejected";
            break;
        case CSimPassword::None:
            j["password"] = nullptr;
            break;
    }
    j["replies"] = e.replies;
    if (e.delayed > 0)
        j["delayed"] = e.delayed;
    if (e.junk > 0)
        j["junk"] = e.junk;
    if (e.droppedReplies > 0)
        j["droppedReplies"] = e.droppedReplies;
    // An indent of -1 keeps the record on one line, with line feeds inside strings escaped. The
    // replace handler swaps invalid UTF-8 for a replacement character; the default handler would
    // throw on such bytes.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CSimJournal::EventLine(const CSimEvent& ev, const std::string& time) {
    Json j;
    j["time"] = time;
    j["event"] = ev.name;
    j["device"] = FormatMac(ev.mac);
    if (!ev.detail.empty())
        j["detail"] = ev.detail;
    if (ev.net) {
        // The library makes an object of this list only because each inner element is a pair that
        // starts with a string; anything else would turn it into an array.
        j["address"] = {{"ip", FormatIp(ev.net->ip)},
                        {"mask", FormatIp(ev.net->mask)},
                        {"gateway", FormatIp(ev.net->gateway)},
                        {"dns", FormatIp(ev.net->dns)},
                        {"dhcp", ev.net->dhcp}};
    }
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CSimJournal::HttpLine(const CSimJournalHttp& e, const std::string& time) {
    Json j;
    j["time"] = time;
    j["http"] = true;
    j["from"] = e.from;
    j["fromPort"] = e.fromPort;
    j["to"] = e.to;
    j["device"] = FormatMac(e.device);
    j["method"] = e.method;
    j["path"] = e.path;
    j["version"] = e.version;
    j["body"] = e.body;
    j["user"] = e.user ? Json(*e.user) : Json(nullptr);
    j["auth"] = e.auth.empty() ? Json(nullptr) : Json(e.auth);
    if (!e.authProblem.empty())
        j["authProblem"] = e.authProblem;
    // Null here means that the entry holds no status, which differs from any number a client could
    // have received.
    j["status"] = e.status ? Json(*e.status) : Json(nullptr);
    j["reply"] = e.reply ? Json(*e.reply) : Json(nullptr);
    if (!e.misbehave.empty())
        j["misbehave"] = e.misbehave;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void CSimJournal::WriteHttp(const CSimJournalHttp& entry) {
    if (m_file)
        Write(HttpLine(entry, Now()));
}

void CSimJournal::WriteRequest(const CSimJournalRequest& entry) {
    if (m_file)
        Write(RequestLine(entry, Now()));
}

void CSimJournal::WriteEvent(const CSimEvent& event) {
    if (m_file)
        Write(EventLine(event, Now()));
}

void CSimJournal::WriteNote(const std::string& name, const std::string& detail) {
    if (!m_file)
        return;
    Json j;
    j["time"] = Now();
    j["event"] = name;
    j["detail"] = detail;
    Write(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Callers have checked m_file. The lock spans text, line feed and flush, so lines from two threads
// cannot mix. The time was taken before the lock, so neighbouring lines may be slightly out of
// time order.
void CSimJournal::Write(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fputs(line.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

}  // namespace zvsim
