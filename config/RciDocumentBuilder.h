// Renders a device's configuration as the series of RCI requests that the
// "Zuvo Linkra" family is configured with, one complete document per entry.
#pragma once

#include <string>
#include <vector>

#include "config/DataVisitor.h"
#include "config/MobileProviders.h"

class CDeviceData;

// Element text as XML needs it: "&", "<" and ">" become references, and a
// carriage return becomes "&#13;" so that a parser gives it back unchanged.
// What XML cannot carry at all is dropped: control characters other than
// tab, line feed and carriage return, byte sequences that are not UTF-8,
// surrogates and U+FFFE/U+FFFF. Everything else passes byte for byte.
std::string XmlEscapeText(const std::string& text);

// Attribute value for double quotes: as XmlEscapeText, plus '"' as "&quot;"
// and tab and line feed as character references, which a parser would
// otherwise turn into blanks.
std::string XmlEscapeAttribute(const std::string& value);


// The RCI keyword of a mobile provider id; the first provider when none has
// it, and nullptr for MOBILE_PROVIDER_NONE: no provider the user never chose.
const char* MobileProviderKeyword(int providerId);

class CRciDocumentBuilder : public CDataVisitor {
public:
    // Empties lines, then fills it with the device's documents in send order.
    void Build(CDeviceData& device, std::vector<std::string>& lines);

    void VisitNetwork(CNetworkData& network) override;
    void VisitPort(CPortData& port) override;
    void VisitTcpClient(CTcpClientData& client) override;
    void VisitUdpClient(CUdpClientData& client) override;

private:
    // Wraps one body into the request envelope and appends it.
    void AddDocument(const std::string& body);
};
