// The help window: one page per help topic from the program's resources,
// with contents, back and forward, in the colours of the palette.
#pragma once

#include <QDialog>
#include <QUrl>

class QTextBrowser;
class QPushButton;

class CHelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows topic in the program's help window, opening it when needed.
    static void ShowTopic(QWidget* parent, int topic);
    static QUrl TopicUrl(int topic);
    static bool HasTopic(int topic);

    void Show(int topic);
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    QTextBrowser* m_pBrowser;
    QPushButton* m_pBack;
    QPushButton* m_pForward;
};
