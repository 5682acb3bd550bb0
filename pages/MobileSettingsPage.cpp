/*
 * Offers the mobile providers that the device's carrier kind allows and turns the choice into the
 * modem strings of the device's discovery record. OnProviderChanged decides which controls are
 * shown for a provider, and Validate and Store later go by that same visibility through IsShown.
 * Next runs Validate, then Store, and then picks the following page. Leaving the page copies the
 * controls into members, from which OnInitDialog fills them again when the page is rebuilt.
 */
#include "pages/MobileSettingsPage.h"

#include "config/DeviceData.h"
#include "config/ScriptText.h"
#include "pages/RciText.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"

#include <QComboBox>
#include <QLineEdit>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

const int IDS_ENTER_CUSTOM_VALUE = 27;

const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;
const int IDC_PROVIDER = 1152;
const int IDC_PLAN = 1153;
const int IDC_CUSTOM_NAME = 1154;
const int IDC_CUSTOM_NAME_LABEL = 1155;
const int IDC_USER_NAME = 1172;
const int IDC_PASSWORD = 1173;
const int IDC_PLAN_LABEL = 1175;
const int IDC_USER_NAME_LABEL = 1176;
const int IDC_PASSWORD_LABEL = 1177;

// The device's chat script takes these as written: the backslash sequences
// are its own escapes, not ours.
const char kCingularInitPrefix[] = R"('' AT\046FE1\046K3Q0\046C1+cgdcont=1,\042IP\042,\042)";
// Closes what the prefix leaves open: the prefix ends in \042 and this begins with it, so the key
// proxy comes out as \042proxy\042 OK \c.
const char kCingularInitSuffix[] = R"(\042 OK \c)";
const char kGprsDialString[] = "*99#";
const char kCdmaInitString[] = R"(ATE1V1\046C1)";
const char kCdmaDialString[] = "#777";

// The id serves twice: as the bit tested against the carrier kind and as the data stored with the
// list entry.
struct SProvider {
    const char* name;
    int id;
    const char* initPrefix;  // null: none
};

// The list shows the rows in this order, so the first one the carrier allows becomes the default
// choice.
const SProvider kProviders[] = {
    {"Cingular Wireless - Blue", CMobileSettingsPage::PROVIDER_CINGULAR_BLUE, kCingularInitPrefix},
    {"Cingular Wireless - Orange", CMobileSettingsPage::PROVIDER_CINGULAR_ORANGE,
     kCingularInitPrefix},
    {"Sprint PCS", CMobileSettingsPage::PROVIDER_SPRINT_PCS, nullptr},
    {"Verizon", CMobileSettingsPage::PROVIDER_VERIZON, nullptr},
    {"Custom", CMobileSettingsPage::PROVIDER_CUSTOM, nullptr},
};

// The name is shown in the list and stored as the APN; the key is what goes into the init string
// of a plan without a custom name.
struct SPlan {
    const char* name;
    const char* key;
};

// By their index in the list.
const SPlan kCingularBluePlans[] = {
    {"Proxy APN", "proxy"},
    {"Public APN", "public"},
    {"Internet APN", "internet"},
    {"Custom APN", "custom"},
};
// Must stay the index of "Custom APN" in kCingularBluePlans: the enabling, the check and the
// storing of the custom name all compare with it.
const int CINGULAR_BLUE_CUSTOM_PLAN = 3;
const SPlan kCingularOrangePlans[] = {{"Custom APN", "custom"}};

// An id without a row gets the first row. Store returns early for PROVIDER_NONE, so "no provider"
// does not turn into that row.
const SProvider& ProviderRow(int id) {
    for (const SProvider& provider : kProviders) {
        if (provider.id == id) {
            return provider;
        }
    }
    return kProviders[0];
}

// Null entries are skipped, so callers can pass lookups that found nothing.
void Show(std::initializer_list<QWidget*> controls, bool show) {
    for (QWidget* control : controls) {
        if (control) {
            control->setVisible(show);
        }
    }
}

void Enable(std::initializer_list<QWidget*> controls, bool enable) {
    for (QWidget* control : controls) {
        if (control) {
            control->setEnabled(enable);
        }
    }
}

// Appends to what the list already holds, so callers clear it first. Ends on the first plan.
template <size_t N>
void FillPlans(QComboBox* combo, const SPlan (&plans)[N]) {
    for (const SPlan& plan : plans) {
        combo->addItem(QString::fromLatin1(plan.name));
    }
    combo->setCurrentIndex(0);
}

// isHidden() looks at the control's own state. isVisible() would also be false whenever a parent
// is not on screen, and the checks would then be skipped.
bool IsShown(const QWidget* control) {
    return control && !control->isHidden();
}

std::string Std(const QString& text) {
    return text.toStdString();
}

}  // namespace

CMobileSettingsPage::CMobileSettingsPage() : CWizardPage(IDD) {}

// Looks the controls up again in both directions, but copies them into the members only when
// saving. A missing control is saved as an empty text or as plan 0.
void CMobileSettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_comboProvider = GetDlgItemAs<QComboBox>(IDC_PROVIDER);
    m_comboPlan = GetDlgItemAs<QComboBox>(IDC_PLAN);
    m_editCustomName = GetDlgItemAs<QLineEdit>(IDC_CUSTOM_NAME);
    m_editUserName = GetDlgItemAs<QLineEdit>(IDC_USER_NAME);
    m_editPassword = GetDlgItemAs<QLineEdit>(IDC_PASSWORD);
    if (!bSaveAndValidate) {
        return;
    }
    m_nProviderId = SelectedProviderId();
    m_nPlan = m_comboPlan ? m_comboPlan->currentIndex() : 0;
    m_strCustomName = m_editCustomName ? m_editCustomName->text() : QString();
    m_strUserName = m_editUserName ? m_editUserName->text() : QString();
    m_strPassword = m_editPassword ? m_editPassword->text() : QString();
}

bool CMobileSettingsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (!m_comboProvider || !m_comboPlan) {
        return true;
    }
    FillProviders();
    m_comboPlan->clear();
    FillPlans(m_comboPlan, kCingularBluePlans);
    // Has to come before the plan is restored, because it refills the plan list. The saved index
    // is then tested against the new list: a saved 3 fits the four Cingular Blue plans, but with
    // the single Orange plan it is ignored and the list stays at 0.
    OnProviderChanged();

    // The page was here before: show what the user left.
    if (m_nPlan >= 0 && m_nPlan < m_comboPlan->count()) {
        m_comboPlan->setCurrentIndex(m_nPlan);
    }
    if (m_editCustomName) {
        m_editCustomName->setText(m_strCustomName);
    }
    if (m_editUserName) {
        m_editUserName->setText(m_strUserName);
    }
    if (m_editPassword) {
        m_editPassword->setText(m_strPassword);
    }
    // Called by hand, as the signals are not connected yet: a restored custom plan has to enable
    // the name field that OnProviderChanged left disabled.
    OnPlanChanged();

    // Connected last, so that filling and restoring above do not set off the handlers.
    connect(m_comboProvider, &QComboBox::currentIndexChanged, this,
            &CMobileSettingsPage::OnProviderChanged);
    connect(m_comboPlan, &QComboBox::currentIndexChanged, this,
            &CMobileSettingsPage::OnPlanChanged);
    return true;
}

// A provider is offered when its bit is set in the carrier kind: kind 5 is 1 + 4 and offers
// Cingular Blue and Sprint PCS. Without a device the kind is 0 and the list stays empty.
void CMobileSettingsPage::FillProviders() {
    QComboBox* combo = m_comboProvider;
    combo->clear();
    const int carrierKind = m_pDevice ? m_pDevice->Discovered().GetCarrierKind() : 0;
    for (const SProvider& provider : kProviders) {
        if (provider.id & carrierKind) {
            combo->addItem(QString::fromLatin1(provider.name), provider.id);
        }
    }
    // Looked up by id, since a provider's position depends on which others are offered. The
    // initial 0 matches no id and gives the first entry. In an empty list no entry becomes
    // current, and SelectedProviderId() then reports PROVIDER_NONE.
    const int stored = combo->findData(m_nProviderId);
    combo->setCurrentIndex(stored >= 0 ? stored : 0);
}

bool CMobileSettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    FormatItemWithProductName(IDC_SUBTITLE);
    FormatItemWithProductName(IDC_FOOTER);
    SetTitleFont(IDC_FOOTER);
    return true;
}

// Saves without checking anything, so an incomplete entry is kept too. The checks belong to
// OnWizardNext.
bool CMobileSettingsPage::OnKillActive() {
    if (HasWidget()) {
        DoDataExchange(true);
    }
    return true;
}

// Reads the id stored with the entry, not its position in the list.
int CMobileSettingsPage::SelectedProviderId() const {
    if (!m_comboProvider || m_comboProvider->currentIndex() < 0) {
        return PROVIDER_NONE;
    }
    return m_comboProvider->currentData().toInt();
}

// Sets the controls up for the selected provider and starts its plan list at the first plan. The
// texts already typed stay in their fields, also in hidden ones, which is why later code asks
// IsShown before it uses the custom name.
void CMobileSettingsPage::OnProviderChanged() {
    QComboBox* plan = m_comboPlan;
    if (!plan) {
        return;
    }
    QWidget* planLabel = GetDlgItem(IDC_PLAN_LABEL);
    QWidget* customLabel = GetDlgItem(IDC_CUSTOM_NAME_LABEL);
    QWidget* userLabel = GetDlgItem(IDC_USER_NAME_LABEL);
    QWidget* passwordLabel = GetDlgItem(IDC_PASSWORD_LABEL);
    const std::initializer_list<QWidget*> planControls = {plan, planLabel};
    const std::initializer_list<QWidget*> customControls = {m_editCustomName, customLabel};
    const std::initializer_list<QWidget*> loginControls = {m_editUserName, m_editPassword,
                                                           userLabel, passwordLabel};

    // Refilling the plans would report each change; the state is set below.
    const QSignalBlocker block(plan);
    plan->clear();
    switch (SelectedProviderId()) {
        case PROVIDER_CINGULAR_BLUE:
            FillPlans(plan, kCingularBluePlans);
            Show(planControls, true);
            Enable(planControls, true);
            Show(customControls, true);
            // Shown but disabled, to match the first plan, which has a fixed key. OnPlanChanged
            // enables it once the custom plan is chosen.
            Enable(customControls, false);
            Show(loginControls, false);
            break;
        case PROVIDER_CINGULAR_ORANGE:
            FillPlans(plan, kCingularOrangePlans);
            Show(planControls, true);
            Enable(planControls, true);
            Show(customControls, true);
            // The only plan here is the custom one, so the name can be typed from the start.
            Enable(customControls, true);
            Show(loginControls, true);
            Enable(loginControls, true);
            break;
        case PROVIDER_CUSTOM:
            Show(planControls, false);
            Show(customControls, true);
            Enable(customControls, true);
            Show(loginControls, true);
            Enable(loginControls, true);
            break;
        default:  // Sprint PCS, Verizon, or no provider at all
            Show(planControls, false);
            Show(customControls, false);
            Show(loginControls, false);
            break;
    }
}

// Only Cingular Blue mixes fixed and custom plans. For the other providers the state set by
// OnProviderChanged stands.
void CMobileSettingsPage::OnPlanChanged() {
    if (SelectedProviderId() != PROVIDER_CINGULAR_BLUE || !m_comboPlan) {
        return;
    }
    const bool custom = m_comboPlan->currentIndex() == CINGULAR_BLUE_CUSTOM_PLAN;
    Enable({m_editCustomName, GetDlgItem(IDC_CUSTOM_NAME_LABEL)}, custom);
}

// A custom name is required for Cingular Orange and for the last Cingular Blue plan; "Public APN",
// for example, passes without one. Checks run from the custom name to the login and stop at the
// first failure.
bool CMobileSettingsPage::Validate(int providerId) {
    const bool customName = (providerId == PROVIDER_CINGULAR_BLUE && m_comboPlan &&
                             m_comboPlan->currentIndex() == CINGULAR_BLUE_CUSTOM_PLAN) ||
                            providerId == PROVIDER_CINGULAR_ORANGE;
    if (customName && IsShown(m_editCustomName)) {
        if (m_editCustomName->text().isEmpty()) {
            ShowWarning(IDS_ENTER_CUSTOM_VALUE);
            m_editCustomName->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // The name stands bare inside the chat script: a blank would end it.
        if (!CheckFieldText(m_editCustomName, IDC_CUSTOM_NAME_LABEL,
                            ScriptTextProblem(Std(m_editCustomName->text()),
                                              ScriptTextKind::Token))) {
            return false;
        }
    }
    // The login goes to the device in the RCI document only.
    if (providerId == PROVIDER_CINGULAR_ORANGE && IsShown(m_editCustomName)) {
        for (auto [edit, label] : {std::pair{m_editUserName, IDC_USER_NAME_LABEL},
                                   std::pair{m_editPassword, IDC_PASSWORD_LABEL}}) {
            if (edit && !CheckFieldText(edit, label, RciTextProblem(edit->text()))) {
                return false;
            }
        }
    }
    return true;
}

// Needs a device and controls that Validate has passed; OnWizardNext sees to both.
void CMobileSettingsPage::Store(int providerId) {
    CDiscoveredDevice& record = m_pDevice->m_network.m_discovered;
    // Whatever an earlier choice stored goes, so that no other provider's
    // APN or login reaches the device with this one.
    record.m_mobileApn.clear();
    record.m_mobileCustomApn.clear();
    record.m_mobileInitString.clear();
    record.m_mobileDialString.clear();
    record.m_mobileUserName.clear();
    record.m_mobilePassword.clear();

    // Set before the early return, so the record also learns that no provider was chosen.
    record.SetMobileProviderId(providerId);
    if (providerId == PROVIDER_NONE) {
        // Nothing this carrier offers: no provider at all, not the first one.
        record.m_mobileProvider.clear();
        return;
    }
    const SProvider& provider = ProviderRow(providerId);
    record.m_mobileProvider = provider.name;

    // A std::string cannot be built from a null pointer, so a provider without a prefix gets an
    // empty one.
    const std::string prefix = provider.initPrefix ? provider.initPrefix : "";
    switch (providerId) {
        case PROVIDER_CINGULAR_BLUE: {
            const int plan = m_comboPlan ? m_comboPlan->currentIndex() : 0;
            // An index outside the table, such as -1 for no selection, falls back to the first
            // plan. The 4 is the number of rows in kCingularBluePlans and has to change with it.
            const SPlan& row = kCingularBluePlans[plan >= 0 && plan < 4 ? plan : 0];
            record.m_mobileApn = row.name;
            if (plan == CINGULAR_BLUE_CUSTOM_PLAN && IsShown(m_editCustomName)) {
                record.m_mobileCustomApn = Std(m_editCustomName->text());
                record.m_mobileInitString = prefix + record.m_mobileCustomApn + kCingularInitSuffix;
            } else {
                // A fixed plan puts its key where the custom name would stand: plan 1 gives
                // prefix, public, suffix.
                record.m_mobileInitString = prefix + row.key + kCingularInitSuffix;
            }
            record.m_mobileDialString = kGprsDialString;
            break;
        }
        case PROVIDER_CINGULAR_ORANGE:
            record.m_mobileApn = kCingularOrangePlans[0].name;
            if (IsShown(m_editCustomName)) {
                record.m_mobileCustomApn = Std(m_editCustomName->text());
                record.m_mobileInitString = prefix + record.m_mobileCustomApn + kCingularInitSuffix;
                record.m_mobileDialString = kGprsDialString;
                record.m_mobileUserName = m_editUserName ? Std(m_editUserName->text()) : "";
                record.m_mobilePassword = m_editPassword ? Std(m_editPassword->text()) : "";
            }
            break;
        case PROVIDER_SPRINT_PCS:
        // Verizon runs the same CDMA network access as Sprint PCS and takes the
        // same modem initialisation.
        case PROVIDER_VERIZON:
            record.m_mobileInitString = kCdmaInitString;
            record.m_mobileDialString = kCdmaDialString;
            break;
        default:
            break;
    }
}

// Returns -1, with nothing stored, when there is no device or a check fails.
int CMobileSettingsPage::OnWizardNext() {
    if (!m_pDevice) {
        return -1;
    }
    const int providerId = SelectedProviderId();
    if (!Validate(providerId)) {
        return -1;
    }
    Store(providerId);

    // Stands for a model that is both a known serial one and a managed one. For others
    // ChoosePortStage names the page and the device, so the calls below take the device from next
    // and not from m_pDevice.
    PortStage next{PAGE_VELMARA_SETTINGS, m_pDevice};
    if (!m_pDevice->IsKnownSerialModel() || !m_pDevice->IsManagedModel()) {
        CSetupWizardApp* app = GetApp();
        // Without an application object the choice is made among this device alone.
        next = ChoosePortStage(*m_pDevice, m_nScenario, false,
                               app ? app->Devices() : std::vector<CDeviceData*>{m_pDevice});
    }
    EnsureNextPageForDevice(next.nType, CACHE_ONCE, next.pDevice);
    return PushPageForDevice(m_pNextPage, next.pDevice);
}
