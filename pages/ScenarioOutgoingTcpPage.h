// Where a port's data goes when the device opens the TCP connection itself:
// one destination, the service spoken on it, the TCP port and when the
// connection is made. Every selected port gets the same settings.
#pragma once

#include "wizard/DibStatic.h"
#include "wizard/WizardPage.h"

#include <QPointer>
#include <QString>

class CFilterEdit;
class CIpAddressEdit;
class QComboBox;

class CScenarioOutgoingTcpPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 152;

    // Radio index of the connect group: 101, 115, 1049 in this order.
    enum ConnectRadio { RADIO_ALWAYS = 0, RADIO_ON_DATA = 1, RADIO_ON_DCD = 2 };

    static constexpr int DESCRIPTION_LIMIT = 16;
    static constexpr int DESTINATION_LIMIT = 32;
    static constexpr int PORT_LIMIT = 5;

    CScenarioOutgoingTcpPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    // The port a service uses unless told otherwise; 0 for raw TCP.
    static int DefaultTcpPort(int service);
    // The cue of the destination edit.
    static QString DestinationCue();

private:
    void OnServiceChanged();
    bool Reject(int stringId, QWidget* control);
    bool RejectFormatted(int stringId, const char* argument, QWidget* control);
    bool HostNamesShown() const;

    QPointer<CDibStatic> m_iconInfo;
    QPointer<QComboBox> m_cboService;
    QPointer<CFilterEdit> m_editDestination;
    QPointer<CIpAddressEdit> m_ipDestination;
    QPointer<CFilterEdit> m_editTcpPort;
    QPointer<CFilterEdit> m_editDescription;
    int m_nConnect = RADIO_ALWAYS;
    CDib m_hInfoIcon;
};
