#include "wizard/WinAppEx.h"

#include "platform/MessageTarget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <unistd.h>

namespace {

// A running copy may still be between taking the lock and listening.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kMaxFileName = 255;

QString UserName() {
    const QByteArray user = qgetenv("USER");
    return user.isEmpty() ? QString::number(getuid()) : QString::fromLocal8Bit(user);
}

// The framework's shell rules: no parameter is "new", a first plain word
// names a file to "open"; a few flags select other commands.
enum class ShellCommand { New, Open, Other };

ShellCommand ParseShellCommand(const QStringList& arguments, QString& fileName) {
    static const QStringList kOtherFlags = {"p",           "pt",       "dde",      "automation",
                                            "embedding",   "register", "regserver", "unregister",
                                            "unregserver"};
    ShellCommand command = ShellCommand::New;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith('/') || argument.startsWith('-')) {
            if (kOtherFlags.contains(argument.mid(1).toLower())) {
                command = ShellCommand::Other;
            }
        } else if (command == ShellCommand::New && fileName.isEmpty()) {
            fileName = argument;
            command = ShellCommand::Open;
        }
    }
    return command;
}

}  // namespace

CWinAppEx::CWinAppEx() = default;

CWinAppEx::~CWinAppEx() {
    if (m_pServer) {
        m_pServer->close();
    }
}

QString CWinAppEx::InstanceName(const QString& name) {
    const QByteArray override = qgetenv("ZV_SINGLE_INSTANCE_NAME");
    const QString base = override.isEmpty() ? name : QString::fromLocal8Bit(override);
    return base + QLatin1Char('-') + UserName();
}

bool CWinAppEx::InitSingleInstance(const QString& name) {
    m_strName = InstanceName(name);
    m_nActivateMessage = zv::RegisterMessage(m_strName.toStdString());
    if (!IsAnotherInstanceRunning(name)) {
        return true;
    }
    QString fileName;
    switch (ParseShellCommand(m_arguments, fileName)) {
    case ShellCommand::New:
        fileName.clear();
        [[fallthrough]];
    case ShellCommand::Open:
        PostActivateRequest(fileName);
        return false;
    case ShellCommand::Other:
        break;
    }
    return true;
}

bool CWinAppEx::IsAnotherInstanceRunning(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        dir = QDir::tempPath();
    }
    const QString path = dir + QLatin1Char('/') + InstanceName(name) + QStringLiteral(".lock");
    m_pLock = std::make_unique<CInstanceLock>();
    // Failing to create the lock at all counts as no other copy.
    return m_pLock->TryLock(QFile::encodeName(path).toStdString()) ==
           CInstanceLock::Result::HeldElsewhere;
}

bool CWinAppEx::PostActivateRequest(const QString& fileName) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    do {
        socket.connectToServer(m_strName);
        if (socket.waitForConnected(200)) {
            socket.write(fileName.left(kMaxFileName).toUtf8() + '\n');
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(50);
    } while (clock.elapsed() < kConnectTimeoutMs);
    return false;
}

bool CWinAppEx::Listen() {
    if (m_pServer) {
        return true;
    }
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind is a dead copy's.
    QLocalServer::removeServer(m_strName);
    if (!m_pServer->listen(m_strName)) {
        return false;
    }
    connect(m_pServer, &QLocalServer::newConnection, this, &CWinAppEx::ReadRequest);
    return true;
}

void CWinAppEx::ReadRequest() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            const QString fileName =
                QString::fromUtf8(socket->readLine(kMaxFileName * 4 + 2)).trimmed();
            socket->disconnectFromServer();
            OnActivateRequest(fileName);
        });
    }
}

bool CWinAppEx::OnActivateRequest(const QString& fileName) {
    // The wizard opens no documents: the name is read and dropped.
    m_strLastFile = fileName;
    QWidget* popup = QApplication::activeModalWidget();
    const QWidgetList tops = QApplication::topLevelWidgets();
    QWidget* main = nullptr;
    for (QWidget* w : tops) {
        if (w->property("mainWindow").toBool()) {
            main = w;
        }
    }
    if (!popup) {
        popup = main;
    }
    if (main) {
        if (main->isHidden()) {
            main->showNormal();
        } else if (main->isMinimized()) {
            main->showNormal();
        }
        main->raise();
    }
    if (popup) {
        popup->raise();
        popup->activateWindow();
    }
    emit activateRequested(fileName);
    return true;
}
