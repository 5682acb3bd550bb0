// Writes what a person will see to PNG files in the build tree: the wizard on
// its welcome page and on a few pages with a device, the About box, the help
// window and every dialog template.
#include "config/DeviceData.h"
#include "pages/IpSettingsPage.h"
#include "pages/PortSelectionPage.h"
#include "pages/ScenarioPage.h"
#include "wizard/AboutBox.h"
#include "wizard/DialogTemplate.h"
#include "wizard/HelpWindow.h"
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

class CScreenshotTest : public QObject {
    Q_OBJECT

private:
    QDir m_dir;

    // Run at QT_SCALE_FACTOR=2 too: the pictures then come out at twice
    // the pixels, sharp, in files named "@2x".
    void Save(QWidget* widget, const QString& name) {
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        const qreal ratio = widget->devicePixelRatioF();
        QCOMPARE(image.width(), qRound(widget->width() * ratio));
        const QString suffix = ratio > 1.0 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
        QVERIFY2(image.save(m_dir.filePath(name + suffix)), qPrintable(name));
    }

private slots:
    void initTestCase() {
        m_dir = QDir(QStringLiteral(ZV_SCREENSHOT_DIR));
        QVERIFY(m_dir.mkpath(QStringLiteral(".")));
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

    // Pages with their pictures, lists and the scenario description, as the
    // wizard shows them for a four-port device.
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
        std::vector<std::unique_ptr<CWizardPage>> pages;
        pages.push_back(std::make_unique<CIpSettingsPage>(device));
        pages.push_back(std::make_unique<CPortSelectionPage>());
        pages.push_back(std::make_unique<CScenarioPage>(SCENARIO_LIST_MAIN, SCENARIO_LIST_MAIN_COUNT));
        for (auto& page : pages) {
            CWizardPage* pushed = page.get();
            sheet.PushPageForDevice(pushed, device);
            QCOMPARE(sheet.GetActivePage(), page.get());
            QApplication::processEvents();
            Save(&sheet, QStringLiteral("wizard-page%1").arg(page->GetDialogId()));
        }
        // Off the stack before the pages go, so the sheet does not delete them.
        while (sheet.CurrentIndex() > 0) {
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
