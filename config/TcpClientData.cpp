/*
 * Turns the stored service and connect mode numbers of a TCP client connection into report texts
 * taken from the string table.
 */
#include "config/TcpClientData.h"

#include "util/StringTable.h"

std::string CTcpClientData::GetConnectModeText() const {
    switch (m_nConnectMode) {
        case CONNECT_ALWAYS: return LoadString(85);
        case CONNECT_ON_DCD: return LoadString(86);
        case CONNECT_ON_DATA: return LoadString(87);
        default: return {};
    }
}

std::string CTcpClientData::GetServiceText() const {
    switch (m_nService) {
        case SERVICE_RAW: return LoadString(88);
        case SERVICE_RLOGIN: return LoadString(89);
        case SERVICE_TELNET: return LoadString(90);
        case SERVICE_SSL: return LoadString(100);
        // An unlisted number gets text 91 here, whereas an unlisted connect mode gives an empty
        // string.
        default: return LoadString(91);
    }
}
