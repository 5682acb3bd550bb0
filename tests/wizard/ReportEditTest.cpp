/*
 * Puts text into a read-only report control and checks that it can be selected, copied and tabbed
 * out of, but not changed. The line-end cases use a bare control that is not shown, as they look
 * at the document alone. The others go through Open, because key presses, focus and colours need
 * an active window, and cleanup drops that window after each function or data row. Lines read back
 * from the control are joined by a plain \n, whatever line ends went in.
 */
#include "wizard/ReportEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

class CReportEditTest : public QObject {
    Q_OBJECT

private:
    // The report with another control to tab to.
    struct Window {
        QWidget window;
        CReportEdit* report = nullptr;
        QLineEdit* other = nullptr;
    };
    // The window is the Qt parent of both controls, so resetting this pointer deletes them too;
    // their raw pointers end with it.
    std::unique_ptr<Window> m_w;

    void Open(const QString& text) {
        m_w = std::make_unique<Window>();
        auto* layout = new QVBoxLayout(&m_w->window);
        m_w->report = new CReportEdit(&m_w->window);
        m_w->other = new QLineEdit(&m_w->window);
        layout->addWidget(m_w->report);
        layout->addWidget(m_w->other);
        m_w->report->SetText(text);
        m_w->window.show();
        QApplication::setActiveWindow(&m_w->window);
        // The focus is set after this wait because hasFocus() stays false in a window that is not
        // active.
        QVERIFY(QTest::qWaitForWindowActive(&m_w->window));
        m_w->report->setFocus();
    }

private slots:
    void cleanup() { m_w.reset(); }

    void lineEnds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Two line ends make three lines: the last CR LF leaves an empty line after it, which must
        // be kept.
        QTest::newRow("crlf") << "Name: Zuvo\r\nAddress: 10.0.0.5\r\n"
                              << QStringList{"Name: Zuvo", "Address: 10.0.0.5", ""};
        QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("lone cr") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("blank line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("empty") << "" << QStringList{""};
    }
    void lineEnds() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        CReportEdit report;
        report.SetText(text);
        QStringList shown;
        // One text block is one line, so "a\r\n\r\nb" must give three blocks, not two, and not
        // five from counting CR and LF apart.
        for (QTextBlock b = report.document()->begin(); b.isValid(); b = b.next()) {
            shown << b.text();
        }
        QCOMPARE(shown, lines);
        QCOMPARE(report.Text(), lines.join('\n'));
    }

    void typingAndPastingChangeNothing() {
        const QString text = QStringLiteral("Device: ZV-100\nStatus: configured");
        Open(text);
        QTest::keyClicks(m_w->report, "xyz");
        QTest::keyClick(m_w->report, Qt::Key_Return);
        QTest::keyClick(m_w->report, Qt::Key_Backspace);
        QTest::keyClick(m_w->report, Qt::Key_Delete);
        // The keys so far met a bare cursor; with everything selected, cut and Delete would empty
        // a control that accepts edits.
        QTest::keyClick(m_w->report, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_w->report, Qt::Key_X, Qt::ControlModifier);  // cut
        QTest::keyClick(m_w->report, Qt::Key_Delete);
        // Set after the cut, so that the paste has a text of its own that would show up in the
        // report.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(m_w->report, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_w->report->Text(), text);
        QVERIFY(m_w->report->isReadOnly());
    }

    void selectAllAndCopy() {
        Open(QStringLiteral("Line one\r\nLine two"));
        QApplication::clipboard()->clear();
        QTest::keyClick(m_w->report, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_w->report, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Line one\nLine two"));

        // Keyboard selection of part of it: Home, then Shift+End on line one.
        QTest::keyClick(m_w->report, Qt::Key_Home, Qt::ControlModifier);
        // Ctrl+Home has dropped the old selection, so this one starts at the first character and
        // takes in eight, without the line end.
        QTest::keyClick(m_w->report, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(m_w->report, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Line one"));
    }

    void tabLeavesTheReport() {
        Open(QStringLiteral("x"));
        QVERIFY(m_w->report->hasFocus());
        QTest::keyClick(m_w->report, Qt::Key_Tab);
        QVERIFY(m_w->other->hasFocus());
        // A Tab taken as typing would have left "x" with a tab character beside it.
        QCOMPARE(m_w->report->Text(), QStringLiteral("x"));
    }

    void drawnLikeNormalText() {
        Open(QString());
        QWidget* view = m_w->report->viewport();
        const QImage image = view->grab().toImage();
        const QColor base = m_w->report->palette().color(QPalette::Active, QPalette::Base);
        // The report is empty, so its middle pixel shows background and no part of a letter.
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)), base);
        QCOMPARE(m_w->report->palette().color(QPalette::Active, QPalette::Text),
                 QApplication::palette().color(QPalette::Active, QPalette::Text));
        QVERIFY(m_w->report->isEnabled());
    }
};

QTEST_MAIN(CReportEditTest)
#include "ReportEditTest.moc"
