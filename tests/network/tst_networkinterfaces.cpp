/*
 * Tests NetworkInterfaceTable and NetworkInterfaceModel against a scripted interface list instead
 * of the system's. The fixture gives the table a listing callback that copies a list the test
 * edits. Each test can then change addresses, add or remove interfaces or make the listing fail,
 * and see which questions reread the list and which answer from cached entries. Endpoint and MAC
 * helpers are checked for their text and number forms. The model tests check the "None" row, the
 * row order and which row a preferred MAC selects.
 */
#include "networkinterfacemodel.h"
#include "networkinterfaces.h"

#include <QtTest>

namespace {

// Makes a connected interface whose adapter name equals its friendly name. A /24 netmask is set
// only when an address is given, and the MAC is 02:00:00:00:00 followed by macTail, so tests
// choose MACs by their last byte.
NetworkInterfaceInfo iface(int index, const char* name, quint32 address, const char* description = "",
                           quint8 macTail = 0)
{
    NetworkInterfaceInfo info;
    info.index = index;
    info.friendlyName = QString::fromLatin1(name);
    info.adapterName = info.friendlyName;
    info.description = QString::fromLatin1(description);
    info.address = address;
    info.netmask = address ? 0xFFFFFF00 : 0;
    info.mac = MacAddress{{0x02, 0, 0, 0, 0, macTail}};
    info.connected = true;
    return info;
}

// A table over a list the test changes; `fail` makes the listing fail.
struct TableFixture
{
    // The list the callback returns; tests edit it between questions.
    QList<NetworkInterfaceInfo> list;
    bool fail = false;
    // The callback captures this, so the fixture must stay where it was made; list and fail are
    // declared first and so exist before the table is built.
    NetworkInterfaceTable table{[this](QList<NetworkInterfaceInfo>* out) {
        if (fail)
            return false;
        *out = list;
        return true;
    }};
};

} // namespace

class TestNetworkInterfaces : public QObject
{
    Q_OBJECT
private slots:
    void endpointText_data();
    void endpointText();
    void macAsSettingsNumber();
    void label_data();
    void label();
    void entriesRefreshOnQuestions();
    void unknownIndexes();
    void modelWithoutInterfaces();
    void modelPrefersMacAndKeepsRowIndexes();
};

void TestNetworkInterfaces::endpointText_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("multicast");

    QTest::newRow("unicast") << quint32(0xC6120001) << 6454 << "198.18.0.1:6454" << false;
    // A negative port prints as 0.
    QTest::newRow("port -1 is 0") << quint32(0xC6120001) << -1 << "198.18.0.1:0" << false;
    QTest::newRow("lowest multicast") << quint32(0xE0000000) << 5568 << "224.0.0.0:5568" << true;
    QTest::newRow("sACN group") << quint32(0xEFFF0001) << 5568 << "239.255.0.1:5568" << true;
    QTest::newRow("below multicast") << quint32(0xDFFFFFFF) << 0 << "223.255.255.255:0" << false;
    QTest::newRow("above multicast") << quint32(0xF0000000) << 0 << "240.0.0.0:0" << false;
}

void TestNetworkInterfaces::endpointText()
{
    QFETCH(quint32, address);
    QFETCH(int, port);
    QFETCH(QString, text);
    QFETCH(bool, multicast);

    const Ipv4Endpoint e(address, port);
    QCOMPARE(e.toString(true), text);
    // Without the flag, toString leaves out the port, giving the text before the colon.
    QCOMPARE(e.toString(), text.section(QLatin1Char(':'), 0, 0));
    QCOMPARE(e.isMulticast(), multicast);
}

void TestNetworkInterfaces::macAsSettingsNumber()
{
    const MacAddress mac{{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};
    // The first byte becomes the most significant of the 48 bits.
    QCOMPARE(mac.toUInt64(), Q_UINT64_C(0xA1B2C3D4E5F6));
    QCOMPARE(MacAddress::fromUInt64(Q_UINT64_C(0xA1B2C3D4E5F6)), mac);
    QCOMPARE(mac.toString(), QStringLiteral("a1:b2:c3:d4:e5:f6"));
}

void TestNetworkInterfaces::label_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("label");

    // Labels read "[address] friendly name, description".
    QTest::newRow("driver") << quint32(0xC0A80A05) << "e1000e"
                            << "[192.168.10.5] eth0, e1000e";
    QTest::newRow("wireless") << quint32(0xC0A80A05) << "Wireless"
                              << "[192.168.10.5] eth0, Wireless";
    // With an empty description the comma is left out too.
    QTest::newRow("no description, no comma") << quint32(0xC0A80A05) << ""
                                              << "[192.168.10.5] eth0";
    // An interface without an address still gets a label, shown with 0.0.0.0.
    QTest::newRow("no IPv4 address") << quint32(0) << "veth"
                                     << "[0.0.0.0] eth0, veth";
}

void TestNetworkInterfaces::label()
{
    QFETCH(quint32, address);
    QFETCH(QString, description);
    QFETCH(QString, label);

    TableFixture f;
    // The description goes through Latin-1 bytes because iface takes a C string.
    f.list = {iface(3, "eth0", address, description.toLatin1().constData())};
    QVERIFY(f.table.enumerate());
    QCOMPARE(f.table.label(3), std::optional<QString>(label));
}

void TestNetworkInterfaces::entriesRefreshOnQuestions()
{
    TableFixture f;
    f.list = {iface(2, "eth0", 0xC0A80A05), iface(4, "eth1", 0xC0A80B05)};
    QVERIFY(f.table.enumerate());

    // A new address is read on the next question; an interface that appears later
    // is not added by enumerate, only by reload.
    f.list[0].address = 0xC0A80A06;
    f.list.append(iface(9, "eth2", 0xC0A80C05));
    QVERIFY(f.table.enumerate());
    QCOMPARE(f.table.address(2), quint32(0xC0A80A06));
    QCOMPARE(f.table.indexes(), (QList<int>{2, 4}));

    // Losing the address clears netmask and gateway too.
    f.list[0].address = 0;
    f.list[0].netmask = 0xFFFFFF00;
    f.list[0].gateway = 0xC0A80A01;
    // No enumerate or reload comes between the change and these questions, so the query itself
    // rereads the entry.
    QCOMPARE(f.table.netmask(2), quint32(0));
    QCOMPARE(f.table.gateway(2), quint32(0));

    // A failed listing keeps what was known; a vanished interface is not connected.
    f.fail = true;
    QVERIFY(f.table.isConnected(4));
    // reload reports the failed listing by returning false.
    QVERIFY(!f.table.reload());
    f.fail = false;
    f.list.removeAt(1);
    // Index 4 is missing from a successful listing, so it reads as disconnected, yet its address
    // still answers from the cache.
    QVERIFY(!f.table.isConnected(4));
    QCOMPARE(f.table.address(4), quint32(0xC0A80B05));

    QVERIFY(f.table.reload());
    // Only reload rebuilds the set of indexes: 4 is dropped and 9 is added, in listing order.
    QCOMPARE(f.table.indexes(), (QList<int>{2, 9}));
}

void TestNetworkInterfaces::unknownIndexes()
{
    TableFixture f;
    f.list = {iface(2, "eth0", 0xC0A80A05, "", 0x22)};
    QVERIFY(f.table.enumerate());
    // Questions about an index not in the table answer with zero, false, a null MAC or no label,
    // rather than failing.
    QCOMPARE(f.table.address(5), quint32(0));
    QCOMPARE(f.table.netmask(5), quint32(0));
    QVERIFY(!f.table.isConnected(5));
    QVERIFY(f.table.mac(5).isNull());
    QVERIFY(!f.table.label(5));
    // indexForMac returns -1 when no interface has the MAC.
    QCOMPARE(f.table.indexForMac(MacAddress{{0x02, 0, 0, 0, 0, 0x33}}), -1);
    QCOMPARE(f.table.indexForMac(MacAddress{{0x02, 0, 0, 0, 0, 0x22}}), 2);
}

void TestNetworkInterfaces::modelWithoutInterfaces()
{
    TableFixture f;
    NetworkInterfaceModel model(&f.table);
    // With no interfaces the refresh finds no preferred row and returns an invalid index.
    QVERIFY(!model.refresh(MacAddress{{1, 2, 3, 4, 5, 6}}).isValid());
    // An empty table still yields one row, labelled None, with interface index -1, a null MAC and
    // no tooltip.
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex none = model.index(0);
    QCOMPARE(model.data(none).toString(), QStringLiteral("None"));
    QCOMPARE(model.data(none, NetworkInterfaceModel::InterfaceIndexRole).toInt(), -1);
    QVERIFY(model.data(none, NetworkInterfaceModel::MacRole).value<MacAddress>().isNull());
    QVERIFY(!model.data(none, Qt::ToolTipRole).isValid());
    // A row past the last one gives no data.
    QVERIFY(!model.data(model.index(1)).isValid());
}

void TestNetworkInterfaces::modelPrefersMacAndKeepsRowIndexes()
{
    TableFixture f;
    // A bridge (12) and its port (14) share a MAC, as bridges, VLANs and bonds do.
    f.list = {iface(3, "eth0", 0xC0A80A05, "", 0x03), iface(8, "wlan0", 0, "Wireless", 0x08),
              iface(12, "br0", 0xC0A80B01, "bridge", 0x0C), iface(14, "eth1", 0xC0A80C01, "", 0x0C)};
    NetworkInterfaceModel model(&f.table);

    // No reload comes before this first refresh, yet the model shows all four rows in list order,
    // so wlan0 is row 1.
    QModelIndex preferred = model.refresh(MacAddress{{0x02, 0, 0, 0, 0, 0x08}});
    QCOMPARE(preferred.row(), 1);
    QCOMPARE(model.rowCount(), 4);
    // An interface without an address is labelled in the table's label format.
    QCOMPARE(model.data(model.index(1)).toString(), QStringLiteral("[0.0.0.0] wlan0, Wireless"));

    // Third row preferred: the refresh answers row 2.
    f.list.removeAt(3);
    // With eth1 removed, MAC ...0C belongs only to br0 in row 2.
    QVERIFY(f.table.reload());
    preferred = model.refresh(MacAddress{{0x02, 0, 0, 0, 0, 0x0C}});
    QCOMPARE(preferred.row(), 2);
    QCOMPARE(model.data(preferred, NetworkInterfaceModel::InterfaceIndexRole).toInt(), 12);

    // With a shared MAC the last matching row is preferred, and each row keeps its
    // own index: looking the MAC up again would give the bridge.
    f.list.append(iface(14, "eth1", 0xC0A80C01, "", 0x0C));
    QVERIFY(f.table.reload());
    preferred = model.refresh(MacAddress{{0x02, 0, 0, 0, 0, 0x0C}});
    // The re-added eth1 comes after br0, so it is row 3.
    QCOMPARE(preferred.row(), 3);
    QCOMPARE(model.interfaceIndexAt(3), 14);
    QCOMPARE(model.data(preferred, NetworkInterfaceModel::InterfaceIndexRole).toInt(), 14);
    QCOMPARE(model.data(preferred, NetworkInterfaceModel::MacRole).value<MacAddress>(),
             (MacAddress{{0x02, 0, 0, 0, 0, 0x0C}}));
    // The table's own lookup gives the first interface with the MAC, while the model preferred the
    // last row.
    QCOMPARE(f.table.indexForMac(MacAddress{{0x02, 0, 0, 0, 0, 0x0C}}), 12);
}

QTEST_GUILESS_MAIN(TestNetworkInterfaces)
#include "tst_networkinterfaces.moc"
