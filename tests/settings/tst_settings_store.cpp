// The window's twelve settings: defaults without a file, the stored values as the operator
// left them, and a close that rewrites our keys while every other line of the file survives.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "settings/settings_store.h"
#include "support/temp_wine_prefix.h"

using sokuho::Settings;
using sokuho::test::TempWinePrefix;

namespace {

// Expected texts need the CP932 bytes that the settings and the file carry, not the UTF-8 of these
// literals.
QByteArray sj(const char* utf8) {
    return QByteArray::fromStdString(sokuho::text::cp932(utf8));
}

// The marker text keeps a file that could not be opened apart from an empty one.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Values that differ from the defaults where it matters, with a negative position and messages in
// CP932. Five of the eight messages are empty, to show that empty ones are written as keys too.
// The fields it leaves alone, such as sendLastLineAfter, must not appear in a written file.
Settings sample() {
    Settings s;
    s.formLeft = -1280;
    s.formTop = 32;
    s.targetUrl = "http://127.0.0.1:8080/zefa/";
    s.sector = 1;
    s.mess = {sokuho::text::cp932("競技開始を遅らせます"),
              "Start delayed",
              "",
              "",
              "",
              "",
              sokuho::text::cp932("表彰式"),
              ""};
    return s;
}

// The exact bytes that writing sample() into a new file gives: four keys in Form and URL and eight
// messages. The order of sections and keys matters, since the tests compare the whole file. Some
// tests also use it as the file to start from, and pass another URL or append a section.
QByteArray twelveKeysFile(const QByteArray& url) {
    return "[Form]\r\nFormLeft=-1280\r\nFormTop=32\r\nSector=1\r\n\r\n"
           "[URL]\r\nTargetURL=" +
           url +
           "\r\n\r\n"
           "[Message]\r\nMess1=" +
           sj("競技開始を遅らせます") +
           "\r\nMess2=Start delayed\r\nMess3=\r\nMess4=\r\nMess5=\r\nMess6=\r\nMess7=" +
           sj("表彰式") + "\r\nMess8=\r\n";
}

}  // namespace

// The tests go through readSettings and writeSettings with the real settings path, which the
// prefix maps to a local one. A close is played by calling writeSettings.
class TstSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void init() { prefix_ = std::make_unique<TempWinePrefix>(); }
    void cleanup() { prefix_.reset(); }

    void place();
    void defaultsWithoutFile();
    void storedValues();
    void freshFile();
    void closeKeepsForeignLines();
    void roundTripTrimsBlanksAndQuotes();
    void missingFolderFailsEveryClose();
    void readOnlyFileFails();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void sendLastLineAfter_data();
    void sendLastLineAfter();
    void trustedCertificate_data();
    void trustedCertificate();

private:
    // Usable only between init and cleanup, as it goes through prefix_.
    QString local() const { return prefix_->local(sokuho::iniFilePath()); }
    std::unique_ptr<TempWinePrefix> prefix_;
};

// Other programs and the operator expect the file at this place, so the text is spelled out here
// instead of being compared with the constants.
void TstSettingsStore::place() {
    QCOMPARE(sokuho::iniFilePath(), std::string("C:\\ZEFA Apli\\Alpine\\Pravelon.ini"));
}

// The prefix is empty here. Reading must give usable settings without making the folder, which the
// last check looks for.
void TstSettingsStore::defaultsWithoutFile() {
    const Settings s = sokuho::readSettings(sokuho::iniFilePath());
    QCOMPARE(s.formLeft, 0);
    QCOMPARE(s.formTop, 0);
    QCOMPARE(s.targetUrl, std::string("http://127.0.0.1/zefa/"));
    QCOMPARE(s.sector, 0);
    for (const std::string& m : s.mess) QCOMPARE(m, std::string());
    QVERIFY(!QFileInfo::exists(QFileInfo(local()).path()));
}

// Mixes forms a hand-edited file may have: names in other case, a hex number (0x20 is 32), a
// Sector that is no number and so falls back to 0, and padded or quoted messages. Mess3 is missing
// and gives an empty text.
void TstSettingsStore::storedValues() {
    prefix_->writeFile(sokuho::iniFilePath(),
                       "[FORM]\r\nFormLeft=-1280\r\nformtop=0x20\r\nSector=abc\r\n"
                       "[URL]\r\nTargetURL=\r\n"
                       "[Message]\r\nMess1=  padded  \r\nMess2=\"  quoted \"\r\nMess8=" +
                           sj("最終") + "\r\n");
    const Settings s = sokuho::readSettings(sokuho::iniFilePath());
    QCOMPARE(s.formLeft, -1280);
    QCOMPARE(s.formTop, 32);
    QCOMPARE(s.sector, 0);
    QCOMPARE(s.targetUrl, std::string());  // present but empty: not the default
    QCOMPARE(s.mess[0], std::string("padded"));
    QCOMPARE(s.mess[1], std::string("  quoted "));
    QCOMPARE(s.mess[2], std::string());
    // Mess1 to Mess8 stand at the indexes 0 to 7.
    QCOMPARE(s.mess[7], sokuho::text::cp932("最終"));
}

void TstSettingsStore::freshFile() {
    // The write does not make the folder, so the test has to.
    prefix_->makeFolder(sokuho::kIniDir);
    sokuho::writeSettings(sokuho::iniFilePath(), sample());
    QCOMPARE(contents(local()), twelveKeysFile("http://127.0.0.1:8080/zefa/"));
}

void TstSettingsStore::closeKeepsForeignLines() {
    // The traps of this file are a header and keys in other case, Mess2 before mess1, a doubled
    // Mess2, no URL section, and a last line that ends in a blank without a line ending.
    const QByteArray before =
        "; edited by hand\r\n"
        "[Timing]\r\n"
        "Port=COM3\r\n"
        "\r\n"
        "[form]\r\n"
        "  formleft = 100\r\n"
        "Height=300\r\n"
        "; window\r\n"
        "\r\n"
        "[Message]\r\n"
        "Mess2=old two\r\n"
        "Other=" +
        sj("そのまま") +
        "\r\n"
        "mess1=old one\r\n"
        "Mess2=shadowed\r\n"
        "[Extra]\r\n"
        "x = 1 ";
    prefix_->writeFile(sokuho::iniFilePath(), before);
    sokuho::writeSettings(sokuho::iniFilePath(), sample());
    // Known keys change where they stand, so Mess1 stays below Mess2 and the shadowed duplicate is
    // untouched. Missing keys follow the last key line of their section: FormTop and Sector come
    // after Height, Mess3 to Mess8 after the duplicate. The missing URL section goes to the end,
    // once "x = 1 " has got its line ending and a blank line.
    const QByteArray after =
        "; edited by hand\r\n"
        "[Timing]\r\n"
        "Port=COM3\r\n"
        "\r\n"
        "[form]\r\n"
        "FormLeft=-1280\r\n"
        "Height=300\r\n"
        "FormTop=32\r\n"
        "Sector=1\r\n"
        "; window\r\n"
        "\r\n"
        "[Message]\r\n"
        "Mess2=Start delayed\r\n"
        "Other=" +
        sj("そのまま") +
        "\r\n"
        "Mess1=" +
        sj("競技開始を遅らせます") +
        "\r\n"
        "Mess2=shadowed\r\n"
        "Mess3=\r\nMess4=\r\nMess5=\r\nMess6=\r\nMess7=" +
        sj("表彰式") +
        "\r\nMess8=\r\n"
        "[Extra]\r\n"
        "x = 1 \r\n"
        "\r\n"
        "[URL]\r\n"
        "TargetURL=http://127.0.0.1:8080/zefa/\r\n";
    QCOMPARE(contents(local()), after);
}

// Writing adds no quotes and reading trims, so these messages do not come back as they were. The
// loss is expected and fixed here.
void TstSettingsStore::roundTripTrimsBlanksAndQuotes() {
    prefix_->makeFolder(sokuho::kIniDir);
    Settings s = sample();
    s.mess[2] = "  blanks  ";
    s.mess[3] = "'single'";
    // The read limit cuts this to 2047 characters.
    s.mess[4] = std::string(3000, 'z');
    sokuho::writeSettings(sokuho::iniFilePath(), s);
    const Settings back = sokuho::readSettings(sokuho::iniFilePath());
    QCOMPARE(back.formLeft, s.formLeft);
    QCOMPARE(back.formTop, s.formTop);
    QCOMPARE(back.targetUrl, s.targetUrl);
    QCOMPARE(back.sector, s.sector);
    QCOMPARE(back.mess[0], s.mess[0]);
    QCOMPARE(back.mess[2], std::string("blanks"));
    QCOMPARE(back.mess[3], std::string("single"));
    QCOMPARE(back.mess[4], std::string(2047, 'z'));
    QCOMPARE(back.mess[6], s.mess[6]);
}

void TstSettingsStore::missingFolderFailsEveryClose() {
    const QString expected =
        QString::fromUtf8("C:\\ZEFA Apli\\Alpine\\Pravelon.ini に書き込めません");
    // The second attempt must fail like the first, with the same message. A first close that made
    // the folder, or remembered its failure and kept quiet, would break this.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            sokuho::writeSettings(sokuho::iniFilePath(), sample());
            QFAIL("the close did not fail");
        } catch (const sokuho::Error& e) {
            QCOMPARE(e.text(), expected);
        }
    }
    QVERIFY(!QFileInfo::exists(QFileInfo(local()).path()));
}

// Covers a refused close: the old file stays byte for byte and can still be read afterwards.
void TstSettingsStore::readOnlyFileFails() {
    const QByteArray before("[Form]\r\nFormLeft=5\r\n");
    prefix_->writeFile(sokuho::iniFilePath(), before);
    // As root a chmod'ed file is still writable; the store must go by the permission bits.
    QVERIFY(QFile::setPermissions(local(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVERIFY_THROWS_EXCEPTION(sokuho::Error, sokuho::writeSettings(sokuho::iniFilePath(), sample()));
    QCOMPARE(contents(local()), before);
    QCOMPARE(sokuho::readSettings(sokuho::iniFilePath()).formLeft, 5);
}

void TstSettingsStore::readOnlyFolder_data() {
    // Whether the file itself may be written decides the outcome; the folder is read-only in both
    // rows.
    QTest::addColumn<bool>("fileWritable");
    QTest::newRow("writable file: written in place") << true;
    QTest::newRow("read-only file: still refused") << false;
}

// The timing application's folder may take no new file while its settings file is writable:
// no temporary file can stand beside it, so the close writes the file where it is.
void TstSettingsStore::readOnlyFolder() {
    QFETCH(bool, fileWritable);
    const QByteArray before("; the operator's note\r\n[Form]\r\nFormLeft=5\r\n");
    prefix_->writeFile(sokuho::iniFilePath(), before);
    // Taken after writeFile, and the file's permissions are changed before the folder's, while the
    // folder is still open to changes.
    const QString folder = QFileInfo(local()).path();
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    if (!fileWritable) QVERIFY(QFile::setPermissions(local(), readOnly));
    // The execute bit stays on because without it the file inside the folder could not be reached
    // at all, and the row would test something else.
    QVERIFY(QFile::setPermissions(folder, readOnly | QFileDevice::ExeOwner));
    // Gives the folder its write permission back when the function is left, also when a failed
    // QCOMPARE returns early. This happens before cleanup, which has to remove the files from that
    // folder.
    struct Restore {
        QString folder;
        ~Restore() {
            QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);
        }
    } restore{folder};

    if (fileWritable) {
        sokuho::writeSettings(sokuho::iniFilePath(), sample());
        // The note stays on top, FormLeft changes in place and the other keys are added behind it,
        // so the rest equals a fresh file.
        QCOMPARE(contents(local()),
                 "; the operator's note\r\n" + twelveKeysFile("http://127.0.0.1:8080/zefa/"));
    } else {
        QVERIFY_THROWS_EXCEPTION(sokuho::Error,
                                 sokuho::writeSettings(sokuho::iniFilePath(), sample()));
        QCOMPARE(contents(local()), before);
    }
    // Neither the write in place nor the refusal may leave a temporary file behind.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Pravelon.ini"});
}

// Settings that come from the file but are no window keys: reading takes them in, and a close must
// not add, change or remove them.
void TstSettingsStore::sendLastLineAfter_data() {
    QTest::addColumn<QByteArray>("section");  // appended to the twelve keys' file
    QTest::addColumn<int>("read");
    QTest::newRow("no section: 0, and none written") << QByteArray() << 0;
    QTest::newRow("3 seconds, kept") << QByteArray("\r\n[Follow]\r\nSendLastLineAfter=3\r\n") << 3;
    QTest::newRow("0 written by hand, kept")
        << QByteArray("\r\n[Follow]\r\nSendLastLineAfter=0\r\n") << 0;
    // A negative number is read as 0, but the line keeps its -5. Writing the value read would
    // overwrite what the operator entered.
    QTest::newRow("negative: 0, the line kept as it is")
        << QByteArray("\r\n[Follow]\r\nSendLastLineAfter=-5\r\n") << 0;
}

// The settings just read are written back unchanged, so the file must come out identical. That
// comparison also tells a missing section from a 0 written by hand, which both read as 0.
void TstSettingsStore::sendLastLineAfter() {
    QFETCH(QByteArray, section);
    QFETCH(int, read);
    const QByteArray before = twelveKeysFile("http://127.0.0.1:8080/zefa/") + section;
    prefix_->writeFile(sokuho::iniFilePath(), before);
    const Settings s = sokuho::readSettings(sokuho::iniFilePath());
    QCOMPARE(s.sendLastLineAfter, read);
    sokuho::writeSettings(sokuho::iniFilePath(), s);
    QCOMPARE(contents(local()), before);
}

void TstSettingsStore::trustedCertificate_data() {
    QTest::addColumn<QByteArray>("section");  // appended to the twelve keys' file
    QTest::addColumn<std::string>("read");
    QTest::newRow("no section: none") << QByteArray() << std::string();
    // The names are in other case and the "=" has blanks around it. A close that wrote this key
    // would turn the line into its own spelling, so the comparison of the whole file would notice.
    QTest::newRow("a Windows path")
        << QByteArray("\r\n[link]\r\ntrustedcertificate = C:\\ZEFA Apli\\Alpine\\board.pem\r\n")
        << std::string("C:\\ZEFA Apli\\Alpine\\board.pem");
    // The quotes come off in the value read but stay in the file. The path remains CP932.
    QTest::newRow("a quoted path in a Japanese folder")
        << "\r\n[Link]\r\nTrustedCertificate=\"C:\\" + sj("会場") + "\\board.pem\"\r\n"
        << "C:\\" + sokuho::text::cp932("会場") + "\\board.pem";
}

// Only read: a close writes the window's keys and leaves the section as the operator wrote it.
void TstSettingsStore::trustedCertificate() {
    QFETCH(QByteArray, section);
    QFETCH(std::string, read);
    // The https address is one of the twelve keys and is written back with them, while the
    // appended section is merely carried along.
    const QByteArray before = twelveKeysFile("https://127.0.0.1:8443/zefa/") + section;
    prefix_->writeFile(sokuho::iniFilePath(), before);
    const Settings s = sokuho::readSettings(sokuho::iniFilePath());
    QCOMPARE(s.trustedCertificate, read);
    sokuho::writeSettings(sokuho::iniFilePath(), s);
    QCOMPARE(contents(local()), before);
}

// No window is needed to test the settings, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settings_store.moc"
