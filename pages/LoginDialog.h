// The login dialog a device's refusal of the credentials brings up, and the
// prompt that lets the save worker ask for it: the dialog runs on the UI
// thread while the worker waits for the answer.
#pragma once

#include "comm/SaveWorkflow.h"

#include <QDialog>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QLineEdit;

class CLoginDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 155;

    // address: the device's dotted address or its MAC address as text; the
    // caption reads "Connect to <address>". The password box starts empty.
    CLoginDialog(const QString& address, const QString& userName, QWidget* parent = nullptr);

    // What the user entered; read after OK.
    QString UserName() const;
    QString Password() const;

    void setVisible(bool visible) override;

private:
    void OnInitDialog();

    QLineEdit* m_editUserName = nullptr;
    QLineEdit* m_editPassword = nullptr;
    bool m_bInitDone = false;
};

// The save worker's credentials prompt. Made on the UI thread; AskCredentials
// may be called from any thread: from another one it hands the dialog to the
// UI thread and waits. Close() (or destruction) answers a waiting or later
// request with "cancelled", so the UI thread can wait for the worker without
// the two waiting for each other.
class CLoginDialogPrompt : public ICredentialsPrompt {
public:
    using ParentFinder = std::function<QWidget*()>;

    explicit CLoginDialogPrompt(ParentFinder parent = {});
    ~CLoginDialogPrompt() override;
    CLoginDialogPrompt(const CLoginDialogPrompt&) = delete;
    CLoginDialogPrompt& operator=(const CLoginDialogPrompt&) = delete;

    bool AskCredentials(const std::string& caption, const std::string& address,
                        std::string& userName, std::string& password) override;

    // UI thread. Refuses requests from now on and wakes a waiting worker.
    void Close();

private:
    struct State;
    struct Request;

    // UI thread: the dialog, through the UI services.
    bool RunDialog(const std::string& address, std::string& userName, std::string& password);
    void Answer(const std::shared_ptr<Request>& request);

    ParentFinder m_parent;
    std::shared_ptr<State> m_state;
    // Lives on the UI thread; requests queued to it die with it.
    std::unique_ptr<QObject> m_pReceiver;
};
