/*
 * Posts configuration lines or a factory reset to one device's web server and keeps the outcome of
 * the last post. Attach has to come first, since it picks the protocol, and that decides both the
 * URL path and which builder writes the lines. SendConfiguration and ResetToFactoryDefaults go
 * through SendText, which clears the state of the post before it. GetReplyText and GetErrorText
 * read that state afterwards, so they speak of the last post alone.
 */
#include "comm/DeviceConnection.h"

#include <cstring>

#include "config/CommandScriptBuilder.h"
#include "config/DeviceData.h"
#include "config/RciDocumentBuilder.h"
#include "config/ReportBuilder.h"
#include "util/StringTable.h"

namespace {

constexpr int TEXT_UNKNOWN_ERROR = 5000;
constexpr int TEXT_NETWORK_ERROR = 5001;
constexpr int TEXT_ACCESS_DENIED = 5053;
constexpr int TEXT_NOT_A_DEVICE_ADDRESS = 5608;

constexpr const char* RCI_FAMILY = "Zuvo Linkra";
constexpr const char* RCI_PATH = "/UE/rci";
constexpr const char* CLI_PATH = "/UE/ExecCmd";
constexpr const char* RCI_FACTORY_RESET =
    "<rci_request version=\"1.1\"><set_factory_default action=\"revert\"/></rci_request>";
constexpr const char* CLI_FACTORY_RESET = "revert all=factory";

}  // namespace

bool CDeviceConnection::CanBeDeviceAddress(const CIpAddress& address) {
    const uint8_t first = address.Octet(0);
    return first != 0 && first != 127 && !address.IsClassD() && !address.IsAllOnes();
}

void CDeviceConnection::Attach(CDeviceData* device) {
    m_pDevice = device;
    m_nProtocol = PROTOCOL_CLI;
    if (device == nullptr) {
        return;
    }
    // With a start position of 0, rfind can match only at the beginning, so this tests a prefix; a
    // name with the family text further along stays on PROTOCOL_CLI.
    if (device->m_strProductName.rfind(RCI_FAMILY, 0) == 0) {
        m_nProtocol = PROTOCOL_RCI;
    }
    CDiscoveredDevice& record = device->m_network.m_discovered;
    // The HTTP client sets no credentials at all for an empty user name, so a password stored
    // without one would not be used.
    if (record.m_userName.empty()) {
        record.m_userName = "root";
    }
}

int CDeviceConnection::ResetToFactoryDefaults() {
    return SendText(m_nProtocol == PROTOCOL_RCI ? RCI_FACTORY_RESET : CLI_FACTORY_RESET);
}

int CDeviceConnection::SendConfiguration() {
    std::vector<std::string> lines;
    GetConfigurationLines(lines);
    m_linesPostedTwice.clear();
    int result = SEND_OK;
    for (size_t i = 0; i < lines.size(); ++i) {
        result = SendText(lines[i] + "\n");
        // Noted before the result is looked at, so a line that failed on its second post too is in
        // the list.
        if (m_bPostedTwice) {
            m_linesPostedTwice.push_back(i);
        }
        if (result != SEND_OK) {
            break;
        }
    }
    return result;
}

int CDeviceConnection::SendText(const std::string& text) {
    m_refusedAddress.clear();
    m_bPostedTwice = false;
    if (m_pDevice == nullptr) {
        return SEND_FAILED;
    }
    const CDiscoveredDevice& record = m_pDevice->m_network.m_discovered;
    if (!CanBeDeviceAddress(record.m_ipAddress)) {
        // m_http still holds the outcome of an earlier request here; a non-empty m_refusedAddress
        // is what keeps GetReplyText and GetErrorText from reporting it.
        m_refusedAddress = record.m_ipAddress.ToString();
        return SEND_FAILED;
    }
    std::string url;
    // A URL that cannot be built still goes to Request, which reports it as
    // an invalid URL like any other.
    CHttpClient::BuildUrl(0, record.m_ipAddress.ToString(), m_nPort,
                          m_nProtocol == PROTOCOL_RCI ? RCI_PATH : CLI_PATH, url);
    auto post = [&] {
        return m_http.Request(url, CHttpClient::VERB_POST, text.data(), text.size(),
                              record.m_userName, record.m_password);
    };
    bool sent = post();
    // The connection failed before the device answered (a datagram lost on
    // the way, a device busy with something else): once more. The device
    // may have carried it out, but every text is a setting or the factory
    // reset, which come to the same when they come twice. Anything the
    // device did answer, a refusal included, is never repeated.
    if (!sent && m_http.IsNetworkError() && m_http.GetLastError() != HTTP_ERROR_INVALID_URL &&
        !m_http.HasReplied()) {
        m_bPostedTwice = true;
        sent = post();
    }
    if (sent) {
        return SEND_OK;
    }
    // Request puts the status back to 200 at its start, so a 401 here was sent by the device
    // during this post.
    return m_http.GetStatusCode() == 401 && !m_http.IsNetworkError() ? SEND_ACCESS_DENIED
                                                                     : SEND_FAILED;
}

void CDeviceConnection::GetConfigurationLines(std::vector<std::string>& lines) {
    lines.clear();
    if (m_pDevice == nullptr) {
        return;
    }
    if (m_nProtocol == PROTOCOL_RCI) {
        CRciDocumentBuilder().Build(*m_pDevice, lines);
    } else {
        CCommandScriptBuilder().Build(*m_pDevice, lines);
    }
}

std::string CDeviceConnection::GetReportText() {
    return m_pDevice != nullptr ? CReportBuilder().Build(*m_pDevice) : std::string();
}

std::string CDeviceConnection::GetReplyText() const {
    if (!m_refusedAddress.empty()) {
        return {};
    }
    const char* reply = m_http.GetReply();
    if (reply == nullptr) {
        return {};
    }
    // Request counts its closing zero byte in the reply size. strnlen stops before it, so the body
    // "ok", three bytes with the zero, gives two characters.
    return std::string(reply, strnlen(reply, m_http.GetReplySize()));
}

std::string CDeviceConnection::GetErrorText() const {
    std::string text;
    if (!m_refusedAddress.empty()) {
        text = FormatString(TEXT_NOT_A_DEVICE_ADDRESS, m_refusedAddress.c_str());
    } else if (m_http.IsNetworkError()) {
        const uint32_t code = m_http.GetLastError();
        text = m_http.GetNetworkErrorText(code);
        // Codes without a description still reach the user, as a number.
        if (text.empty()) {
            text = FormatString(TEXT_NETWORK_ERROR, static_cast<int>(code));
        }
    } else if (m_http.IsHttpError()) {
        text = m_http.GetStatusCode() == 401
                   ? LoadString(TEXT_ACCESS_DENIED)
                   : FormatText("Error %s", m_http.GetStatusText().c_str());
    }
    // Also the answer when no error is recorded, as after a post that succeeded.
    if (text.empty()) {
        text = LoadString(TEXT_UNKNOWN_ERROR);
    }
    return text;
}
