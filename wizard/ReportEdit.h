// The read-only report view of the summary page and the error report: text
// that can be selected and copied but not changed, drawn like normal text.
#pragma once

#include <QPlainTextEdit>

class CReportEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CReportEdit(QWidget* parent = nullptr);

    // Reports are built with "\r\n" line ends; any of "\r\n", "\r" or "\n"
    // ends a line.
    void SetText(const QString& text);
    // The shown text, lines ended with "\n".
    QString Text() const { return toPlainText(); }

protected:
    void changeEvent(QEvent* event) override;
};
