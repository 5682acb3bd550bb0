#include "wizard/WinAppEx.h"

#include "platform/LocalChannel.h"
#include "platform/MessageTarget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// A running copy may still be between taking the lock and listening.
constexpr std::chrono::milliseconds kConnectTimeout(3000);
constexpr int kMaxFileName = 255;
// A request is one line: the file name in UTF-8 and its newline.
constexpr int kMaxRequestBytes = kMaxFileName * 4 + 1;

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
    if (m_nListener >= 0) {
        delete m_pListening;
        CloseLocal(m_nListener, SocketPath());
    }
}

// Where the running copy listens: beside its lock, under the instance name.
// In the shared temp folder another user could take the name first.
std::string CWinAppEx::SocketPath() const {
    return QFile::encodeName(InstanceDirectory() + QLatin1Char('/') + m_strName).toStdString();
}

QString CWinAppEx::InstanceDirectory() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return !dir.isEmpty() && QDir().mkpath(dir) ? dir : QDir::tempPath();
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
    const QString path =
        InstanceDirectory() + QLatin1Char('/') + InstanceName(name) + QStringLiteral(".lock");
    m_pLock = std::make_unique<CInstanceLock>();
    // Failing to create the lock at all counts as no other copy.
    return m_pLock->TryLock(QFile::encodeName(path).toStdString()) ==
           CInstanceLock::Result::HeldElsewhere;
}

bool CWinAppEx::PostActivateRequest(const QString& fileName) {
    return SendLocalLine(SocketPath(), (fileName.left(kMaxFileName) + '\n').toUtf8().toStdString(),
                         kConnectTimeout);
}

bool CWinAppEx::Listen() {
    if (m_nListener >= 0) {
        return true;
    }
    // We hold the lock, so a socket file left behind is a dead copy's.
    m_nListener = ListenLocal(SocketPath());
    if (m_nListener < 0) {
        return false;
    }
    m_pListening = new QSocketNotifier(m_nListener, QSocketNotifier::Read, this);
    connect(m_pListening, &QSocketNotifier::activated, this, &CWinAppEx::AcceptRequests);
    return true;
}

void CWinAppEx::AcceptRequests() {
    for (int connection = AcceptLocal(m_nListener); connection >= 0;
         connection = AcceptLocal(m_nListener)) {
        auto* reading = new QSocketNotifier(connection, QSocketNotifier::Read, this);
        connect(reading, &QObject::destroyed, [connection] { CloseLocal(connection); });
        auto request = std::make_shared<QByteArray>();
        connect(reading, &QSocketNotifier::activated, this, [this, reading, connection, request] {
            ReadRequest(reading, connection, *request);
        });
    }
}

void CWinAppEx::ReadRequest(QSocketNotifier* reading, int connection, QByteArray& request) {
    char chunk[512];
    int got = 0;
    while ((got = ReadLocal(connection, chunk, sizeof chunk)) > 0) {
        request.append(chunk, got);
    }
    const qsizetype end = request.indexOf('\n');
    if (end < 0 && got < 0 && request.size() <= kMaxRequestBytes) {
        return;  // the rest of the line is still on its way
    }
    const QByteArray line =
        end >= 0 ? request.left(std::min<qsizetype>(end, kMaxRequestBytes)) : QByteArray();
    reading->setEnabled(false);
    reading->deleteLater();
    // Only a whole line is a request; a connection that ends without one
    // asked for nothing.
    if (end >= 0) {
        OnActivateRequest(QString::fromUtf8(line).trimmed());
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
