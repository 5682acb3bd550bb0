/*
 * Asks the user for a device's credentials, also for a caller on another thread. A caller on the
 * receiver's own thread gets the dialog at once; one elsewhere queues a Request to that thread and
 * sleeps until Answer has filled it in or Close() has ended the wait. The State with the lock and
 * the closed flag is shared, so it outlives the prompt for as long as a running Answer needs it.
 */
#include "pages/LoginDialog.h"

#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/UiServices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QThread>

namespace {

const int IDS_CONNECT_TO = 54;

const int IDC_OK = 1;
const int IDC_CANCEL = 2;
const int IDC_USER_NAME = 1037;
const int IDC_PASSWORD = 1044;

}  // namespace

CLoginDialog::CLoginDialog(const QString& address, const QString& userName, QWidget* parent)
    : QDialog(parent) {
    // Comes first, because the lookups below search what the template has set up. A control that
    // is not found leaves a null pointer, which the other methods check.
    SetupDialogTemplate(IDD, this);
    setFixedSize(size());
    setModal(true);
    setWindowTitle(QString::fromStdString(FormatString(IDS_CONNECT_TO, address.toUtf8().constData())));
    m_editUserName = FindControlAs<QLineEdit>(this, IDC_USER_NAME);
    m_editPassword = FindControlAs<QLineEdit>(this, IDC_PASSWORD);
    if (m_editUserName) {
        m_editUserName->setText(userName);
    }
    if (m_editPassword) {
        // Whatever the template says: the password is never shown.
        m_editPassword->setEchoMode(QLineEdit::Password);
        m_editPassword->clear();
    }
    if (auto* ok = FindControlAs<QPushButton>(this, IDC_OK)) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (auto* cancel = FindControlAs<QPushButton>(this, IDC_CANCEL)) {
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
}

QString CLoginDialog::UserName() const {
    return m_editUserName ? m_editUserName->text() : QString();
}

QString CLoginDialog::Password() const {
    return m_editPassword ? m_editPassword->text() : QString();
}

// Runs OnInitDialog on the first showing only, so a later one does not move the focus again.
void CLoginDialog::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // After the dialog's own showing, which would focus the first control.
    if (visible && !m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

void CLoginDialog::OnInitDialog() {
    // A known user name only wants its password.
    if (m_editUserName && !m_editUserName->text().isEmpty() && m_editPassword) {
        m_editPassword->setFocus(Qt::OtherFocusReason);
        m_editPassword->selectAll();
    } else if (m_editUserName) {
        m_editUserName->setFocus(Qt::OtherFocusReason);
    }
}

// ---- the prompt ----

struct CLoginDialogPrompt::State {
    // Guards closed and the answer fields of a Request.
    std::mutex lock;
    std::condition_variable answered;
    bool closed = false;
};

struct CLoginDialogPrompt::Request {
    std::string address;
    std::string userName;
    std::string password;
    bool done = false;
    bool accepted = false;
};

// The receiver belongs to the thread that constructs the prompt, and that is the thread the
// dialogs run on.
CLoginDialogPrompt::CLoginDialogPrompt(ParentFinder parent)
    : m_parent(std::move(parent)),
      m_state(std::make_shared<State>()),
      m_pReceiver(std::make_unique<QObject>()) {}

CLoginDialogPrompt::~CLoginDialogPrompt() {
    Close();
    // Drops a request still queued; its worker was woken by Close().
    m_pReceiver.reset();
}

// The flag is set under the lock, so a worker cannot miss the wake-up between testing its
// condition and falling asleep. A dialog already open is neither closed nor waited for.
void CLoginDialogPrompt::Close() {
    std::lock_guard<std::mutex> lock(m_state->lock);
    m_state->closed = true;
    m_state->answered.notify_all();
}

bool CLoginDialogPrompt::AskCredentials(const std::string& /*caption*/,
                                        const std::string& address, std::string& userName,
                                        std::string& password) {
    // Waiting here would block the event loop that has to run Answer, so this thread shows the
    // dialog itself.
    if (QThread::currentThread() == m_pReceiver->thread()) {
        {
            // Released before the dialog runs: its event loop may bring a Close() on this same
            // thread, which must not lock a std::mutex it already holds.
            std::lock_guard<std::mutex> lock(m_state->lock);
            if (m_state->closed) {
                return false;
            }
        }
        return RunDialog(address, userName, password);
    }
    // Shared with the queued call, which may still hold it after Close() has sent this thread
    // away.
    auto request = std::make_shared<Request>();
    request->address = address;
    request->userName = userName;
    std::unique_lock<std::mutex> lock(m_state->lock);
    if (m_state->closed) {
        return false;
    }
    // Queued under the lock: Close() cannot slip in between, so the receiver
    // is alive here.
    QMetaObject::invokeMethod(
        m_pReceiver.get(), [this, request] { Answer(request); }, Qt::QueuedConnection);
    // The wait gives up the lock while asleep, which is what lets Answer and Close() in.
    m_state->answered.wait(lock, [&] { return request->done || m_state->closed; });
    // An answer that arrived before Close() still counts. Closed without done means cancelled, and
    // the caller's strings stay as they were.
    const bool accepted = request->done && request->accepted;
    if (accepted) {
        userName = request->userName;
        password = request->password;
    }
    request->password.clear();
    return accepted;
}

void CLoginDialogPrompt::Answer(const std::shared_ptr<Request>& request) {
    // Held here: the prompt may be gone when the dialog returns.
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        if (state->closed) {
            return;
        }
    }
    // Local copies, because the request may be written only under the lock.
    std::string userName = request->userName;
    std::string password;
    // Not under the lock: the dialog runs an event loop of its own.
    const bool accepted = RunDialog(request->address, userName, password);
    std::lock_guard<std::mutex> lock(state->lock);
    request->done = true;
    request->accepted = accepted;
    if (accepted) {
        request->userName = userName;
        request->password = password;
    }
    password.clear();
    state->answered.notify_all();
}

bool CLoginDialogPrompt::RunDialog(const std::string& address, std::string& userName,
                                   std::string& password) {
    CLoginDialog dialog(QString::fromStdString(address), QString::fromStdString(userName),
                        m_parent ? m_parent() : nullptr);
    if (CUiServices::Get().ExecDialog(&dialog) != QDialog::Accepted) {
        return false;
    }
    userName = dialog.UserName().toStdString();
    password = dialog.Password().toStdString();
    return true;
}
