// The single-instance part of the application: the first copy holds a lock
// for its whole life and listens on a local socket; a later copy finds the
// lock taken, asks the first one to come to the front and ends. Both are
// the platform layer's, so that the wizard needs no network module of Qt.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "platform/InstanceLock.h"

class QByteArray;
class QSocketNotifier;

class CWinAppEx : public QObject {
    Q_OBJECT

public:
    CWinAppEx();
    ~CWinAppEx() override;

    // Lock and socket are named after name and the user. Tests set
    // $ZV_SINGLE_INSTANCE_NAME so that parallel processes never meet.
    static QString InstanceName(const QString& name);
    // Where the lock and the socket of the running copy lie: this user's
    // runtime folder, which only this user can enter; the temp folder when
    // there is none.
    static QString InstanceDirectory();

    // False when another copy runs and was asked to activate (or the
    // request could not be handed over): this copy ends. Needs no
    // application object; Listen() needs one.
    virtual bool InitSingleInstance(const QString& name);
    bool IsAnotherInstanceRunning(const QString& name);
    // Hands the request to the running copy; false when it could not be reached.
    bool PostActivateRequest(const QString& fileName);
    // Starts answering later copies; call once the event loop can run.
    bool Listen();

    // In the running copy: brings its window, or the dialog it shows, to the front.
    virtual bool OnActivateRequest(const QString& fileName);

    unsigned int m_nActivateMessage = 0;

protected:
    // The program's arguments, program name first.
    QStringList m_arguments;

signals:
    void activateRequested(const QString& fileName);

private:
    std::string SocketPath() const;
    void AcceptRequests();
    void ReadRequest(QSocketNotifier* reading, int connection, QByteArray& request);

    QString m_strName;
    std::unique_ptr<CInstanceLock> m_pLock;
    int m_nListener = -1;
    QSocketNotifier* m_pListening = nullptr;
    QString m_strLastFile;
};
