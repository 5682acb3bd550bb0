/*
 * Plain record of one PPP login, in which a switch beside an address or time limit says whether
 * that value counts.
 */
#pragma once

#include <string>

#include "config/Object.h"
#include "util/IpAddress.h"

// One modem/PPP account, dial-in or dial-out.
class CPPPConnectionData : public CObject {
public:
    enum Authentication { AUTH_BOTH = 0, AUTH_CHAP = 1, AUTH_PAP = 2, AUTH_NONE = 3 };

    const char* ClassName() const override { return "CPPPConnectionData"; }

    int m_bOutgoing = 0;
    std::string m_strUsername;
    std::string m_strPassword;
    int m_nAuthentication = AUTH_BOTH;
    std::string m_strPhoneNumber;
    CIpAddress m_ipRemote;
    int m_nRemoteAddressMode = 0;  // 0 pool (incoming) or negotiated (outgoing), 1 m_ipRemote
    CIpAddress m_ipLocal;
    int m_bLocalAccess = 0;
    // The seconds in m_nIdleTimeout count while this is nonzero; the session pair works alike.
    int m_bIdleTimeout = 0;
    int m_nIdleTimeout = 0;
    int m_bSessionTimeout = 0;
    int m_nSessionTimeout = 0;
};
