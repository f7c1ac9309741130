// The uploader's query as the board reads it: CP932 bytes, percent-encoded where the transport
// had to, "+" as a space, a later pair winning over an earlier one.

#include <QtTest>

#include "board/query_decoder.h"
#include "platform/cp932_text.h"
#include "transport/url_encoding.h"

using namespace sokuho;
using namespace sokuho::board;

class TstQueryDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void refusesBrokenEscapes_data();
    void refusesBrokenEscapes();
    void laterPairWins();
    void readsWhatTheUploadersTransportEncodes_data();
    void readsWhatTheUploadersTransportEncodes();
};

void TstQueryDecoder::decodes_data() {
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArrayList>("pairs");  // key, value, key, value, ...
    QTest::newRow("plain") << QByteArray("tcode=AL2026121501&zek=001&status=NEXTSTN&run=1")
                           << QByteArrayList{"tcode",  "AL2026121501", "zek", "001",
                                             "status", "NEXTSTN",      "run", "1"};
    QTest::newRow("escaped blank of a compact time")
        << QByteArray("st1=%201:21.77&st2=") << QByteArrayList{"st1", " 1:21.77", "st2", ""};
    QTest::newRow("plus is a blank") << QByteArray("a=1+2") << QByteArrayList{"a", "1 2"};
    QTest::newRow("escaped plus stays") << QByteArray("a=1%2B2") << QByteArrayList{"a", "1+2"};
    QTest::newRow("cp932 bytes, either case of hex")
        << QByteArray("m=%83%8C%81%5b") << QByteArrayList{"m", "\x83\x8c\x81\x5b"};
    QTest::newRow("escaped ampersand and equals stay in the value")
        << QByteArray("a=x%26y%3Dz") << QByteArrayList{"a", "x&y=z"};
    QTest::newRow("empty pieces skipped") << QByteArray("&&a=1&&") << QByteArrayList{"a", "1"};
    QTest::newRow("key without equals")
        << QByteArray("flag&b=") << QByteArrayList{"flag", "", "b", ""};
    QTest::newRow("value holding equals") << QByteArray("a=b=c") << QByteArrayList{"a", "b=c"};
    QTest::newRow("empty query") << QByteArray("") << QByteArrayList{};
    QTest::newRow("nul byte") << QByteArray("a=%00") << QByteArrayList{"a", QByteArray(1, '\0')};
}

void TstQueryDecoder::decodes() {
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArrayList, pairs);
    const auto query = decodeQuery(encoded.toStdString());
    QVERIFY(query);
    QByteArrayList got;
    for (const auto& p : *query) {
        got << QByteArray::fromStdString(p.key) << QByteArray::fromStdString(p.value);
    }
    QCOMPARE(got, pairs);
}

void TstQueryDecoder::refusesBrokenEscapes_data() {
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("percent at the end") << QByteArray("a=1%");
    QTest::newRow("one hex digit at the end") << QByteArray("a=%4");
    QTest::newRow("not hex") << QByteArray("a=%zz");
    QTest::newRow("in a key") << QByteArray("%g1=2");
}

void TstQueryDecoder::refusesBrokenEscapes() {
    QFETCH(QByteArray, encoded);
    QVERIFY(!decodeQuery(encoded.toStdString()));
}

void TstQueryDecoder::laterPairWins() {
    const auto query = decodeQuery("send=9:05:07&tdummy=&send=9:05:08");
    QVERIFY(query);
    QCOMPARE(queryValue(*query, "send").value_or("?"), std::string("9:05:08"));
    QCOMPARE(queryValue(*query, "tdummy").value_or("?"), std::string());
    QVERIFY(!queryValue(*query, "zek"));
}

void TstQueryDecoder::readsWhatTheUploadersTransportEncodes_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("japanese") << QStringLiteral("前走１番スタート");
    QTest::newRow("tilde U+FF5E") << QStringLiteral("〜～");
    QTest::newRow("blanks and marks") << QStringLiteral(" a\"<>\\^`{|}#b ");
    QTest::newRow("a percent that starts no escape") << QStringLiteral("100%");
    QTest::newRow("an escape written by the operator") << QStringLiteral("%41");
}

// The uploader inserts values unescaped and its transport escapes only what a request target
// cannot carry; whatever it puts on the wire must come back as the same bytes.
void TstQueryDecoder::readsWhatTheUploadersTransportEncodes() {
    QFETCH(QString, value);
    const std::string bytes = text::fromUnicode(value);
    const std::string target = encodeRequestTarget("/zefa/pravelon.php?v=" + bytes);
    const auto query = decodeQuery(target.substr(target.find('?') + 1));
    QVERIFY(query);
    // The transport keeps an existing escape as it is, so the old server saw it undone too.
    // (Built whole: GCC 12 at -O2 reads an assignment of "A" as an overlapping memcpy.)
    const std::string expected = value == QStringLiteral("%41") ? std::string(1, 'A') : bytes;
    const auto got = queryValue(*query, "v");
    QVERIFY(got);
    QCOMPARE(QByteArray::fromStdString(*got), QByteArray::fromStdString(expected));
}

QTEST_GUILESS_MAIN(TstQueryDecoder)
#include "tst_query_decoder.moc"
