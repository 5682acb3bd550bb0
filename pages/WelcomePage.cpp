#include "pages/WelcomePage.h"

#include "util/StringTable.h"
#include "wizard/PageFlow.h"
#include "wizard/PictureDraw.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QStyle>

namespace {

const int IDS_PRODUCT = 10;
const int IDS_WELCOME = 20;
const int IDC_TITLE = 1002;
const int IDC_NOTE_ICON = 1058;
const int IDC_FOOTER = 1029;

}  // namespace

CWelcomePage::CWelcomePage()
    : CWizardPage(IDD),
      m_strWelcome(QString::fromStdString(
          FormatString(IDS_WELCOME, LoadString(IDS_PRODUCT).c_str()))) {}

void CWelcomePage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_iconNote = GetDlgItemAs<CDibStatic>(IDC_NOTE_ICON);
    if (!bSaveAndValidate) {
        SetDlgItemText(IDC_TITLE, m_strWelcome);
    }
}

bool CWelcomePage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (m_iconNote) {
        const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        const qreal ratio = m_iconNote->devicePixelRatioF();
        QImage image = warning.pixmap(QSize(32, 32), ratio).toImage();
        CDib dib;
        dib.Attach(image);
        m_iconNote->SetDib(dib);
    }
    if (CWizardSheet* sheet = GetSheet()) {
        sheet->setWindowIcon(PictureIcon(QStringLiteral(":/pictures/icon1.svg")));
    }
    return true;
}

bool CWelcomePage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetWizardButtonsEx(2);
    SetTitleFont(IDC_FOOTER);
    return true;
}

int CWelcomePage::OnWizardNext() {
    // Made on the first Next and kept, so going back and forward again returns to the same
    // discovery page.
    if (!m_pNextPage) {
        m_pNextPage = CreateNextPage(PAGE_DISCOVERY);
    }
    return PushPage(m_pNextPage);
}
