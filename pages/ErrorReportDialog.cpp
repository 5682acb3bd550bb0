#include "pages/ErrorReportDialog.h"

#include "wizard/DialogTemplate.h"
#include "wizard/ReportEdit.h"

#include <QKeyEvent>

namespace {

const int IDC_REPORT = 1000;

}  // namespace

CErrorReportDialog::CErrorReportDialog(const std::string& log, QWidget* parent)
    : QDialog(parent), m_strLog(log) {
    SetupDialogTemplate(IDD, this);
    setFixedSize(size());
    setModal(true);
    m_editReport = FindControlAs<CReportEdit>(this, IDC_REPORT);
}

void CErrorReportDialog::setVisible(bool visible) {
    // The box shows the log from the moment the dialog opens.
    if (visible && !m_bInitDone && m_editReport) {
        m_bInitDone = true;
        m_editReport->SetText(QString::fromStdString(m_strLog));
    }
    QDialog::setVisible(visible);
}

void CErrorReportDialog::keyPressEvent(QKeyEvent* event) {
    // The box has no button: Enter closes it like Escape does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
