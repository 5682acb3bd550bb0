/*
 * Fills the About dialog from the string table, the application's version text and the settings.
 * The template is set up first, then the controls are looked up by id and given their texts; a
 * control that is not found is skipped. The configured web address decides whether the link and
 * its label are shown or hidden, and a click on the link ends in OnLink, which opens the address.
 */
#include "wizard/AboutBox.h"

#include "util/Settings.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/HyperLink.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"

#include <QLabel>
#include <QPushButton>

namespace {

const int IDD_ABOUT = 178;
const int IDC_PRODUCT = 179;
const int IDC_COPYRIGHT = 180;
const int IDC_VISIT = 181;
const int IDC_WEB = 182;
const int IDC_VERSION = 1076;
const int IDS_PRODUCT = 10;
const int IDS_COPYRIGHT = 13;
const int IDS_ABOUT_CAPTION = 5131;
const int IDS_VISIT_US = 5132;

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// The maker's address is a setting, so that a reseller can change it.
QString WebAddress() {
    return QString::fromStdString(CSettings::Instance().MakerUrl());
}

}  // namespace

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
    SetupDialogTemplate(IDD_ABOUT, this);
    setFixedSize(size());

    if (auto* product = FindControlAs<QLabel>(this, IDC_PRODUCT)) {
        QFont bold = product->font();
        bold.setBold(true);
        product->setFont(bold);
        product->setText(Text(IDS_PRODUCT));
    }
    // The temporary from LoadString lives until the end of the whole expression, so its char
    // pointer is still valid while FormatString reads it.
    setWindowTitle(QString::fromStdString(FormatString(IDS_ABOUT_CAPTION, LoadString(IDS_PRODUCT).c_str())));

    // Without an application object the version stays empty, and so does its label.
    if (CSetupWizardApp* app = GetApp()) {
        m_strVersion = QString::fromStdString(app->GetProductVersionText());
    }
    if (auto* copyright = FindControlAs<QLabel>(this, IDC_COPYRIGHT)) {
        copyright->setText(Text(IDS_COPYRIGHT));
    }

    m_linkWeb = FindControlAs<CHyperLink>(this, IDC_WEB);
    QWidget* visit = FindControl(this, IDC_VISIT);
    const QString address = WebAddress();
    if (!address.isEmpty()) {
        if (m_linkWeb) {
            m_linkWeb->SetText(address);
            m_linkWeb->SetNotifyParent(true);
            connect(m_linkWeb, &CHyperLink::linkClicked, this, &CAboutBox::OnLink);
        }
        if (auto* label = qobject_cast<QLabel*>(visit)) {
            label->setText(Text(IDS_VISIT_US));
        }
    } else {
        // The cast gives both list elements one type, which the braces need; either pointer may be
        // null.
        for (QWidget* w : {static_cast<QWidget*>(m_linkWeb), visit}) {
            if (w) {
                w->setEnabled(false);
                w->hide();
            }
        }
    }

    if (auto* version = FindControlAs<QLabel>(this, IDC_VERSION)) {
        version->setText(m_strVersion);
    }
    if (auto* ok = FindControlAs<QPushButton>(this, 1)) {
        // The default button also answers the Enter key.
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}

void CAboutBox::OnLink() {
    // Read again at each click, so a setting changed while the box is open takes effect, and one
    // that has been emptied opens nothing.
    const QString address = WebAddress();
    if (!address.isEmpty()) {
        CUiServices::Get().OpenUrl(address);
    }
}
