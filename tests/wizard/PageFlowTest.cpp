/*
 * Checks which page and which device ChoosePortStage picks for the port step, and what the call
 * writes into the devices. Each case builds its devices in memory, marks ports as selected or
 * configured, makes the call, and then reads both the returned stage and the device data. The call
 * is more than a lookup: it can select a port, and in the serial bridge scenario it sets up
 * tunnels on both devices, so no case reuses a device.
 */
#include "wizard/PageFlow.h"

#include "config/DeviceData.h"

#include <QTest>

#include <memory>

namespace {

std::unique_ptr<CDeviceData> Device(int ports, const std::string& product, CIpAddress address,
                                    bool dhcp = false) {
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = product;
    // Every device is found at this address, which differs from the configured one, so a test can
    // tell which of the two was used.
    found.m_ipAddress = CIpAddress(10, 1, 0, 99);
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = product;
    // The DHCP flag and the address are set after the discovery data is loaded, so the test's
    // values stand whatever the load fills in.
    device->m_network.m_bDhcp = dhcp ? 1 : 0;
    device->m_network.m_ipAddress = address;
    return device;
}

}  // namespace

class CPageFlowTest : public QObject {
    Q_OBJECT

private slots:
    void portStageChoice_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("withDual");
        QTest::addColumn<uint>("type");
        QTest::addColumn<bool>("selectsPort1");
        QTest::newRow("dual family, step (a)") << "Zuvo Linkra TRX GSM" << 1 << true << 28u << false;
        // Only the flag differs from the row above, and it changes both results: another page
        // type, and port 1 selected in advance.
        QTest::newRow("dual family without (a)") << "Zuvo Linkra TRX GSM" << 1 << false << 9u << true;
        // An unknown product with one port gets the same page as a known one, but its port is left
        // unselected.
        QTest::newRow("unknown model") << "Vendor X Serial Box" << 1 << false << 9u << false;
        QTest::newRow("one port") << "Zuvo Solo KX" << 1 << false << 9u << true;
        // The flag is on here too, yet the page is not the 28 of the first row, so the flag alone
        // doesn't decide it.
        QTest::newRow("several ports") << "Termora KX 8" << 8 << true << 8u << false;
    }
    void portStageChoice() {
        QFETCH(QString, product);
        QFETCH(int, ports);
        QFETCH(bool, withDual);
        QFETCH(uint, type);
        QFETCH(bool, selectsPort1);
        auto device = Device(ports, product.toStdString(), CIpAddress(10, 1, 0, 60));
        const PortStage stage = ChoosePortStage(*device, SCENARIO_NONE, withDual, {device.get()});
        QCOMPARE(stage.nType, type);
        QCOMPARE(stage.pDevice, device.get());
        // Ports are indexed from 0, so port 1 is index 0.
        QCOMPARE(device->GetPort(0).IsSelected(), selectsPort1);
    }

    void serialBridgePairsBothDevicesAndGoesOnWithTheFirst() {
        auto first = Device(4, "Termora KX 4", CIpAddress(10, 1, 0, 60));
        auto peer = Device(1, "Zuvo Solo KX", CIpAddress(10, 1, 0, 77), /*dhcp=*/true);
        first->GetPort(0).m_nState = PORT_SELECTED;
        first->GetPort(2).m_nState = PORT_SELECTED;
        // Every line setting differs from a new port's (9600, 8, 1, none, software).
        first->GetPort(2).m_nBaudRate = 38400;
        first->GetPort(2).m_nDataBits = 7;
        first->GetPort(2).m_nStopBits = 2;
        first->GetPort(2).m_nParity = CPortData::PARITY_EVEN;
        first->GetPort(2).m_nFlowControl = CPortData::FLOW_HARDWARE;

        // The peer is passed as the current device, yet the stage below names the first one,
        // because that is where ports are left to set up.
        const PortStage stage = ChoosePortStage(*peer, SCENARIO_SERIAL_BRIDGE, false,
                                                {first.get(), peer.get()});
        QCOMPARE(stage.nType, unsigned(PAGE_PORT_SELECTION));  // ports 2 and 4 are left
        QCOMPARE(stage.pDevice, first.get());

        // The first device tunnels to the peer's port 1 at the address it has now (DHCP).
        for (int i : {0, 2}) {
            const CTcpClientData& tcp = first->GetPort(i).m_tcpClient;
            QCOMPARE(QString::fromStdString(tcp.m_destination.m_strAddress), QStringLiteral("10.1.0.99"));
            // Both selected ports get the same target, since the peer has a single port: 2101 goes
            // with port 1, as 2103 below goes with port 3.
            QCOMPARE(tcp.m_destination.m_nPort, 2101u);
            QVERIFY(first->GetPort(i).IsConfigured());
        }
        QVERIFY(!first->GetPort(1).IsConfigured());
        // The peer's port 1 tunnels back to the last selected port, with its line settings.
        const CPortData& back = peer->GetPort(0);
        QCOMPARE(QString::fromStdString(back.m_tcpClient.m_destination.m_strAddress),
                 QStringLiteral("10.1.0.60"));
        // Ports 1 and 3 were selected, but the peer's one port can lead back to only one of them,
        // and the last wins: index 2 is port 3, so 2103.
        QCOMPARE(back.m_tcpClient.m_destination.m_nPort, 2103u);
        QCOMPARE(QString::fromStdString(back.m_tcpClient.m_destination.m_strDescription),
                 QStringLiteral("tunnel to 10.1.0.60"));
        QCOMPARE(back.m_nBaudRate, 38400);
        QCOMPARE(back.m_nDataBits, 7);
        QCOMPARE(back.m_nStopBits, 2);
        QCOMPARE(back.m_nParity, 2);       // even
        QCOMPARE(back.m_nFlowControl, 2);  // hardware
        QCOMPARE(back.m_nScenario, int(SCENARIO_SERIAL_BRIDGE));
        QVERIFY(back.IsConfigured());
    }

    void serialBridgeEndsAtTheSummaryWhenNothingIsLeft() {
        auto single = Device(1, "Zuvo Solo KX", CIpAddress(10, 1, 0, 60));
        auto peer = Device(1, "Zuvo Solo KX", CIpAddress(10, 1, 0, 77));
        single->GetPort(0).m_nState = PORT_SELECTED;
        // The bridge uses up the only port of the first device, so no port selection page is due.
        QCOMPARE(ChoosePortStage(*peer, SCENARIO_SERIAL_BRIDGE, false, {single.get(), peer.get()}).nType,
                 unsigned(PAGE_SUMMARY));

        auto two = Device(2, "Termora KX 2", CIpAddress(10, 1, 0, 60));
        auto peer2 = Device(1, "Zuvo Solo KX", CIpAddress(10, 1, 0, 78));
        two->GetPort(0).m_nState = PORT_SELECTED;
        // The bridge takes port 1, and port 2 is already configured, so a device with several
        // ports can also have nothing left.
        two->GetPort(1).m_nState = PORT_CONFIGURED;
        const PortStage stage = ChoosePortStage(*peer2, SCENARIO_SERIAL_BRIDGE, false,
                                                {two.get(), peer2.get()});
        QCOMPARE(stage.nType, unsigned(PAGE_SUMMARY));
        QCOMPARE(stage.pDevice, two.get());
    }
};

QTEST_MAIN(CPageFlowTest)
#include "PageFlowTest.moc"
