// A second copy of the wizard finds the first, asks it to come to the front
// and ends without a window.
#include "wizard/WinAppEx.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/lab/CiRun.h"

class CSingleInstanceTest : public QObject {
    Q_OBJECT

private:
    QString m_strName;

    // The wizard program started with the same instance name.
    int RunSecondCopy(const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_SINGLE_INSTANCE_NAME"), m_strName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(ZV_WIZARD_PROGRAM), arguments);
        // The request is answered by this process's event loop meanwhile.
        QElapsedTimer clock;
        clock.start();
        while (second.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
            QTest::qWait(20);
        }
        if (output) {
            *output = second.readAllStandardOutput();
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

private slots:
    void initTestCase() {
        m_strName = QStringLiteral("zv-single-instance-test-%1").arg(QCoreApplication::applicationPid());
        qputenv("ZV_SINGLE_INSTANCE_NAME", m_strName.toUtf8());
    }

    void secondCopyActivatesTheFirstAndEnds() {
        CWinAppEx first;
        QVERIFY(first.InitSingleInstance(QStringLiteral("ignored")));
        QVERIFY(first.m_nActivateMessage != 0);
        QVERIFY(first.Listen());

        QDialog main;
        main.setProperty("mainWindow", true);
        main.showMinimized();
        QSignalSpy requests(&first, &CWinAppEx::activateRequested);

        QByteArray output;
        QCOMPARE(RunSecondCopy({}, &output), 0);
        QTRY_COMPARE(requests.size(), 1);
        QCOMPARE(requests[0][0].toString(), QString());
        QVERIFY(!main.isMinimized());
        // It did not get as far as the command line: no banner.
        QCOMPARE(output, QByteArray());

        // A file name is handed over and dropped.
        QCOMPARE(RunSecondCopy({QStringLiteral("report.txt")}), 0);
        QTRY_COMPARE(requests.size(), 2);
        QCOMPARE(requests[1][0].toString(), QStringLiteral("report.txt"));
    }

    void aSocketFileLeftByADeadCopyIsReplaced() {
        // What a copy that was killed leaves where it listened.
        QFile stale(CWinAppEx::InstanceDirectory() + QLatin1Char('/') +
                    CWinAppEx::InstanceName(QStringLiteral("ignored")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        CWinAppEx first;
        QVERIFY(first.InitSingleInstance(QStringLiteral("ignored")));
        QVERIFY(first.Listen());
        QSignalSpy requests(&first, &CWinAppEx::activateRequested);
        QCOMPARE(RunSecondCopy({QStringLiteral("after.txt")}), 0);
        QTRY_COMPARE(requests.size(), 1);
        QCOMPARE(requests[0][0].toString(), QStringLiteral("after.txt"));
    }

    void theLockGoesWithTheFirstCopy() {
        {
            CWinAppEx first;
            QVERIFY(first.InitSingleInstance(QStringLiteral("ignored")));
        }
        CWinAppEx again;
        QVERIFY(again.InitSingleInstance(QStringLiteral("ignored")));
        // With nobody listening a second copy still ends, and says nothing.
        QCOMPARE(RunSecondCopy({}), 0);
    }
};

// The copies of the wizard this test starts run in a network namespace of
// their own, never in the machine's.
int main(int argc, char** argv) {
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "no private network namespace: %s\n", std::strerror(errno));
        return zvlab::IsCiRun() ? 1 : 77;
    }
    QApplication app(argc, argv);
    CSingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "SingleInstanceTest.moc"
