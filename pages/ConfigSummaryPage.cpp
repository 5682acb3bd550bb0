#include "pages/ConfigSummaryPage.h"

#include "comm/DeviceConnection.h"
#include "config/DeviceData.h"
#include "config/Profile.h"
#include "config/ScriptText.h"
#include "pages/PortSelectionPage.h"
#include "util/StringTable.h"
#include "wizard/HyperLink.h"
#include "wizard/PageFlow.h"
#include "wizard/ReportEdit.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardSheet.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSaveFile>

#include <cstring>
#include <memory>

namespace {

const int IDS_PRODUCT = 10;
const int IDS_SAVE_FAILED = 5069;
const int IDS_CLICK_HERE = 5107;
const int IDS_SAVE_PROFILE = 5860;
const int IDS_INCLUDE_SECRETS = 5861;

const int IDC_REPORT = 1000;
const int IDC_FOOTER = 1029;
const int IDC_SAVE_LINK = 1077;
const int IDC_SAVE_PROFILE_LINK = 1200;

// Room between the report's link and the profile's.
const int LINK_GAP = 16;

const QString kReportFilter = QStringLiteral("Report Files (*.txt);;All Files (*.*)");
const QString kProfileFilter = QStringLiteral("Profile Files (*.json);;All Files (*.*)");

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// The file the user chooses to save as; a name typed without an extension
// gets suffix. Empty when the user cancels.
QString AskSavePath(QWidget* parent, const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    return CUiServices::Get().GetSaveFileName(dialog);
}

std::string DeviceSeparator() {
    return "\r\n" + std::string(100, '-') + "\r\n\r\n";
}

std::string DebugSeparator() {
    return "\r\n" + std::string(73, '=') + "\r\n\r\n";
}

// UTF-8 sequences count once, as in the report's own masks.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

std::string Stars(size_t count) {
    return std::string(count, '*');
}

// What the command builder writes between the quotes.
std::string AsQuotedInScript(const std::string& text) {
    return SanitizeScriptText(text, ScriptTextKind::Quoted);
}

// A copy whose secrets are already stars, so the builders never see a real
// value and no quoting or escaping of it can slip past the mask. Whatever
// depends on a secret (whether its part is written at all, the key length
// that picks the WEP mode) is kept as it is for the device.
std::unique_ptr<CDeviceData> MaskedCopy(const CDeviceData& device) {
    auto copy = std::make_unique<CDeviceData>(device);
    CNetworkData& network = copy->m_network;
    // The mode is chosen by the key's length in bytes; the page takes only
    // hexadecimal digits, so that is one star per character.
    network.m_strNetworkKey = Stars(AsQuotedInScript(network.m_strNetworkKey).size());
    for (auto& account : copy->m_ppp.m_connections) {
        if (account) {
            account->m_strPassword = Stars(CharacterCount(AsQuotedInScript(account->m_strPassword)));
        }
    }
    CDiscoveredDevice& record = network.m_discovered;
    record.m_mobilePassword = Stars(CharacterCount(record.m_mobilePassword));
    record.m_proxyPassword = Stars(CharacterCount(record.m_proxyPassword));
    // Never rendered; gone from the copy all the same.
    record.m_networkKey.clear();
    record.m_password.clear();
    return copy;
}

}  // namespace

CConfigSummaryPage::CConfigSummaryPage() : CWizardPage(IDD) {}

void CConfigSummaryPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_linkSave = GetDlgItemAs<CHyperLink>(IDC_SAVE_LINK);
    m_linkSaveProfile = GetDlgItemAs<CHyperLink>(IDC_SAVE_PROFILE_LINK);
    m_editReport = GetDlgItemAs<CReportEdit>(IDC_REPORT);
}

bool CConfigSummaryPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    for (CHyperLink* link : {m_linkSave.data(), m_linkSaveProfile.data()}) {
        if (link) {
            connect(link, &CHyperLink::linkClicked, this, &CConfigSummaryPage::OnLinkClicked);
        }
    }
    return true;
}

bool CConfigSummaryPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    if (CWizardSheet* sheet = GetSheet()) {
        sheet->DisableSkipButton();
    }
    SetTitleFont(IDC_FOOTER);
    if (m_linkSave) {
        m_linkSave->SetText(QString::fromStdString(LoadString(IDS_CLICK_HERE)));
        m_linkSave->SetNotifyParent(true);
    }
    if (m_linkSaveProfile) {
        m_linkSaveProfile->SetText(Text(IDS_SAVE_PROFILE));
        m_linkSaveProfile->SetNotifyParent(true);
    }
    PlaceSaveLink();
    if (m_editReport) {
        m_editReport->clear();
        m_editReport->SetText(QString::fromStdString(ReportText()));
    }
    DoDataExchange(false);
    return true;
}

int CConfigSummaryPage::OnWizardNext() {
    EnsureNextPage(PAGE_SAVE, CACHE_ONCE);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}

int CConfigSummaryPage::OnWizardBack() {
    CDeviceData* device = m_pDevice;
    if (!device || IsDualInterfaceFamily(*device)) {
        return CWizardPage::OnWizardBack();
    }
    if (device->GetPortCount() != 1 && device->IsKnownSerialModel()) {
        // The ports are chosen again there, with the pages in between gone.
        if (GetSheet() && GetSheet()->FindPageOnStack(&CPortSelectionPage::staticMetaObject)) {
            return GoBackToPage(&CPortSelectionPage::staticMetaObject);
        }
        // No port selection behind us: one page back rather than a Back
        // button that does nothing.
        return CWizardPage::OnWizardBack();
    }
    if (device->GetPortCount() >= 1) {
        device->GetPort(0).m_nState = PORT_SELECTED;
    }
    return CWizardPage::OnWizardBack();
}

void CConfigSummaryPage::PlaceSaveLink() {
    // The link reads as the end of the sentence before it, whatever width
    // the sentence has in the font in use.
    auto* lead = Widget() ? Widget()->findChild<QLabel*>(QStringLiteral("saveReportText")) : nullptr;
    if (!lead || !m_linkSave) {
        return;
    }
    const int leadWidth = lead->fontMetrics().horizontalAdvance(lead->text());
    lead->resize(leadWidth, lead->height());
    m_linkSave->setGeometry(lead->x() + leadWidth, m_linkSave->y(),
                            m_linkSave->sizeHint().width(), m_linkSave->height());
    // The profile's link ends where the report does, beside the report's
    // link; a font too wide for both on one line puts it on the next.
    if (m_linkSaveProfile && m_editReport) {
        const QRect save = m_linkSave->geometry();
        const int width = m_linkSaveProfile->sizeHint().width();
        const int x = m_editReport->geometry().right() + 1 - width;
        const int y = x > save.right() + LINK_GAP ? save.y() : save.bottom() + 3;
        m_linkSaveProfile->setGeometry(x, y, width, save.height());
    }
}

std::string CConfigSummaryPage::BuildReportText(const std::vector<CDeviceData*>& devices,
                                                bool debug) {
    std::string text;
    for (size_t i = 0; i < devices.size(); ++i) {
        CDeviceConnection connection;
        connection.Attach(devices[i]);
        text += connection.GetReportText();
        if (i + 1 < devices.size()) {
            text += DeviceSeparator();
        }
    }
    if (!debug) {
        return text;
    }
    text += DebugSeparator();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i]) {
            for (const std::string& line : MaskedConfigurationLines(*devices[i])) {
                text += line;
                text += "\r\n";
            }
        }
        if (i + 1 < devices.size()) {
            text += DeviceSeparator();
        }
    }
    return text;
}

std::vector<std::string> CConfigSummaryPage::MaskedConfigurationLines(const CDeviceData& device) {
    std::unique_ptr<CDeviceData> copy = MaskedCopy(device);
    CDeviceConnection connection;
    connection.Attach(copy.get());
    std::vector<std::string> lines;
    connection.GetConfigurationLines(lines);
    return lines;
}

std::string CConfigSummaryPage::ReportText() const {
    const CSetupWizardApp* app = GetApp();
    if (!app) {
        return {};
    }
    return BuildReportText(app->Devices(), app->m_bDebug != 0);
}

void CConfigSummaryPage::OnLinkClicked(int controlId) {
    if (controlId == IDC_SAVE_LINK) {
        SaveReport();
    } else if (controlId == IDC_SAVE_PROFILE_LINK) {
        SaveProfile();
    }
}

void CConfigSummaryPage::SaveProfile() {
    if (!m_pDevice) {
        return;
    }
    const QString path = AskSavePath(Widget() ? Widget()->window() : nullptr, kProfileFilter,
                                     QStringLiteral("json"));
    if (path.isEmpty()) {
        return;
    }
    const CProfile profile = CProfile::FromDevice(*m_pDevice);
    // Only asked when there is a secret to leave out; No unless the user
    // says otherwise, so that no key or password is written by a slip.
    bool secrets = false;
    if (profile.ToJson(true) != profile.ToJson(false)) {
        secrets = CUiServices::Get().MessageBox(
                      Widget(), Text(IDS_INCLUDE_SECRETS), Text(IDS_PRODUCT), QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    }
    if (!profile.Save(path.toStdString(), secrets, nullptr)) {
        ShowWarningFormatted(IDS_SAVE_FAILED, QDir::toNativeSeparators(path).toStdString());
    }
}

void CConfigSummaryPage::SaveReport() {
    const QString path = AskSavePath(Widget() ? Widget()->window() : nullptr, kReportFilter,
                                     QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    const std::string text = ReportText();
    // Written beside the old file and renamed over it, so a failed write
    // leaves the old report as it was. In a directory we may not create
    // files in, a file we may write is written in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        // commit() alone would rename a short file into place when the last
        // buffered bytes cannot be written (full disk, file size limit), so
        // the flush is checked first.
        saved = file.write(text.data(), static_cast<qint64>(text.size())) ==
                    static_cast<qint64>(text.size()) &&
                file.flush();
        if (saved) {
            saved = file.commit();
        } else {
            file.cancelWriting();
        }
    }
    if (!saved) {
        ShowWarningFormatted(IDS_SAVE_FAILED, QDir::toNativeSeparators(path).toStdString());
    }
}
