// "View Report...": the log, and three ways out of the box.
#include "pages/ErrorReportDialog.h"

#include "wizard/DialogTemplate.h"
#include "wizard/ReportEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

class CErrorReportDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Set before a dialog exists, so that the geometry checks run on a layout made with the
    // dialogs' own font.
    void initTestCase() { QApplication::setFont(DialogFont()); }

    void closes_data() {
        QTest::addColumn<int>("key");  // 0: a click on Close
        QTest::newRow("Close button") << 0;
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    // Each data row opens a new box, checks the report and the button's place, and then closes the
    // box in one way.
    void closes() {
        QFETCH(int, key);
        CErrorReportDialog dialog("Saving...\r\nFAILED!\r\n");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* report = FindControlAs<CReportEdit>(&dialog, 1000);
        QVERIFY(report);
        // The log comes with CR LF line ends and is read back with plain LF.
        QCOMPARE(report->Text(), QStringLiteral("Saving...\nFAILED!\n"));
        // The focus starts in the report, to read and select it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(report));

        QPushButton* close = nullptr;
        // The button is found by its caption, so a changed caption makes the next check fail.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Close")) {
                close = button;
            }
        }
        QVERIFY(close && close->isVisible());
        // Below the report and inside the box.
        QVERIFY(close->geometry().top() >= report->geometry().bottom());
        QVERIFY(dialog.rect().contains(close->geometry()));

        if (key == 0) {
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            // The key goes to the report, which has the focus, so the report must let Escape and
            // both Enter keys through to the dialog.
            QTest::keyClick(report, Qt::Key(key));
        }
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(CErrorReportDialogTest)
#include "ErrorReportDialogTest.moc"
