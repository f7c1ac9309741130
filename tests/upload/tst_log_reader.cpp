// The log reader's answer to each look, which the follower builds its tick on: whether the file
// could be read, was read whole, and holds other bytes than before; a read that finds the same
// bytes keeps the buffer the lines and the raw log view share. How often an unchanged file is
// compared is the follower's wake test.

#include <QtTest>

#include "support/fakes.h"
#include "support/temp_wine_prefix.h"
#include "upload/log_reader.h"

using namespace sokuho;

class TestLogReader : public QObject {
    Q_OBJECT
private slots:
    void looks();
};

void TestLogReader::looks() {
    test::TempWinePrefix prefix;
    test::FakeClock clock;
    LogReader reader(clock);
    const std::string_view windowsPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race1.txt";
    const QString path = prefix.local(windowsPath);

    enum class Act { Write, Remove, Notice, None };
    struct Step {
        const char* what;
        Act act;
        QByteArray bytes;  // written for Write; the text expected after the look otherwise too
        QString path;
        bool readable, read, changed;
        bool sameBuffer;  // the text is the very buffer it was before the look
    };
    const QByteArray one = "a\r\n";
    const QByteArray two = "a\r\nb\r\n";
    const std::vector<Step> steps{
        {"first look reads", Act::Write, one, path, true, true, true, false},
        {"nothing new: not read", Act::None, one, path, true, false, false, true},
        {"a notice reads: the same bytes, the same buffer", Act::Notice, one, path, true, true,
         false, true},
        {"grown: read, changed", Act::Write, two, path, true, true, true, false},
        {"gone: unreadable, the text stays", Act::Remove, two, path, false, false, false, true},
        {"back as it was: read, unchanged", Act::Write, two, path, true, true, false, true},
        {"no file followed: no text", Act::None, QByteArray(), QString(), true, false, true, false},
        {"still none: nothing changes", Act::None, QByteArray(), QString(), true, false, false,
         true},
        {"followed again: read", Act::None, two, path, true, true, true, false},
    };
    for (const Step& step : steps) {
        switch (step.act) {
            case Act::Write:
                prefix.writeFile(windowsPath, step.bytes);
                break;
            case Act::Remove:
                QVERIFY(QFile::remove(path));
                break;
            case Act::Notice:
                reader.noticeChange();
                break;
            case Act::None:
                break;
        }
        const char* before = reader.text().constData();
        const LogLook look = reader.look(step.path);
        QVERIFY2(look.readable == step.readable, step.what);
        QVERIFY2(look.read == step.read, step.what);
        QVERIFY2(look.changed == step.changed, step.what);
        QVERIFY2(reader.text() == step.bytes, step.what);
        QVERIFY2((reader.text().constData() == before) == step.sameBuffer, step.what);
    }
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_log_reader.moc"
