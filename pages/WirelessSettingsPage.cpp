/*
 * Edits the wireless network settings of a device once its list of country codes has been read.
 * OnInitDialog starts the read on a detached thread, which leaves its answer in a shared inbox and
 * posts a message; OnMessage takes the answer on the UI thread and ApplyCountryList fills the
 * page. Until then m_bReading keeps the controls disabled and Next and Skip refused. Next
 * validates the controls and stores them in the device's network data, while Skip puts back the
 * values the device reported. Both then choose the following page.
 */
#include "pages/WirelessSettingsPage.h"

#include "config/Countries.h"
#include "config/DeviceData.h"
#include "config/EntryRules.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/FilterEdit.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/WizardSheet.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>

#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const int IDS_WAITING_FOR_DEVICE = 53;

const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;
const int IDC_SSID = 1078;
const int IDC_ANY_NETWORK = 1084;
const int IDC_NAMED_NETWORK = 1085;
const int IDC_KEY = 1086;
const int IDC_COUNTRY = 1087;
const int IDC_AUTHENTICATION = 1088;
const int IDC_ENCRYPTION = 1090;

const int KEY_LIMIT = 26;

const uint16_t AUTH_OPEN = 1;
const uint16_t AUTH_SHARED = 2;
const uint16_t ENCRYPTION_DISABLED = 1;
const uint16_t ENCRYPTION_WEP = 2;

// Called from the worker as well as the UI thread. A local static is initialised once even then,
// so both sides use the same number.
zv::MessageId CountryListMessage() {
    static const zv::MessageId id = zv::RegisterMessage("ZvWirelessCountryList");
    return id;
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool enable) {
    for (QWidget* control : controls) {
        if (control) {
            control->setEnabled(enable);
        }
    }
}

// Gives the number stored with the selected item, or -1 for a null combo or no selection. An item
// without a number, such as the waiting text, reads as 0.
int ComboValue(const QComboBox* combo) {
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

}  // namespace

// Answers of the reads, by read number, until the UI thread takes them.
struct CWirelessSettingsPage::CCountryInbox {
    // Guards answers, which the worker threads fill and the UI thread empties.
    std::mutex lock;
    // Keyed by read number so that a slow answer to an earlier read cannot replace that of a later
    // one.
    std::map<unsigned int, std::vector<uint16_t>> answers;
};

// The locator and the inbox are shared because a detached worker may outlive the page: its own
// references keep both alive until it ends.
CWirelessSettingsPage::CWirelessSettingsPage(const CDiscoveryTiming& timing)
    : CWizardPage(IDD),
      m_locator(std::make_shared<CDeviceLocator>(timing)),
      m_inbox(std::make_shared<CCountryInbox>()),
      m_target([this](const zv::Message& message) { OnMessage(message); }) {}

CWirelessSettingsPage::~CWirelessSettingsPage() {
    // The widget's signals reach this object; it goes first.
    DestroyWidget();
}

void CWirelessSettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_radioAnyNetwork = GetDlgItemAs<QRadioButton>(IDC_ANY_NETWORK);
    m_radioNamedNetwork = GetDlgItemAs<QRadioButton>(IDC_NAMED_NETWORK);
    m_editSsid = GetDlgItemAs<CFilterEdit>(IDC_SSID);
    m_comboAuthentication = GetDlgItemAs<QComboBox>(IDC_AUTHENTICATION);
    m_comboEncryption = GetDlgItemAs<QComboBox>(IDC_ENCRYPTION);
    m_editKey = GetDlgItemAs<CFilterEdit>(IDC_KEY);
    m_comboCountry = GetDlgItemAs<QComboBox>(IDC_COUNTRY);
    if (bSaveAndValidate) {
        // With neither radio checked the mode stays as it was.
        if (m_radioAnyNetwork && m_radioAnyNetwork->isChecked()) {
            m_nNetworkMode = MODE_ANY;
        } else if (m_radioNamedNetwork && m_radioNamedNetwork->isChecked()) {
            m_nNetworkMode = MODE_NAMED;
        }
        return;
    }
    // The mode functions run where the mode is set; the radios only show it.
    QRadioButton* checked = m_nNetworkMode == MODE_ANY     ? m_radioAnyNetwork.data()
                            : m_nNetworkMode == MODE_NAMED ? m_radioNamedNetwork.data()
                                                           : nullptr;
    if (checked) {
        // Blocks the radio being checked, so its mode function does not run from here. The other
        // radio may still report that it lost its mark, but the handlers act on a checked state
        // only.
        const QSignalBlocker blocker(checked);
        checked->setChecked(true);
    }
}

bool CWirelessSettingsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // The filters limit what can be typed; both fields start empty. The stored SSID comes in later
    // through OnNamedNetworkMode, while the key edit is never filled from the device, so a stored
    // key is not shown.
    if (CFilterEdit* ssid = m_editSsid) {
        ssid->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
        ssid->AddCharRange(QLatin1Char('a'), QLatin1Char('z'));
        ssid->AddCharRange(QLatin1Char('A'), QLatin1Char('Z'));
        ssid->AddChar(QLatin1Char('-'));
        ssid->AddChar(QLatin1Char('_'));
        ssid->setMaxLength(SSID_LIMIT);
        ssid->SetText(QString());
    }
    if (CFilterEdit* key = m_editKey) {
        key->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
        key->AddCharRange(QLatin1Char('a'), QLatin1Char('f'));
        key->AddCharRange(QLatin1Char('A'), QLatin1Char('F'));
        key->setMaxLength(KEY_LIMIT);
        key->SetText(QString());
    }

    // Arrow keys move the check between the radios too, so follow the check
    // rather than the clicks.
    if (m_radioAnyNetwork) {
        connect(m_radioAnyNetwork, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                OnAnyNetworkMode();
            }
        });
    }
    if (m_radioNamedNetwork) {
        connect(m_radioNamedNetwork, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                OnNamedNetworkMode();
            }
        });
    }
    // A change in either combo can decide whether a key is needed. Refilling them is done with
    // signals blocked, so that code calls UpdateKeyState itself.
    for (QComboBox* combo : {m_comboAuthentication.data(), m_comboEncryption.data()}) {
        if (combo) {
            connect(combo, &QComboBox::currentIndexChanged, this,
                    &CWirelessSettingsPage::UpdateKeyState);
        }
    }

    // Has to be last: without a device or a thread it runs ApplyCountryList before returning,
    // which uses the controls and connections set up above.
    StartCountryRead();
    return true;
}

bool CWirelessSettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);
    FormatItemWithProductName(IDC_SUBTITLE);
    FormatItemWithProductName(IDC_FOOTER);
    // During the read only Back makes sense. If the answer comes while this page is showing,
    // ApplyCountryList brings the other buttons back; if it comes while another page is showing,
    // the else branch does so on return.
    if (m_bReading) {
        SetButtonsBackOnly();
        if (m_pSheet) {
            m_pSheet->DisableSkipButton();
        }
    } else {
        SetWizardButtonsEx(BUTTONS_BACK_NEXT_SKIP);
        FocusSsid();
    }
    return true;
}

// ---- the country list ----

void CWirelessSettingsPage::StartCountryRead() {
    // A new number makes earlier reads stale. If read 1 is still out when the widget is made
    // again, read 2 starts and OnMessage drops answer 1.
    const unsigned int id = ++m_nReadId;
    SetWaiting(true);
    if (!m_pDevice) {
        ApplyCountryList();
        return;
    }
    // The worker reads into a copy: the record itself is only touched here,
    // on the UI thread, when the answer comes. A read for an earlier widget
    // may still be out on the same locator; lookups and commands each use
    // sockets of their own, so the two do not meet.
    auto record = std::make_unique<CDiscoveredDevice>(m_pDevice->Discovered());
    try {
        // The worker holds its own references and its own record, and no pointer to the page. The
        // target travels as a bare address that is handed to Post and not used otherwise.
        std::thread([locator = m_locator, inbox = m_inbox, record = std::move(record),
                     target = static_cast<void*>(&m_target), id] {
            locator->ReadCountryList(*record);
            const uint16_t* first = record->m_countryCodes.data();
            std::vector<uint16_t> codes(first, first + record->m_countryCount);
            {
                std::lock_guard guard(inbox->lock);
                // Stored before the message is posted, so OnMessage finds the answer waiting. The
                // scope ends the lock before Post is called.
                inbox->answers[id] = std::move(codes);
            }
            // Refused once the page is gone; the inbox then goes with us.
            zv::CMessageTarget::Post(target, CountryListMessage(), id, 0);
        }).detach();
    } catch (const std::system_error&) {
        // Nobody to ask with: as for a device that does not answer.
        m_pDevice->m_network.m_discovered.m_countryCount = 0;
        // With the count at zero, FillCountries finds no codes and SelectCountry supplies its
        // single entry for code 0, so the page can still be used.
        ApplyCountryList();
    }
}

// Takes the answer out of the inbox before deciding whether it is still wanted, so stale answers
// do not pile up in the map. The lock covers just the move; the page is updated after it is
// released.
void CWirelessSettingsPage::OnMessage(const zv::Message& message) {
    if (message.id != CountryListMessage()) {
        return;
    }
    const auto id = static_cast<unsigned int>(message.wParam);
    std::vector<uint16_t> codes;
    {
        std::lock_guard guard(m_inbox->lock);
        auto it = m_inbox->answers.find(id);
        if (it == m_inbox->answers.end()) {
            return;
        }
        codes = std::move(it->second);
        m_inbox->answers.erase(it);
    }
    // An answer for a widget that was taken off (Back) or made again since.
    if (id != m_nReadId || !m_bReading || !HasWidget() || !m_pDevice) {
        return;
    }
    CDiscoveredDevice& record = m_pDevice->m_network.m_discovered;
    record.m_countryCount = 0;
    for (uint16_t code : codes) {
        // The count doubles as the write position, starting from zero; codes beyond the size of
        // the record's array are dropped.
        if (record.m_countryCount >= record.m_countryCodes.size()) {
            break;
        }
        record.m_countryCodes[record.m_countryCount++] = code;
    }
    ApplyCountryList();
}

// The two directions differ on purpose of state: waiting disables everything, but its end enables
// neither the SSID nor the key edit. Those depend on the mode and the combos, so the mode
// functions and UpdateKeyState settle them afterwards.
void CWirelessSettingsPage::SetWaiting(bool waiting) {
    m_bReading = waiting;
    SetEnabled({m_radioAnyNetwork, m_radioNamedNetwork, m_comboAuthentication, m_comboEncryption,
                m_comboCountry},
               !waiting);
    if (!waiting) {
        if (QWidget* widget = Widget()) {
            widget->unsetCursor();
        }
        return;
    }
    SetEnabled({m_editSsid, m_editKey}, false);
    for (QComboBox* combo : {m_comboAuthentication.data(), m_comboEncryption.data()}) {
        if (combo) {
            // Clearing changes the current index, which would otherwise call UpdateKeyState for a
            // half-emptied page.
            const QSignalBlocker blocker(combo);
            combo->clear();
        }
    }
    if (m_comboCountry) {
        m_comboCountry->clear();
        m_comboCountry->addItem(QString::fromStdString(LoadString(IDS_WAITING_FOR_DEVICE)));
    }
    if (QWidget* widget = Widget()) {
        widget->setCursor(Qt::BusyCursor);
    }
}

// Fills the page from the device after a read, whether it brought codes or not. Waiting has to end
// first, because UpdateKeyState does nothing while m_bReading is set, and the combos have to be
// filled before it looks at them.
void CWirelessSettingsPage::ApplyCountryList() {
    SetWaiting(false);
    if (m_pDevice) {
        // Only the value 1 means any network; everything else is shown as a named one.
        m_nNetworkMode = m_pDevice->m_network.m_bAutoSsid == 1 ? MODE_ANY : MODE_NAMED;
    } else {
        m_nNetworkMode = MODE_ANY;
    }
    ShowNetworkMode();
    FillAuthentication();
    FillEncryption();
    FillCountries();
    UpdateKeyState();
    // Tab comes to the mode radios at the one the device's settings checked.
    SetRadioTabStops(Widget());
    // While another page is showing, the sheet's buttons are that page's concern.
    if (m_pSheet && m_pSheet->GetActivePage() == this) {
        SetWizardButtonsEx(BUTTONS_BACK_NEXT_SKIP);
        FocusSsid();
    }
}

// ---- what the page shows ----

void CWirelessSettingsPage::ShowNetworkMode() {
    // Checking the radio here is silent, and a radio already checked would not signal at all, so
    // the mode function is called directly below.
    DoDataExchange(false);
    if (m_nNetworkMode == MODE_ANY) {
        OnAnyNetworkMode();
    } else {
        OnNamedNetworkMode();
    }
}

// Empties the SSID, so a name typed before is gone. After typing "lab", switching to any network
// and back brings up the name stored in the device, not "lab".
void CWirelessSettingsPage::OnAnyNetworkMode() {
    if (m_editSsid) {
        m_editSsid->SetText(QString());
        m_editSsid->setEnabled(false);
    }
    m_nNetworkMode = MODE_ANY;
}

void CWirelessSettingsPage::OnNamedNetworkMode() {
    if (m_editSsid) {
        // Only an empty edit is filled, so a name already typed is not overwritten.
        if (m_editSsid->text().isEmpty() && m_pDevice) {
            m_editSsid->SetText(QString::fromStdString(m_pDevice->m_network.m_strSsid));
        }
        m_editSsid->setEnabled(true);
    }
    m_nNetworkMode = MODE_NAMED;
    // Comes after enabling, since FocusSsid passes over a disabled edit.
    FocusSsid();
}

void CWirelessSettingsPage::FocusSsid() {
    if (m_editSsid && m_editSsid->isEnabled()) {
        m_editSsid->setFocus(Qt::OtherFocusReason);
        m_editSsid->selectAll();
    }
}

// A key is left out only for open authentication with encryption disabled; then the edit is
// emptied as well as disabled. Shared with encryption disabled still leaves it enabled, and
// Validate then checks it.
void CWirelessSettingsPage::UpdateKeyState() {
    if (!m_editKey || m_bReading) {
        return;
    }
    if (ComboValue(m_comboAuthentication) == AUTH_OPEN &&
        ComboValue(m_comboEncryption) == ENCRYPTION_DISABLED) {
        m_editKey->SetText(QString());
        m_editKey->setEnabled(false);
    } else {
        m_editKey->setEnabled(true);
    }
}

// Qt selects the first item added to an empty combo, so without a device the choice is Open. The
// blocker also covers SelectAuthentication, which runs inside its scope.
void CWirelessSettingsPage::FillAuthentication() {
    if (!m_comboAuthentication) {
        return;
    }
    const QSignalBlocker blocker(m_comboAuthentication);
    m_comboAuthentication->clear();
    m_comboAuthentication->addItem(QStringLiteral("Open"), AUTH_OPEN);
    m_comboAuthentication->addItem(QStringLiteral("Shared"), AUTH_SHARED);
    SelectAuthentication();
}

void CWirelessSettingsPage::FillEncryption() {
    if (!m_comboEncryption) {
        return;
    }
    const QSignalBlocker blocker(m_comboEncryption);
    m_comboEncryption->clear();
    m_comboEncryption->addItem(QStringLiteral("Disabled"), ENCRYPTION_DISABLED);
    m_comboEncryption->addItem(QStringLiteral("WEP"), ENCRYPTION_WEP);
    SelectEncryption();
}

void CWirelessSettingsPage::FillCountries() {
    if (!m_comboCountry) {
        return;
    }
    m_comboCountry->clear();
    if (m_pDevice) {
        const CDiscoveredDevice& record = m_pDevice->Discovered();
        // Bounded by the array as well as by the count, so a count larger than the array does not
        // read past its end.
        for (size_t i = 0; i < record.m_countryCount && i < record.m_countryCodes.size(); ++i) {
            const uint16_t code = record.m_countryCodes[i];
            const std::string name = CountryName(code);
            // Codes for which CountryName has no name are left out of the list.
            if (!name.empty()) {
                m_comboCountry->addItem(QString::fromStdString(name), code);
            }
        }
    }
    SelectCountry();
}

void CWirelessSettingsPage::SelectAuthentication() {
    if (m_comboAuthentication && m_pDevice) {
        const int index = m_comboAuthentication->findData(m_pDevice->m_network.m_nAuthentication);
        // A value the combo does not offer falls back to Open.
        m_comboAuthentication->setCurrentIndex(index >= 0 ? index : 0);
    }
}

void CWirelessSettingsPage::SelectEncryption() {
    if (m_comboEncryption && m_pDevice) {
        // Everything but ENCRYPTION_DISABLED is shown as WEP: a stored 3 selects WEP, and Next
        // would then store 2.
        const uint16_t wanted =
            m_pDevice->m_network.m_nEncryption == ENCRYPTION_DISABLED ? ENCRYPTION_DISABLED
                                                                      : ENCRYPTION_WEP;
        m_comboEncryption->setCurrentIndex(m_comboEncryption->findData(wanted));
    }
}

void CWirelessSettingsPage::SelectCountry() {
    if (!m_comboCountry) {
        return;
    }
    // Keeps the list from being empty, so Next has a country to read even when the device gave
    // none.
    if (m_comboCountry->count() == 0) {
        m_comboCountry->addItem(QString::fromStdString(CountryName(0)), 0);
    }
    // A stored country that is not in the list gives -1 and the first entry is selected; Next
    // stores the entry that is selected.
    const int index =
        m_pDevice ? m_comboCountry->findData(static_cast<int>(m_pDevice->m_network.m_nCountry))
                  : -1;
    m_comboCountry->setCurrentIndex(index >= 0 ? index : 0);
}

// ---- leaving the page ----

bool CWirelessSettingsPage::Reject(int stringId, QWidget* control) {
    ShowWarning(stringId);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// Only enabled edits are checked, as Next stores the text of a disabled one as empty. The mode
// comes from the member, so DoDataExchange(true) has to run first.
bool CWirelessSettingsPage::Validate() {
    if (m_nNetworkMode == MODE_NAMED && m_editSsid && m_editSsid->isEnabled()) {
        const int message = CheckSsid(m_editSsid->text().toStdString());
        if (message != MSG_ENTRY_OK) {
            return Reject(message, m_editSsid);
        }
    }
    if (m_editKey && m_editKey->isEnabled()) {
        const int message = CheckNetworkKey(m_editKey->text().toStdString());
        if (message != MSG_ENTRY_OK) {
            return Reject(message, m_editKey);
        }
    }
    return true;
}

int CWirelessSettingsPage::OnWizardNext() {
    if (!m_pDevice || m_bReading || !HasWidget()) {
        return -1;
    }
    DoDataExchange(true);
    if (!Validate()) {
        return -1;
    }
    // Nothing is written until validation has passed, so a refused page leaves the network data as
    // it was.
    CNetworkData& network = m_pDevice->m_network;
    const bool ssidEnabled = m_editSsid && m_editSsid->isEnabled();
    const bool keyEnabled = m_editKey && m_editKey->isEnabled();
    // For any network the result is an empty name with m_bAutoSsid at 1. A disabled key edit
    // likewise clears the stored key.
    network.m_strSsid = ssidEnabled ? m_editSsid->text().toStdString() : std::string();
    network.m_bAutoSsid = m_nNetworkMode == MODE_ANY ? 1 : 0;
    network.m_nEncryption = static_cast<uint16_t>(ComboValue(m_comboEncryption));
    network.m_nAuthentication = static_cast<uint16_t>(ComboValue(m_comboAuthentication));
    network.m_strNetworkKey = keyEnabled ? m_editKey->text().toStdString() : std::string();
    network.m_nCountry = static_cast<uint16_t>(ComboValue(m_comboCountry));

    CSetupWizardApp* app = GetApp();
    PortStage next{0, m_pDevice};
    // The order decides: a model that is not a known serial one goes to the scenario page whatever
    // else it is, and the mobile test comes before the managed one. The remaining models go on to
    // a port stage.
    if (!m_pDevice->IsKnownSerialModel()) {
        next.nType = PAGE_SCENARIO_MAIN;
    } else if (m_pDevice->IsMobileModel()) {
        next.nType = PAGE_MOBILE_SETTINGS;
    } else if (m_pDevice->IsManagedModel()) {
        next.nType = PAGE_VELMARA_SETTINGS;
    } else {
        next = ChoosePortStage(*m_pDevice, m_nScenario, false,
                               app ? app->Devices() : std::vector<CDeviceData*>{m_pDevice});
    }
    return PushNext(next.nType, next.pDevice);
}

// Overwrites the network data with what the device reported, which also undoes what an earlier
// Next stored. Nothing is validated, and the next page is a port stage for every model.
int CWirelessSettingsPage::OnWizardSkip() {
    if (!m_pDevice || m_bReading) {
        return -1;
    }
    CNetworkData& network = m_pDevice->m_network;
    const CDiscoveredDevice& reported = m_pDevice->Discovered();
    network.m_bAutoSsid = reported.m_anyNetwork;
    network.m_strSsid = reported.m_ssid;
    network.m_strNetworkKey = reported.m_networkKey;
    network.m_nAuthentication = reported.m_authentication;
    network.m_nEncryption = reported.m_encryption;
    network.m_nCountry = reported.m_country;
    if (HasWidget()) {
        // Brings the controls in line too, so coming back to the page shows the restored values
        // rather than the skipped entries.
        ShowChosenSettings();
    }
    CSetupWizardApp* app = GetApp();
    const PortStage next =
        ChoosePortStage(*m_pDevice, m_nScenario, false,
                        app ? app->Devices() : std::vector<CDeviceData*>{m_pDevice});
    return PushNext(next.nType, next.pDevice);
}

void CWirelessSettingsPage::ShowChosenSettings() {
    // The edits are emptied first because OnNamedNetworkMode loads the device's SSID only into an
    // empty one.
    for (CFilterEdit* edit : {m_editSsid.data(), m_editKey.data()}) {
        if (edit) {
            edit->SetText(QString());
        }
    }
    m_nNetworkMode = m_pDevice->m_network.m_bAutoSsid == 1 ? MODE_ANY : MODE_NAMED;
    ShowNetworkMode();
    SelectAuthentication();
    SelectEncryption();
    SelectCountry();
    // Needed even though the combos' signals are live here: if neither selection changed, no
    // signal was sent.
    UpdateKeyState();
}

// Next and Skip may want different pages: a page of another type than the
// one made last replaces it, or Skip would show the page Next made.
int CWirelessSettingsPage::PushNext(unsigned int type, CDeviceData* device) {
    EnsureNextPageForDevice(type, CACHE_BY_TYPE, device);
    return PushPageForDevice(m_pNextPage, device);
}
