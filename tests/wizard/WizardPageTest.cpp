/*
 * Checks a wizard page through the sheet that shows it: its texts and pictures, the step display,
 * warnings, scenario changes and the rebuilding of its widget. A new sheet is started for each
 * test, and the page under test is the welcome page it opens on. Controls are looked up by number
 * in the page's widget, so these tests hold as long as the dialog template keeps those numbers.
 * Warnings end up in the recorder, where their text, caption and icon can be read.
 */
#include "wizard/WizardPage.h"

#include "config/DeviceData.h"
#include "pages/WelcomePage.h"
#include "wizard/DialogTemplate.h"
#include "wizard/UiServices.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

class CWizardPageTest : public QObject {
    Q_OBJECT

private:
    // Made before the sheet and destroyed after it, so that the recorder is there for as long as
    // the sheet can use it.
    std::unique_ptr<CRecordingUiServices> m_ui;
    std::unique_ptr<CWizardSheet> m_sheet;

    CWizardPage* Page() const { return m_sheet->GetActivePage(); }
    // Steps count from 1, so k = 1 to 4 reads the labels 1013 to 1016.
    QColor LabelColor(int k) const {
        auto* label = FindControlAs<QLabel>(Page()->Widget(), 1012 + k);
        return label->palette().color(QPalette::WindowText);
    }

private slots:
    void init() {
        m_ui = std::make_unique<CRecordingUiServices>();
        m_sheet = std::make_unique<CWizardSheet>(10, nullptr, 0, QStringLiteral("bitmap106"));
        m_sheet->Start();
        m_sheet->show();
    }
    void cleanup() {
        m_sheet.reset();
        m_ui.reset();
    }

    void welcomePageButtonsAndTexts() {
        QVERIFY(qobject_cast<CWelcomePage*>(Page()));
        // The first page has nothing to go back to, and Skip is off until a page asks for it.
        QVERIFY(!m_sheet->Button(CWizardSheet::ID_BACK)->isEnabled());
        QVERIFY(m_sheet->Button(CWizardSheet::ID_NEXT)->isEnabled());
        QVERIFY(!m_sheet->Button(CWizardSheet::ID_SKIP)->isEnabled());
        QCOMPARE(Page()->GetDlgItemText(1002),
                 QStringLiteral("Welcome to the Zuvo Device Setup Wizard"));
        QCOMPARE(Page()->GetDlgItemText(1013), QStringLiteral("Discover Device"));
        QCOMPARE(Page()->GetDlgItemText(1014), QStringLiteral("Configure Device"));
        QCOMPARE(Page()->GetDlgItemText(1015), QStringLiteral("Save Settings"));
        QVERIFY(Page()->GetDlgItem(1029)->font().bold());
        QVERIFY(Page()->GetDlgItem(1002)->font().bold());
    }

    void stepIconsAndLabelColours_data() {
        QTest::addColumn<int>("step");
        for (int step = 1; step <= 4; ++step) {
            QTest::addRow("step %d", step) << step;
        }
    }
    void stepIconsAndLabelColours() {
        QFETCH(int, step);
        // The expected pictures are loaded here by name and compared by their pixels, so the icon
        // need not share an object with them.
        CDib done, current, pending;
        done.LoadPicture(QStringLiteral("bitmap168"));
        current.LoadPicture(QStringLiteral("bitmap138"));
        pending.LoadPicture(QStringLiteral("bitmap137"));
        // With step 2, icon 1021 shows the done picture, 1022 the current one, and 1023 and 1024
        // the pending one. With step 4 the first three are done and the hidden fourth is current.
        Page()->SetStep(step);
        for (int k = 1; k <= 4; ++k) {
            auto* icon = FindControlAs<CDibStatic>(Page()->Widget(), 1020 + k);
            const QImage& expected =
                k < step ? done.Image() : (k == step ? current.Image() : pending.Image());
            QCOMPARE(icon->Dib().Image(), expected);
            // Passed steps grey, the current one and those to come white.
            QCOMPARE(LabelColor(k), k < step ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white));
            // The spoken state counts "of 3", so the hidden fourth label is left out. At step 2
            // the first label reads "Step 1 of 3, done".
            if (k <= 3) {
                const char* state = k < step ? "done" : (k == step ? "current step" : "to come");
                QCOMPARE(Page()->GetDlgItem(1012 + k)->accessibleDescription(),
                         QStringLiteral("Step %1 of 3, %2").arg(k).arg(QLatin1String(state)));
            }
        }
        // The fourth step is never shown.
        QVERIFY(!Page()->GetDlgItem(1024)->isVisible());
        QVERIFY(!Page()->GetDlgItem(1016)->isVisible());
    }

    void pagePicturesAreLoaded() {
        auto* logo = FindControlAs<CDibStatic>(Page()->Widget(), 1011);
        QVERIFY(!logo->Dib().IsEmpty());
        QVERIFY(logo->Dib().IsTransparent());
        QVERIFY(!FindControlAs<CDibStatic>(Page()->Widget(), 1012)->Dib().IsEmpty());
    }

    void warningsCarryTheProductCaptionAndTheWarningIcon() {
        Page()->ShowWarning(12);
        Page()->ShowWarningFormatted(20, "test");
        Page()->ShowWarningText(QStringLiteral("plain"));
        // Messages are kept in call order: string 12 as it stands, string 20 with "test" filled
        // in, and the text given directly.
        QCOMPARE(m_ui->m_messages.size(), size_t(3));
        const QStringList texts = {"Zuvo device", "Welcome to the test", "plain"};
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(m_ui->m_messages[i].text, texts[static_cast<int>(i)]);
            QCOMPARE(m_ui->m_messages[i].caption, QStringLiteral("Zuvo Device Setup Wizard"));
            QCOMPARE(m_ui->m_messages[i].icon, QMessageBox::Warning);
        }
    }

    void formatItemsAndScenarioForSelectedPorts() {
        // Ports 0 and 2 are selected and port 1 is already configured as a printer, so a scenario
        // set for the selected ports must pass over port 1.
        CDeviceData device(3);
        device.m_strProductName = "Termora KX 8";
        device.m_ports[0].m_nState = PORT_SELECTED;
        device.m_ports[2].m_nState = PORT_SELECTED;
        device.m_ports[1].m_nState = PORT_CONFIGURED;
        device.m_ports[1].m_nScenario = SCENARIO_PRINTER;
        Page()->SetDevice(&device);
        Page()->SetDlgItemText(1003, QStringLiteral("Set up the %s."));
        Page()->FormatItemWithProductName(1003);
        QCOMPARE(Page()->GetDlgItemText(1003), QStringLiteral("Set up the Termora KX 8."));
        // The first call has replaced the %s, so the pattern is put back before the second one can
        // fill it.
        Page()->SetDlgItemText(1003, QStringLiteral("Set up the %s."));
        Page()->FormatItemWithDeviceWord(1003);
        QCOMPARE(Page()->GetDlgItemText(1003), QStringLiteral("Set up the Zuvo device."));

        Page()->SetScenarioForSelectedPorts(&device, SCENARIO_TERMINAL);
        QCOMPARE(device.m_ports[0].m_nScenario, int(SCENARIO_TERMINAL));
        QCOMPARE(device.m_ports[1].m_nScenario, int(SCENARIO_PRINTER));
        QCOMPARE(device.m_ports[2].m_nScenario, int(SCENARIO_TERMINAL));
        // Without a device there are no ports to change, yet the page itself still takes on the
        // scenario.
        Page()->SetScenarioForSelectedPorts(nullptr, SCENARIO_CUSTOM);
        QCOMPARE(Page()->GetScenario(), unsigned(SCENARIO_CUSTOM));
        // The device is a local variable and the page outlives it until cleanup, so the page has
        // to let go of the pointer here.
        Page()->SetDevice(nullptr);
    }

    void widgetComesBackWithTheSamePictures() {
        CWizardPage* page = Page();
        // A QImage of its own, not a reference, because the control that holds the picture goes
        // with the widget.
        const QImage logo = FindControlAs<CDibStatic>(page->Widget(), 1011)->Dib().Image();
        page->DestroyWidget();
        QVERIFY(!page->HasWidget());
        // The sheet changes no page here, so the test makes the widget and activates the page
        // itself, in that order.
        page->CreateWidget(m_sheet.get(), m_sheet.get());
        page->OnSetActive();
        QCOMPARE(FindControlAs<CDibStatic>(page->Widget(), 1011)->Dib().Image(), logo);
        QCOMPARE(page->GetDlgItemText(1002),
                 QStringLiteral("Welcome to the Zuvo Device Setup Wizard"));
    }
};

QTEST_MAIN(CWizardPageTest)
#include "WizardPageTest.moc"
