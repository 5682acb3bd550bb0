// One dial-out account: the number to dial, the credentials for the peer,
// and whether to ask the peer for a particular address.
#pragma once

#include "pages/PPPConnectionPage.h"
#include "util/IpAddress.h"

class COutgoingPPPDialog : public CPPPAccountDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 188;

    explicit COutgoingPPPDialog(CDeviceData* device, QWidget* parent = nullptr);

    // The fields from an account, and back into one (its direction too).
    void Load(const CPPPConnectionData& account);
    void Store(CPPPConnectionData& account) const;

    std::string m_strPhoneNumber;
    // 0 obtained from the peer, 1 m_address requested.
    int m_nAddressMode = 0;
    CIpAddress m_address;

protected:
    void OnInitDialog() override;
    bool ValidateDetails() override;
    void StoreDetails() override;
};
