// Everything the wizard does that reaches past its own window: message
// boxes, the file dialog, modal dialogs, help, the browser and telnet. Tests
// and the demo lab put their own object in place so that nothing blocks and
// nothing is launched outside the lab.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QFileDialog;
class QWidget;

class CUiServices {
public:
    virtual ~CUiServices() = default;

    // The services in use; the desktop's own until Set() replaces them.
    static CUiServices& Get();
    // Not owned; null restores the desktop's services.
    static void Set(CUiServices* services);

    // The button pressed.
    virtual QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text,
                                                   const QString& caption,
                                                   QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons);
    // Runs the save dialog the caller has set up (filters, default suffix);
    // the file chosen, as the dialog completes it, or empty when the user
    // cancels.
    virtual QString GetSaveFileName(QFileDialog& dialog);
    virtual int ExecDialog(QDialog* dialog);
    virtual void ShowHelp(QWidget* parent, int topic);
    virtual bool OpenUrl(const QString& address);
    virtual bool StartTelnet(const QString& host);
};

// Inside the lab: the browser and telnet would run outside it, so the user
// is told what would have been opened instead.
class CLabUiServices : public CUiServices {
public:
    bool OpenUrl(const QString& address) override;
    bool StartTelnet(const QString& host) override;
};

// For tests: answers from queues, records every call, never blocks.
class CRecordingUiServices : public CUiServices {
public:
    struct Message {
        QString text;
        QString caption;
        QMessageBox::Icon icon;
    };
    // How a file dialog was set up.
    struct FileDialog {
        bool save;
        bool confirmOverwrite;
        QStringList nameFilters;
        QString defaultSuffix;
    };

    CRecordingUiServices() { Set(this); }
    ~CRecordingUiServices() override { Set(nullptr); }

    QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text,
                                           const QString& caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override;
    // The next queued name, typed into the dialog's name field: the dialog
    // completes it as it would for the user. An empty name cancels.
    QString GetSaveFileName(QFileDialog& dialog) override;
    // A dialog is shown (so that it can be looked at) and answered by
    // m_dialogHandler when set (it may fill the dialog in), else with the
    // next queued result, Rejected when none is queued.
    int ExecDialog(QDialog* dialog) override;
    void ShowHelp(QWidget* parent, int topic) override;
    bool OpenUrl(const QString& address) override;
    bool StartTelnet(const QString& host) override;

    std::deque<QMessageBox::StandardButton> m_answers;  // default: Ok
    std::deque<QString> m_fileNames;                    // default: cancelled
    std::deque<int> m_dialogResults;
    std::function<int(QDialog*)> m_dialogHandler;
    std::vector<Message> m_messages;
    std::vector<FileDialog> m_fileDialogs;
    std::vector<QString> m_dialogTitles;
    std::vector<int> m_helpTopics;
    QStringList m_urls;
    QStringList m_telnetHosts;
};
