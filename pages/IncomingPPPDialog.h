// One dial-in account: who may call, how the caller is authenticated, the
// address the caller gets, access to the local network, and timeouts.
#pragma once

#include "pages/PPPConnectionPage.h"
#include "util/IpAddress.h"

class CIncomingPPPDialog : public CPPPAccountDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 185;
    static constexpr int MAX_TIMEOUT = ::MAX_TIMEOUT;

    explicit CIncomingPPPDialog(CDeviceData* device, QWidget* parent = nullptr);

    // The fields from an account, and back into one (its direction too).
    void Load(const CPPPConnectionData& account);
    void Store(CPPPConnectionData& account) const;

    // 0 from the pool, 1 static m_remoteAddress.
    int m_nRemoteAddressMode = 0;
    CIpAddress m_remoteAddress;
    int m_bLocalAccess = 0;
    CIpAddress m_localAddress;
    int m_bIdleTimeout = 0;
    int m_nIdleTimeout = 0;
    int m_bSessionTimeout = 0;
    int m_nSessionTimeout = 0;

protected:
    void OnInitDialog() override;
    bool ValidateDetails() override;
    void StoreDetails() override;

private:
    void OnLocalAccess();
    void OnTimeoutCheck(int checkId, int labelId, int editId);
    void ShowTimeout(int checkId, int labelId, int editId, bool enable, int seconds);
    // 0 when the box is off or the text is no number in range.
    int TimeoutSeconds(int editId) const;
};
