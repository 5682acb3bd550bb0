// Drives the wizard's pages as a user would: picks a device on the
// discovery page, ticks ports, chooses scenarios, types into fields; for the
// tests that pass through several pages.
#pragma once

#include "tests/pages/PageTestSupport.h"

#include "pages/DeviceListCtrl.h"
#include "pages/DiscoveryPage.h"
#include "pages/IpSettingsPage.h"
#include "pages/PortListCtrl.h"
#include "pages/PortSelectionPage.h"
#include "pages/ScenarioPage.h"
#include "pages/WelcomePage.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/ReportEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>

#include <initializer_list>
#include <memory>
#include <string>

namespace zvtest {

class CWizardDriver {
protected:
    static constexpr int IDC_DEVICE_LIST = 112;
    static constexpr int IDC_PORT_LIST = 1099;
    static constexpr int IDC_SCENARIO_LIST = 1125;
    static constexpr int IDC_REPORT = 1000;
    static constexpr int IDC_STATIC_SETTINGS = 1045;
    static constexpr int IDC_IP_ADDRESS = 1033;
    static constexpr int IDC_SUBNET_MASK = 1034;
    static constexpr int IDC_GATEWAY = 1035;

    std::unique_ptr<CPageHarness> m_h;

    template <class Page>
    Page* Current() const {
        return qobject_cast<Page*>(m_h->Active());
    }
    void Next() { m_h->Next(); }

    // From the welcome page to the device's network settings.
    void PickDevice(const char* mac) {
        QVERIFY(qobject_cast<CWelcomePage*>(m_h->Active()) || m_h->m_sheet.CurrentIndex() == 0);
        Next();
        QVERIFY(Current<CDiscoveryPage>());
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QTRY_VERIFY_WITH_TIMEOUT(Row(list, mac) >= 0, 8000);
        const QRect rect = list->visualItemRect(list->topLevelItem(Row(list, mac)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        Next();
        QVERIFY(Current<CIpSettingsPage>());
    }
    static int Row(CDeviceListCtrl* list, const char* mac) {
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(1) == QLatin1String(mac)) {
                return i;
            }
        }
        return -1;
    }
    // Picks an item of a drop-down list with the mouse: the scenario list
    // unless another list is named.
    void Choose(const QString& item, int id = IDC_SCENARIO_LIST) {
        QVERIFY(id != IDC_SCENARIO_LIST || Current<CScenarioPage>());
        auto* combo = m_h->ControlAs<QComboBox>(id);
        QVERIFY2(combo, qPrintable(QString::number(id)));
        const int index = combo->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(index, 0)).center());
        QTRY_COMPARE(combo->currentIndex(), index);
    }
    void TickPorts(std::initializer_list<int> rows) {
        QVERIFY(Current<CPortSelectionPage>());
        auto* list = m_h->ControlAs<CPortListCtrl>(IDC_PORT_LIST);
        for (int row : rows) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->CellRect(row, CPortListCtrl::COLUMN_CHECK).center());
        }
    }
    // Clicks into the edit and types, as a user does.
    void Type(int id, const QString& text) {
        QWidget* edit = m_h->Control(id);
        QVERIFY2(edit && edit->isVisible(), qPrintable(QString::number(id)));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    QString Report() const {
        auto* report = m_h->ControlAs<CReportEdit>(IDC_REPORT);
        return report ? report->toPlainText() : QString();
    }
    // The report as the edit shows it: one line break per "\r\n".
    static QString Shown(const std::string& report) {
        return QString::fromStdString(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    CDeviceData& TheDevice() const { return *m_h->m_app.m_devices.front(); }

    void TypeAddress(int id, const QString& address) {
        auto* field = m_h->ControlAs<CIpAddressEdit>(id);
        QVERIFY2(field && field->isEnabled(), qPrintable(QString::number(id)));
        QTest::mouseClick(field->PartEdit(0), Qt::LeftButton);
        for (QChar ch : address) {
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    // Every part of the address typed anew, over what the field held.
    void TypeNewAddress(int id, const QString& address) {
        auto* field = m_h->ControlAs<CIpAddressEdit>(id);
        QVERIFY2(field && field->isEnabled(), qPrintable(QString::number(id)));
        const QStringList parts = address.split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(field->PartEdit(i), Qt::LeftButton);
            QTest::keyClick(field->PartEdit(i), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field->PartEdit(i), parts[i]);
        }
    }
    // On the network settings page: "Use the following IP settings" and the three.
    void StaticAddress(const QString& address,
                       const QString& mask = QStringLiteral("255.255.255.0"),
                       const QString& gateway = QStringLiteral("10.1.0.1")) {
        QVERIFY(Current<CIpSettingsPage>());
        Tick(IDC_STATIC_SETTINGS);
        TypeNewAddress(IDC_IP_ADDRESS, address);
        TypeNewAddress(IDC_SUBNET_MASK, mask);
        TypeNewAddress(IDC_GATEWAY, gateway);
    }
    // A check box or a radio button, clicked on its box.
    void Tick(int id) {
        auto* box = m_h->ControlAs<QAbstractButton>(id);
        QVERIFY2(box && box->isEnabled(), qPrintable(QString::number(id)));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

};

}  // namespace zvtest
