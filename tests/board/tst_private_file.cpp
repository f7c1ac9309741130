// A secret's file is read only when nobody but its owner may read it, on either system's own
// rights (mode bits on Linux, the file's list of rights on Windows).

#include <QTemporaryDir>
#include <QtTest>

#include "board/private_file.h"
#include "platform/error.h"
#include "support/file_rights.h"

using namespace sokuho;
using namespace sokuho::board;
using sokuho::test::OtherReaders;

// The data rows pair a set of readers with whether the read may succeed. The test gives a fresh
// file those rights through setFileReaders and then expects either the bytes or an Error; a file
// that does not exist must end in an Error as well.
class TstPrivateFile : public QObject {
    Q_OBJECT
private slots:
    void readOnlyWhenPrivate_data();
    void readOnlyWhenPrivate();
    void aMissingFileIsNamed();
};

void TstPrivateFile::readOnlyWhenPrivate_data() {
    QTest::addColumn<OtherReaders>("readers");
    QTest::addColumn<bool>("read");
    QTest::newRow("the owner alone") << OtherReaders::None << true;
    QTest::newRow("everyone reads") << OtherReaders::Everyone << false;
    QTest::newRow("the users read") << OtherReaders::Users << false;
    QTest::newRow("authenticated users read") << OtherReaders::AuthenticatedUsers << false;
}

void TstPrivateFile::readOnlyWhenPrivate() {
    QFETCH(OtherReaders, readers);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key.pem"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("secret bytes");
    // Closing writes out what is buffered, so the bytes are in the file before its rights change
    // and it is read by path.
    file.close();
    const test::RightsSet set = test::setFileReaders(path, readers);
    // Refused rights fail the test, while a file system that does not keep them skips the row: the
    // file would not be in the state the row is about.
    QVERIFY(set != test::RightsSet::Refused);
    if (set == test::RightsSet::NotKept) QSKIP("this file system keeps no such right");
    if (read) {
        // The last argument caps the bytes read: 6 of the 12 written come back, "secret" without "
        // bytes".
        QCOMPARE(readPrivateFile(path, QStringLiteral("key file"), 6), QByteArray("secret"));
        return;
    }
    try {
        // 100 is well above the file's 12 bytes, so the limit cannot be what makes this throw.
        readPrivateFile(path, QStringLiteral("key file"), 100);
        QFAIL("a file that others may read was read");
    } catch (const Error& e) {
        // The message names the file and how to mend it.
        QVERIFY2(e.text().contains(QStringLiteral("key file")) &&
                     e.text().contains(QStringLiteral("may be read by others")),
                 qPrintable(e.text()));
    }
}

void TstPrivateFile::aMissingFileIsNamed() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none"));
    // The directory is new and empty, so the path cannot exist; the macro fails the test if
    // nothing is thrown or the exception is of another type.
    QVERIFY_THROWS_EXCEPTION(Error, readPrivateFile(path, QStringLiteral("key file"), 100));
}

QTEST_GUILESS_MAIN(TstPrivateFile)
#include "tst_private_file.moc"
