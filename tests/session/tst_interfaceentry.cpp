#include "InterfaceEntry.h"

#include <QTest>

using namespace kv;

Q_DECLARE_METATYPE(QList<kv::HostInterface>)

class TestInterfaceEntry : public QObject
{
    Q_OBJECT

private slots:
    void usableInterfaces_data();
    void usableInterfaces();
    void interfaceText();
};

namespace {

HostInterface host(const QString &name, const QStringList &addresses, bool loopback = false)
{
    HostInterface iface;
    iface.name = name;
    iface.loopback = loopback;
    for (const QString &address : addresses)
        iface.addresses.append(QHostAddress(address));
    return iface;
}

} // namespace

void TestInterfaceEntry::usableInterfaces_data()
{
    QTest::addColumn<QList<HostInterface>>("interfaces");
    QTest::addColumn<QStringList>("expected"); // "name|address" per entry, in order

    QTest::newRow("loopback never listed")
        << QList<HostInterface>{host("lo", {"127.0.0.1"}, true), host("eth0", {"192.168.1.5"})}
        << QStringList{"eth0|192.168.1.5"};
    QTest::newRow("loopback flag wins over a routable address")
        << QList<HostInterface>{host("odd", {"10.0.0.1"}, true)} << QStringList{};
    QTest::newRow("link-local only")
        << QList<HostInterface>{host("eth1", {"169.254.10.20"})} << QStringList{};
    QTest::newRow("link-local skipped before a usable address")
        << QList<HostInterface>{host("eth1", {"169.254.10.20", "10.1.2.3"})}
        << QStringList{"eth1|10.1.2.3"};
    QTest::newRow("IPv6 only") << QList<HostInterface>{host("wlan0", {"fe80::1", "2001:db8::5"})}
                               << QStringList{};
    QTest::newRow("IPv6 before IPv4")
        << QList<HostInterface>{host("wlan0", {"2001:db8::5", "172.16.0.9"})}
        << QStringList{"wlan0|172.16.0.9"};
    QTest::newRow("two addresses on one adapter: first only")
        << QList<HostInterface>{host("eth0", {"192.168.1.5", "192.168.1.6"})}
        << QStringList{"eth0|192.168.1.5"};
    QTest::newRow("no addresses") << QList<HostInterface>{host("tun0", {})} << QStringList{};
    QTest::newRow("order kept") << QList<HostInterface>{host("b", {"10.0.0.2"}),
                                                        host("a", {"10.0.0.1"})}
                                << QStringList{"b|10.0.0.2", "a|10.0.0.1"};
    QTest::newRow("nothing") << QList<HostInterface>{} << QStringList{};
}

void TestInterfaceEntry::usableInterfaces()
{
    QFETCH(QList<HostInterface>, interfaces);
    QFETCH(QStringList, expected);

    QStringList actual;
    for (const InterfaceEntry &entry : kv::usableInterfaces(interfaces))
        actual.append(entry.name + QLatin1Char('|') + entry.address);
    QCOMPARE(actual, expected);
}

void TestInterfaceEntry::interfaceText()
{
    QCOMPARE(kv::interfaceText({"Ethernet 2", "192.168.1.5"}),
             QStringLiteral("Ethernet 2 [192.168.1.5]"));
}

QTEST_GUILESS_MAIN(TestInterfaceEntry)
#include "tst_interfaceentry.moc"
