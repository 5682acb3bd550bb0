#include "pages/ConfigSummaryPage.h"

#include "comm/DeviceConnection.h"
#include "config/DeviceData.h"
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

const int IDS_SAVE_FAILED = 5069;
const int IDS_CLICK_HERE = 5107;

const int IDC_REPORT = 1000;
const int IDC_FOOTER = 1029;
const int IDC_SAVE_LINK = 1077;


const QString kReportFilter = QStringLiteral("Report Files (*.txt);;All Files (*.*)");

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
    m_editReport = GetDlgItemAs<CReportEdit>(IDC_REPORT);
}

bool CConfigSummaryPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (m_linkSave) {
        connect(m_linkSave, &CHyperLink::linkClicked, this, &CConfigSummaryPage::OnLinkClicked);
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
        PlaceSaveLink();
    }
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
    }
}

void CConfigSummaryPage::SaveReport() {
    QFileDialog dialog(Widget() ? Widget()->window() : nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kReportFilter);
    // A name typed without an extension is saved as a report file.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    const QString path = CUiServices::Get().GetSaveFileName(dialog);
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
