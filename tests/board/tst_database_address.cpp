// The shared database's address: what a board connects to, and what it refuses to read as one
// (above all a password on the command line, which every user of the machine can see).

#include <QTemporaryDir>
#include <QtTest>

#include "board/database_address.h"
#include "platform/error.h"
#include "support/file_rights.h"

using namespace sokuho;
using namespace sokuho::board;

class TstDatabaseAddress : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void aPasswordFileReadableByOthersIsRefused();
};

void TstDatabaseAddress::parses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // empty: refused

    QTest::newRow("all parts") << "postgresql://board@db.example:6543/results"
                               << "postgresql://board@db.example:6543/results";
    QTest::newRow("short scheme, default port") << "postgres://board@127.0.0.1/results"
                                                << "postgresql://board@127.0.0.1:5432/results";
    QTest::newRow("no name: the user's") << "postgresql://board@127.0.0.1:5432"
                                         << "postgresql://board@127.0.0.1:5432/board";
    QTest::newRow("IPv6 host") << "postgresql://board@[::1]:5432/r"
                               << "postgresql://board@[::1]:5432/r";
    QTest::newRow("password in the address") << "postgresql://board:secret@127.0.0.1/r"
                                             << "";
    QTest::newRow("no host") << "postgresql:///r"
                             << "";
    QTest::newRow("another scheme") << "mysql://board@127.0.0.1/r"
                                    << "";
    QTest::newRow("options after the name") << "postgresql://board@127.0.0.1/r?sslmode=disable"
                                            << "";
    QTest::newRow("a path, not a name") << "postgresql://board@127.0.0.1/r/x"
                                        << "";
    QTest::newRow("bad port") << "postgresql://board@127.0.0.1:99999/r"
                              << "";
}

void TstDatabaseAddress::parses() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const auto parsed = parseDatabaseAddress(text);
    if (shown.isEmpty()) {
        QVERIFY(std::holds_alternative<DatabaseAddressError>(parsed));
        QVERIFY(!std::get<DatabaseAddressError>(parsed).text.contains(QLatin1String("secret")));
    } else {
        QVERIFY(std::holds_alternative<DatabaseAddress>(parsed));
        QCOMPARE(std::get<DatabaseAddress>(parsed).shown(), shown);
    }
}

void TstDatabaseAddress::aPasswordFileReadableByOthersIsRefused() {
    QTemporaryDir dir;
    QFile file(dir.filePath("password"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pw with spaces\r\nsecond line\n");
    file.close();
    QCOMPARE(test::setFileReaders(file.fileName(), test::OtherReaders::None),
             test::RightsSet::Done);
    QCOMPARE(readPasswordFile(file.fileName()), QStringLiteral("pw with spaces"));
    QCOMPARE(test::setFileReaders(file.fileName(), test::OtherReaders::Everyone),
             test::RightsSet::Done);
    QVERIFY_THROWS_EXCEPTION(Error, readPasswordFile(file.fileName()));
}

QTEST_GUILESS_MAIN(TstDatabaseAddress)
#include "tst_database_address.moc"
