// Writes what a person will see to PNG files in the build tree: the wizard on
// its welcome page and on every page that needs no network, the About box, the
// help window and every dialog template; under ZV_SCREENSHOT_PALETTE in a dark
// or a high-contrast palette too.
#include "config/DeviceData.h"
#include "pages/IpSettingsPage.h"
#include "pages/PortSelectionPage.h"
#include "pages/ScenarioPage.h"
#include "wizard/AboutBox.h"
#include "wizard/DialogTemplate.h"
#include "wizard/HelpWindow.h"
#include "wizard/PageFlow.h"
#include "wizard/ScenarioLists.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardPage.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include "tests/wizard/ScreenshotSupport.h"

class CScreenshotTest : public QObject {
    Q_OBJECT

private:
    // Run at QT_SCALE_FACTOR=2 too: the pictures then come out at twice
    // the pixels, sharp, in files named "@2x".
    void Save(QWidget* widget, const QString& name) {
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), qRound(widget->width() * widget->devicePixelRatioF()));
        QVERIFY2(zvtest::SaveScreenshot(widget, name), qPrintable(name));
    }

private slots:
    void initTestCase() {
        QApplication::setFont(DialogFont());
        QVERIFY(zvtest::ApplyScreenshotPalette());
    }

    void welcomePage() {
        CRecordingUiServices ui;
        CWizardSheet sheet(10, nullptr, 0, QStringLiteral("bitmap106"));
        sheet.Start();
        sheet.show();
        Save(&sheet, QStringLiteral("welcome"));
    }

    void aboutBox() {
        char name[] = "zvcfgwiz";
        char* argv[] = {name, nullptr};
        CSetupWizardApp app(1, argv);
        CAboutBox about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Zuvo Device Setup Wizard"));
        QCOMPARE(about.GetVersionText(), QStringLiteral("Version 1.7.46.0"));
        about.show();
        Save(&about, QStringLiteral("about"));
    }

    void helpWindow() {
        CHelpWindow help;
        help.Show(118);
        help.show();
        QVERIFY(!help.Browser()->toPlainText().isEmpty());
        Save(&help, QStringLiteral("help-118"));
    }

    // Every page that runs without the network (the discovery and the save
    // page take theirs in the lab), as the wizard shows it for a four-port
    // device.
    void realPages() {
        char name[] = "zvcfgwiz";
        char* argv[] = {name, nullptr};
        CSetupWizardApp app(1, argv);
        CRecordingUiServices ui;
        CWizardSheet sheet(10, nullptr, 0, QStringLiteral("bitmap106"));
        // Next stays on each page: its following page is not made here.
        sheet.SetPageFactory([](unsigned int, CDeviceData*) { return nullptr; });
        sheet.Start();
        sheet.show();
        CDeviceData* device = app.AddDevice(std::make_unique<CDeviceData>(4));
        device->m_strProductName = "Termora KX 4";
        device->m_network.m_discovered.m_productName = "Termora KX 4";
        device->GetPort(0).m_nState = PORT_SELECTED;
        const unsigned int types[] = {
            PAGE_IP_SETTINGS,     PAGE_WIRELESS_SETTINGS, PAGE_MOBILE_SETTINGS,
            PAGE_VELMARA_SETTINGS, PAGE_VELMARA_PROXY_SETTINGS, PAGE_PORT_SELECTION,
            PAGE_SCENARIO_MAIN,   PAGE_SCENARIO_MODEM,    PAGE_SCENARIO_INCOMING,
            PAGE_SCENARIO_OUTGOING, PAGE_OUTGOING_TCP,    PAGE_OUTGOING_UDP,
            PAGE_PORT_SETTINGS,   PAGE_COMVIA_SETTINGS,   PAGE_PPP_INCOMING,
            PAGE_PPP_OUTGOING,    PAGE_SUMMARY};
        std::vector<std::unique_ptr<CWizardPage>> pages;
        for (unsigned int type : types) {
            pages.emplace_back(CreateWizardPage(type, device));
            CWizardPage* page = pages.back().get();
            QVERIFY2(page, qPrintable(QString::number(type)));
            sheet.PushPageForDevice(page, device);
            QCOMPARE(sheet.GetActivePage(), page);
            QApplication::processEvents();
            Save(&sheet, QStringLiteral("wizard-page%1-type%2").arg(page->GetDialogId()).arg(type));
            // One page at a time, so that each shows as if reached from the last.
            sheet.GoBack();
        }
    }

    void everyDialogTemplate() {
        for (int id : DialogTemplateIds()) {
            QWidget form;
            if (IsPageTemplate(id)) {
                SetupPageFrame(&form);
            }
            QVERIFY(SetupDialogTemplate(id, &form));
            form.show();
            Save(&form, QStringLiteral("template%1").arg(id));
        }
    }
};

QTEST_MAIN(CScreenshotTest)
#include "ScreenshotTest.moc"
