// The wireless settings of a wireless model: any network or a named one,
// authentication, encryption with its key, and the country/region from the
// list the device itself reports. Skip keeps what the device has.
//
// The country list is read from the device each time the page's widget is
// made. That read can take 35 s when the device stays quiet, so it runs on a
// worker thread while the page shows that it is waiting; the answer is
// handed to the UI thread through the page's message target and applied
// there, or dropped when the widget it was asked for is gone.
#pragma once

#include "devices/DeviceLocator.h"
#include "platform/QtMessageTarget.h"
#include "wizard/WizardPage.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class CFilterEdit;
class QComboBox;
class QRadioButton;

class CWirelessSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 156;
    // Sheet button word: Back and Next, Skip enabled.
    static constexpr uint32_t BUTTONS_BACK_NEXT_SKIP = 0x10000203u;

    enum NetworkMode { MODE_UNSET = -1, MODE_ANY = 0, MODE_NAMED = 1 };

    // timing: the waits of the page's own locator.
    explicit CWirelessSettingsPage(const CDiscoveryTiming& timing = CDiscoveryTiming());
    ~CWirelessSettingsPage() override;

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardSkip() override;

    // True from the start of a country-list read until its answer is shown.
    bool IsReadingCountries() const { return m_bReading; }
    int GetNetworkMode() const { return m_nNetworkMode; }

private:
    struct CCountryInbox;

    void StartCountryRead();
    void OnMessage(const zv::Message& message);
    // Steps 3 to 6 of setting up the page, once the record's country list
    // is known.
    void ApplyCountryList();
    // The chosen settings again, after Skip put back the reported ones.
    void ShowChosenSettings();
    void SetWaiting(bool waiting);
    void ShowNetworkMode();

    void OnAnyNetworkMode();
    void OnNamedNetworkMode();
    void UpdateKeyState();
    void FillAuthentication();
    void FillEncryption();
    void FillCountries();
    void SelectAuthentication();
    void SelectEncryption();
    void SelectCountry();
    void FocusSsid();
    bool Validate();
    bool Reject(int stringId, QWidget* control);
    int PushNext(unsigned int type, CDeviceData* device);

    int m_nNetworkMode = MODE_UNSET;
    // Shared with the reads still running, which may outlive the page.
    std::shared_ptr<CDeviceLocator> m_locator;
    std::shared_ptr<CCountryInbox> m_inbox;
    // The read whose answer the current widget waits for.
    unsigned int m_nReadId = 0;
    bool m_bReading = false;

    QPointer<QRadioButton> m_radioAnyNetwork;
    QPointer<QRadioButton> m_radioNamedNetwork;
    QPointer<CFilterEdit> m_editSsid;
    QPointer<QComboBox> m_comboAuthentication;
    QPointer<QComboBox> m_comboEncryption;
    QPointer<CFilterEdit> m_editKey;
    QPointer<QComboBox> m_comboCountry;

    // Last, so that it goes first: no answer is handed over to a page
    // being taken apart.
    zv::CQtMessageTarget m_target;
};
