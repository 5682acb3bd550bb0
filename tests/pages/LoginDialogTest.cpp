// The login dialog: its caption, where the focus goes, the hidden password,
// and the prompt that lets a worker thread wait for it without the UI thread
// ever waiting for the worker.
#include "pages/LoginDialog.h"

#include "tests/pages/PageTestSupport.h"
#include "util/StringTable.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const int IDC_OK = 1;
const int IDC_CANCEL = 2;
const int IDC_USER_NAME = 1037;
const int IDC_PASSWORD = 1044;

template <class T>
T* Control(QWidget* dialog, int id) {
    return FindControlAs<T>(dialog, id);
}

// Types into the boxes and presses a button, as a user does.
int Answer(QDialog* dialog, const QString& userName, const QString& password, int button) {
    auto* user = Control<QLineEdit>(dialog, IDC_USER_NAME);
    auto* pass = Control<QLineEdit>(dialog, IDC_PASSWORD);
    if (!user || !pass) {
        return QDialog::Rejected;
    }
    user->selectAll();
    QTest::keyClicks(user, userName);
    QTest::keyClicks(pass, password);
    QTest::mouseClick(Control<QPushButton>(dialog, button), Qt::LeftButton);
    return dialog->result();
}

}  // namespace

class CLoginDialogTest : public QObject {
    Q_OBJECT

private slots:
    void focusFollowsTheKnownUserName_data() {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<int>("focused");
        QTest::newRow("user name known") << QStringLiteral("admin") << IDC_PASSWORD;
        QTest::newRow("no user name") << QString() << IDC_USER_NAME;
    }
    void focusFollowsTheKnownUserName() {
        QFETCH(QString, userName);
        QFETCH(int, focused);
        CLoginDialog dialog(QStringLiteral("10.1.0.20"), userName);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Connect to 10.1.0.20"));
        auto* user = Control<QLineEdit>(&dialog, IDC_USER_NAME);
        auto* pass = Control<QLineEdit>(&dialog, IDC_PASSWORD);
        QVERIFY(user && pass);
        QCOMPARE(user->text(), userName);
        QCOMPARE(pass->text(), QString());
        QTRY_COMPARE(dialog.focusWidget(), focused == IDC_PASSWORD ? pass : user);
        QVERIFY(Control<QPushButton>(&dialog, IDC_OK)->isDefault());
        if (focused == IDC_PASSWORD) {
            QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
            QTest::keyClicks(pass, QStringLiteral("secret"));
            dialog.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/dialog155.png"));
        }
    }

    void passwordIsHiddenAndOkReturnsWhatWasTyped() {
        CLoginDialog dialog(QStringLiteral("02:00:00:11:22:33"), QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* pass = Control<QLineEdit>(&dialog, IDC_PASSWORD);
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        QCOMPARE(Answer(&dialog, QStringLiteral("root"), QStringLiteral("s3cr\"t"), IDC_OK),
                 int(QDialog::Accepted));
        QCOMPARE(dialog.UserName(), QStringLiteral("root"));
        QCOMPARE(dialog.Password(), QStringLiteral("s3cr\"t"));
        // What is drawn is not the password.
        QVERIFY(pass->displayText() != pass->text());
    }

    // A worker asks, the UI thread shows the dialog and the worker gets the
    // answer; Cancel is "no"; a closed prompt wakes a worker that is still
    // waiting, so the UI thread can join it.
    void workerWaitsForTheDialogOnTheUiThread() {
        CRecordingUiServices ui;
        CLoginDialogPrompt prompt;
        QThread* uiThread = QThread::currentThread();
        QThread* dialogThread = nullptr;
        QString caption;
        ui.m_dialogHandler = [&](QDialog* dialog) {
            dialogThread = QThread::currentThread();
            caption = dialog->windowTitle();
            return Answer(dialog, QStringLiteral("root"), QStringLiteral("secret"), IDC_OK);
        };

        std::atomic<bool> done{false};
        bool accepted = false;
        std::string userName = "admin", password;
        std::thread worker([&] {
            accepted = prompt.AskCredentials(FormatString(54, "10.1.0.20"), "10.1.0.20", userName,
                                             password);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        worker.join();
        QVERIFY(accepted);
        QCOMPARE(dialogThread, uiThread);
        QCOMPARE(caption, QStringLiteral("Connect to 10.1.0.20"));
        QCOMPARE(userName, std::string("root"));
        QCOMPARE(password, std::string("secret"));

        ui.m_dialogHandler = [&](QDialog* dialog) {
            return Answer(dialog, QStringLiteral("x"), QStringLiteral("y"), IDC_CANCEL);
        };
        done = false;
        userName = "admin";
        password.clear();
        worker = std::thread([&] {
            accepted = prompt.AskCredentials("", "10.1.0.20", userName, password);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        worker.join();
        QVERIFY(!accepted);
        QCOMPARE(userName, std::string("admin"));
        QCOMPARE(password, std::string());

        // No events handled: the request waits in the queue when Close() comes.
        ui.m_dialogHandler = nullptr;
        const size_t shown = ui.m_dialogTitles.size();
        done = false;
        worker = std::thread([&] {
            accepted = prompt.AskCredentials("", "10.1.0.20", userName, password);
            done = true;
        });
        QThread::msleep(100);
        prompt.Close();
        worker.join();
        QVERIFY(done.load());
        QVERIFY(!accepted);
        QCoreApplication::processEvents();
        QCOMPARE(ui.m_dialogTitles.size(), shown);
        // And later requests are refused at once.
        QVERIFY(!prompt.AskCredentials("", "10.1.0.20", userName, password));
    }
};

QTEST_MAIN(CLoginDialogTest)
#include "LoginDialogTest.moc"
