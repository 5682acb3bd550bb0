#include "pages/ErrorReportDialog.h"

#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/ReportEdit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int IDC_REPORT = 1000;
const int IDS_CLOSE = 5622;

}  // namespace

CErrorReportDialog::CErrorReportDialog(const std::string& log, QWidget* parent)
    : QDialog(parent), m_strLog(log) {
    SetupDialogTemplate(IDD, this);
    const QSize designed = size();
    setModal(true);
    m_editReport = FindControlAs<CReportEdit>(this, IDC_REPORT);

    // The template is the report alone; a way out that a mouse user can see
    // sits under it. As the default button it also takes Enter, while Escape
    // closes the box as any dialog.
    m_pClose = new QPushButton(QString::fromStdString(LoadString(IDS_CLOSE)), this);
    m_pClose->setObjectName(QStringLiteral("closeButton"));
    m_pClose->setDefault(true);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    if (m_editReport) {
        layout->addWidget(m_editReport, 1);
        setFocusProxy(m_editReport);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pClose);
    layout->addLayout(buttons);
    if (m_editReport) {
        QWidget::setTabOrder(m_editReport, m_pClose);
    }
    // A long log reads better in a larger box, so it may grow.
    setMinimumSize(layout->minimumSize());
    resize(designed.expandedTo(layout->sizeHint()));
}

void CErrorReportDialog::setVisible(bool visible) {
    // The box shows the log from the moment the dialog opens.
    if (visible && !m_bInitDone && m_editReport) {
        m_bInitDone = true;
        m_editReport->SetText(QString::fromStdString(m_strLog));
    }
    QDialog::setVisible(visible);
}
