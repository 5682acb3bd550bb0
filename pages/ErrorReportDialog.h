// "View Report..." on the save page: the save run's detailed log, read-only,
// to select and copy from, with a Close button.
#pragma once

#include <QDialog>

#include <string>

class CReportEdit;
class QPushButton;

class CErrorReportDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 148;

    // log: the run's log, lines ended by "\r\n".
    explicit CErrorReportDialog(const std::string& log, QWidget* parent = nullptr);

    void setVisible(bool visible) override;

    QPushButton* CloseButton() const { return m_pClose; }

private:
    std::string m_strLog;
    CReportEdit* m_editReport = nullptr;
    QPushButton* m_pClose = nullptr;
    bool m_bInitDone = false;
};
