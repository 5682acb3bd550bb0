/*
 * Sends message boxes, dialogs, help and launches through one replaceable object. Get() gives the
 * object last passed to Set(), or a built-in desktop one when there is none. The base class does
 * the real work; the lab class overrides only the two launches and shows a message instead, while
 * the recording class logs each call and answers from its queues. Callers should fetch Get() for
 * each use, since Set() can change the answer.
 */
#include "wizard/UiServices.h"

#include "wizard/HelpWindow.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QUrl>

namespace {

CUiServices* g_services = nullptr;

}  // namespace

CUiServices& CUiServices::Get() {
    static CUiServices desktop;
    return g_services ? *g_services : desktop;
}

// Only the pointer is kept, so an object must be unset before it dies, as the recording class does
// in its destructor. Nothing is stacked: null brings back the desktop services, not the object set
// before.
void CUiServices::Set(CUiServices* services) {
    g_services = services;
}

QMessageBox::StandardButton CUiServices::MessageBox(QWidget* parent, const QString& text,
                                                    const QString& caption,
                                                    QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString CUiServices::GetSaveFileName(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    return dialog.selectedFiles().value(0);
}

int CUiServices::ExecDialog(QDialog* dialog) {
    return dialog->exec();
}

void CUiServices::ShowHelp(QWidget* parent, int topic) {
    CHelpWindow::ShowTopic(parent, topic);
}

bool CUiServices::OpenUrl(const QString& address) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

// True means only that the terminal was started. The process is detached, so how telnet fares is
// not seen here.
bool CUiServices::StartTelnet(const QString& host) {
    // The host is one argument of its own: nothing in it reaches a shell.
    return QProcess::startDetached(QStringLiteral("x-terminal-emulator"),
                                   {QStringLiteral("-e"), QStringLiteral("telnet"), host});
}

bool CLabUiServices::OpenUrl(const QString& address) {
    MessageBox(nullptr,
               QStringLiteral("This wizard runs in the demo lab, whose network a browser "
                              "outside it cannot reach. Outside the lab it would now open:\n\n%1")
                   .arg(address),
               QStringLiteral("Demo lab"), QMessageBox::Information, QMessageBox::Ok);
    // Reports success, so the caller sees the launch as done.
    return true;
}

bool CLabUiServices::StartTelnet(const QString& host) {
    MessageBox(nullptr,
               QStringLiteral("This wizard runs in the demo lab, whose network a terminal "
                              "outside it cannot reach. Outside the lab it would now start:\n\n"
                              "telnet %1")
                   .arg(host),
               QStringLiteral("Demo lab"), QMessageBox::Information, QMessageBox::Ok);
    return true;
}

QMessageBox::StandardButton CRecordingUiServices::MessageBox(QWidget*, const QString& text,
                                                             const QString& caption,
                                                             QMessageBox::Icon icon,
                                                             QMessageBox::StandardButtons) {
    m_messages.push_back({text, caption, icon});
    // The buttons on offer are not compared with the answer, so a test must queue one that the box
    // would really have.
    if (m_answers.empty()) {
        return QMessageBox::Ok;
    }
    const QMessageBox::StandardButton answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QString CRecordingUiServices::GetSaveFileName(QFileDialog& dialog) {
    // Recorded before a name is taken, so cancelled dialogs are logged as well.
    m_fileDialogs.push_back({dialog.acceptMode() == QFileDialog::AcceptSave,
                             !dialog.testOption(QFileDialog::DontConfirmOverwrite),
                             dialog.nameFilters(), dialog.defaultSuffix()});
    QString name;
    // An empty queue and a queued empty name both cancel, but the second uses up its entry.
    if (!m_fileNames.empty()) {
        name = m_fileNames.front();
        m_fileNames.pop_front();
    }
    if (name.isEmpty()) {
        return QString();
    }
    // Qt's own dialog, not the desktop's: its name field is the one to type in.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // This is the object name of the name field inside Qt's own dialog. Text set there is
    // completed by selectedFiles(): with the default suffix "txt", "report" comes back as a full
    // path ending in "report.txt". The dialog is not run, so no overwrite question appears.
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->setText(name);
    } else {
        dialog.selectFile(name);
    }
    return dialog.selectedFiles().value(0);
}

int CRecordingUiServices::ExecDialog(QDialog* dialog) {
    m_dialogTitles.push_back(dialog->windowTitle());
    dialog->show();
    int result = QDialog::Rejected;
    // A handler takes precedence and leaves the queued results untouched.
    if (m_dialogHandler) {
        result = m_dialogHandler(dialog);
    } else if (!m_dialogResults.empty()) {
        result = m_dialogResults.front();
        m_dialogResults.pop_front();
    }
    // Closes the shown dialog and sends its finished signals, as the end of a real exec() would.
    dialog->done(result);
    return result;
}

void CRecordingUiServices::ShowHelp(QWidget*, int topic) {
    m_helpTopics.push_back(topic);
}

bool CRecordingUiServices::OpenUrl(const QString& address) {
    m_urls << address;
    return true;
}

bool CRecordingUiServices::StartTelnet(const QString& host) {
    m_telnetHosts << host;
    return true;
}
