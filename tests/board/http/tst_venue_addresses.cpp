// Which of the PC's addresses the console offers the venue's phones, by the address the board
// listens on.

#include <QNetworkInterface>
#include <QtTest>

#include "board/http/venue_addresses.h"

using namespace sokuho::board;

class TstVenueAddresses : public QObject {
    Q_OBJECT
private slots:
    void byListeningAddress_data();
    void byListeningAddress();
    void everyAddressGivesThePcsOwnIPv4Addresses();
};

void TstVenueAddresses::byListeningAddress_data() {
    QTest::addColumn<QString>("listening");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("loopback") << "127.0.0.1" << QStringList{};
    QTest::newRow("IPv6 loopback") << "::1" << QStringList{};
    QTest::newRow("IPv6 only") << "::" << QStringList{};
    QTest::newRow("one address of the PC") << "192.0.2.7" << QStringList{"192.0.2.7"};
}

void TstVenueAddresses::byListeningAddress() {
    QFETCH(QString, listening);
    QFETCH(QStringList, addresses);
    QCOMPARE(venueAddresses(QHostAddress(listening)), addresses);
}

void TstVenueAddresses::everyAddressGivesThePcsOwnIPv4Addresses() {
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const auto any : {QHostAddress::AnyIPv4, QHostAddress::Any}) {
        for (const QString& text : venueAddresses(QHostAddress(any))) {
            const QHostAddress address(text);
            QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
            QVERIFY2(!address.isLoopback(), qPrintable(text));
            QVERIFY2(own.contains(address), qPrintable(text));
        }
    }
}

QTEST_GUILESS_MAIN(TstVenueAddresses)
#include "tst_venue_addresses.moc"
