// One device's web server as the save workflow and the summary page see it:
// a factory reset, the configuration posted line by line, and the outcome
// of the last post as a result code and as words for the user.
#pragma once

#include <string>
#include <vector>

#include "comm/HttpClient.h"

class CDeviceData;
class CIpAddress;

// The configuration protocol of a device, chosen by its product name.
enum : int {
    PROTOCOL_CLI = 0,  // commands as plain text to "/UE/ExecCmd"
    PROTOCOL_RCI = 1,  // RCI request documents to "/UE/rci"
};

// Result codes of a post.
enum : int {
    SEND_OK = 0,
    SEND_FAILED = 1,         // network error, bad URL, or a status other than 200 and 401
    SEND_ACCESS_DENIED = 2,  // status 401: user name or password refused
};

class CDeviceConnection {
public:
    static constexpr int DEFAULT_PORT = 80;

    // Whether address can be a device on the network at all: not 0.0.0.0
    // (or the rest of 0/8), not loopback, not a multicast group, not the
    // broadcast address. On Linux the first two reach this computer itself.
    static bool CanBeDeviceAddress(const CIpAddress& address);

    CDeviceConnection() = default;
    CDeviceConnection(const CDeviceConnection&) = delete;
    CDeviceConnection& operator=(const CDeviceConnection&) = delete;

    // Binds the connection to device (not owned) and fixes the protocol. A
    // record without a user name gets "root", for every later user of it.
    void Attach(CDeviceData* device);

    int ResetToFactoryDefaults();
    // One post per configuration line, each ended by a line feed; stops at
    // the first line that does not succeed and returns its result.
    int SendConfiguration();
    // Sends nothing, and fails, when the record's address cannot be the
    // device: the request and the credentials would go to someone else. A
    // post whose connection failed before the device answered goes once
    // more; one that got an answer, of any status, never does.
    int SendText(const std::string& text);
    // Whether the last SendText had to post its text a second time, and the
    // lines (counted from 0) that the last SendConfiguration did.
    bool WasPostedTwice() const { return m_bPostedTwice; }
    const std::vector<size_t>& LinesPostedTwice() const { return m_linesPostedTwice; }

    void GetConfigurationLines(std::vector<std::string>& lines);
    std::string GetReportText();
    // The last reply body up to its first zero byte.
    std::string GetReplyText() const;
    // What went wrong with the last post, in the user's words.
    std::string GetErrorText() const;

    int GetProtocol() const { return m_nProtocol; }
    // The web server's TCP port; 80 on every device, other values for tests.
    void SetPort(int port) { m_nPort = port; }
    CHttpClient& Http() { return m_http; }

private:
    CDeviceData* m_pDevice = nullptr;
    CHttpClient m_http;
    int m_nProtocol = PROTOCOL_CLI;
    int m_nPort = DEFAULT_PORT;
    std::string m_refusedAddress;  // set when the last post was refused before sending
    bool m_bPostedTwice = false;
    std::vector<size_t> m_linesPostedTwice;
};
