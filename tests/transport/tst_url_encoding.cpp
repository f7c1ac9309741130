// The request target escapes and the URL split both clients rely on.

#include <QtTest>
#include <string>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "transport/url_encoding.h"

using sokuho::encodeRequestTarget;
using sokuho::HttpUrl;
using sokuho::splitHttpUrl;
using sokuho::text::cp932;

// Lets std::string be a test data column, so a row can hold exact bytes, NUL and CP932 included,
// which a QString would first have to decode.
Q_DECLARE_METATYPE(std::string)

class TstUrlEncoding : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with the one of the same name ending in _data and runs it once per
    // row that slot adds.
    void encodesWhatATargetCannotCarry_data();
    void encodesWhatATargetCannotCarry();
    void encodesEveryByteOnce();
    void splitsHttpUrls_data();
    void splitsHttpUrls();
    void refusesWhatIsNoHttpUrl_data();
    void refusesWhatIsNoHttpUrl();
};

void TstUrlEncoding::encodesWhatATargetCannotCarry_data() {
    QTest::addColumn<std::string>("in");
    QTest::addColumn<std::string>("out");

    // The blanks after st1= and ttime= become %20, while the colons of the times stay as they are,
    // so 1:21.77 is still readable in the target.
    QTest::newRow("finish line: the compact time's leading blank")
        << std::string(
               "/zefa/pravelon.php?tcode=AL2026121501&zek=001&st1= 1:21.77&st2=&ttime= "
               "1:21.77&fl=F&timeod=00:01:21.77&run=1&status=FINISH1&send=9:05:07")
        << std::string(
               "/zefa/pravelon.php?tcode=AL2026121501&zek=001&st1=%201:21.77&st2=&ttime=%20"
               "1:21.77&fl=F&timeod=00:01:21.77&run=1&status=FINISH1&send=9:05:07");
    QTest::newRow("two leading blanks") << std::string("?t=  5.10") << std::string("?t=%20%205.10");
    // These marks are legal in a target and some separate fields there: escaping & or = would
    // merge the query's fields into one value.
    QTest::newRow("nothing to escape stays byte for byte")
        << std::string("/zefa/KivratTextMSG.php?send=9:05:07&a=b;c,d!e*f'g(h)i~j@k$l+m")
        << std::string("/zefa/KivratTextMSG.php?send=9:05:07&a=b;c,d!e*f'g(h)i~j@k$l+m");
    // 取消 in CP932 is 0x8E 0xE6 0x8F 0xC1: the trail bytes below 0x80 would pass unescaped.
    QTest::newRow("Japanese CP932 bytes") << cp932("?msg=取消") << std::string("?msg=%8E%E6%8F%C1");
    // ソ is 0x83 0x5C in CP932, and the second byte equals an ASCII backslash. The encoder works
    // byte by byte, so it goes out as %5C with no knowledge of the character it belongs to.
    QTest::newRow("CP932 trail byte that is a backslash")
        << cp932("?n=ソ") << std::string("?n=%83%5C");
    // A percent followed by two hex digits counts as an escape already made: %2f keeps its small
    // letter and %7E is not turned back into a tilde.
    QTest::newRow("existing escapes kept as written")
        << std::string("?a=%20b%2fc%7E") << std::string("?a=%20b%2fc%7E");
    QTest::newRow("lone percent") << std::string("?p=50%") << std::string("?p=50%25");
    QTest::newRow("percent with one hex digit") << std::string("?p=%4") << std::string("?p=%254");
    // Both percents are escaped: z is no hex digit, and in %4g only the first of the two
    // characters is one.
    QTest::newRow("percent with non-hex")
        << std::string("?p=%zz%4g") << std::string("?p=%25zz%254g");
    QTest::newRow("hash is data, not a fragment")
        << std::string("/a?bib=#12") << std::string("/a?bib=%2312");
    QTest::newRow("delimiters a target cannot carry")
        << std::string("?\"<>\\^`{|}") << std::string("?%22%3C%3E%5C%5E%60%7B%7C%7D");
    QTest::newRow("CR LF cannot split the request line")
        << std::string("?a=1\r\nX-Injected: yes") << std::string("?a=1%0D%0AX-Injected:%20yes");
    // The explicit length 6 is needed because a string built from the literal alone would end at
    // the NUL, leaving just "?a=".
    QTest::newRow("NUL, tab, DEL") << std::string("?a=\0\t\x7F", 6) << std::string("?a=%00%09%7F");
    QTest::newRow("empty") << std::string() << std::string();
}

// The second pass guards against double escaping: "50%" becomes "50%25", whose percent now begins
// a complete escape and stays. Escaping every percent would give "50%2525".
void TstUrlEncoding::encodesWhatATargetCannotCarry() {
    QFETCH(std::string, in);
    QFETCH(std::string, out);
    QCOMPARE(encodeRequestTarget(in), out);
    // What came out needs nothing more: a second pass changes nothing.
    QCOMPARE(encodeRequestTarget(out), out);
}

void TstUrlEncoding::encodesEveryByteOnce() {
    // Every byte value alone: either kept, or a three-character upper-case escape of itself.
    for (int b = 0; b < 256; ++b) {
        // Parentheses matter here: with braces this would be a string of two characters, 0x01 and
        // the byte.
        const std::string in(1, static_cast<char>(b));
        const std::string out = encodeRequestTarget(in);
        if (out == in) {
            // Only visible ASCII, 0x21 to 0x7E, may come back unchanged. The converse is not
            // asked: a byte in that range may be escaped too, as # is.
            QVERIFY2(b > 0x20 && b < 0x7F, qPrintable(QString::number(b, 16)));
            continue;
        }
        QCOMPARE(out.size(), std::size_t(3));
        QCOMPARE(out[0], '%');
        bool ok = false;
        // Reading the two digits back as hex must give the byte itself: a lone percent comes out
        // as %25, and 0x25 is 37.
        QCOMPARE(QByteArray::fromStdString(out.substr(1)).toInt(&ok, 16), b);
        // The percent and the decimal digits have no case, so this differs only when a hex letter
        // came out small.
        QCOMPARE(QString::fromStdString(out), QString::fromStdString(out).toUpper());
    }
}

void TstUrlEncoding::splitsHttpUrls_data() {
    QTest::addColumn<std::string>("url");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("hostHeader");

    QTest::newRow("default base URL")
        << std::string("http://127.0.0.1/zefa/KivratTextMSG.php?send=9:05:07") << "http"
        << "127.0.0.1" << 80 << "/zefa/KivratTextMSG.php?send=9:05:07"
        << "127.0.0.1";
    // The split leaves the blank in the query raw; escaping is encodeRequestTarget's work.
    QTest::newRow("log line with port and blanks in the query")
        << std::string("http://127.0.0.1:8080/zefa/pravelon.php?st1= 1:21.77") << "http"
        << "127.0.0.1" << 8080 << "/zefa/pravelon.php?st1= 1:21.77"
        << "127.0.0.1:8080";
    QTest::newRow("explicit port 80 left out of Host")
        << std::string("http://results.example:80/z/") << "http"
        << "results.example" << 80 << "/z/"
        << "results.example";
    // The scheme is lowered, but the host keeps its capitals.
    QTest::newRow("scheme in capitals") << std::string("HTTP://Host/") << "http"
                                        << "Host" << 80 << "/"
                                        << "Host";
    QTest::newRow("no path") << std::string("http://host") << "http"
                             << "host" << 80 << "/"
                             << "host";
    // A target must start with a slash, so one is put before the query when the URL has no path.
    QTest::newRow("query right after the host") << std::string("http://host:81?a=1") << "http"
                                                << "host" << 81 << "/?a=1"
                                                << "host:81";
    QTest::newRow("empty port means the default") << std::string("http://host:/a") << "http"
                                                  << "host" << 80 << "/a"
                                                  << "host";
    // The brackets stay part of the host, and the colons inside them do not start a port.
    QTest::newRow("IPv6 loopback") << std::string("http://[::1]:8080/z/?a=b") << "http"
                                   << "[::1]" << 8080 << "/z/?a=b"
                                   << "[::1]:8080";
    // The default port follows the scheme, and 443 is left out of Host for https just as 80 is for
    // http.
    QTest::newRow("https") << std::string("https://host/z/") << "https"
                           << "host" << 443 << "/z/"
                           << "host";
    // The colon in u:p belongs to the user info; the port is read after the @.
    QTest::newRow("user info is not part of the host")
        << std::string("http://u:p@host:8080/") << "http"
        << "host" << 8080 << "/"
        << "host:8080";
    QTest::newRow("hash after the host belongs to the target")
        << std::string("http://host#x") << "http"
        << "host" << 80 << "/#x"
        << "host";
}

// QTEST compares with the current row's column of that name and needs the same type on both sides,
// hence the conversions to QString.
void TstUrlEncoding::splitsHttpUrls() {
    QFETCH(std::string, url);
    const HttpUrl parts = splitHttpUrl(url);
    QTEST(QString::fromStdString(parts.scheme), "scheme");
    QTEST(QString::fromStdString(parts.host), "host");
    QTEST(parts.port, "port");
    QTEST(QString::fromStdString(parts.target), "target");
    QTEST(QString::fromStdString(parts.hostHeader()), "hostHeader");
}

// The reason is the start of the expected message: "not a URL" for a wrong form, "refused" for
// blanks and control characters between the slashes and the path.
void TstUrlEncoding::refusesWhatIsNoHttpUrl_data() {
    QTest::addColumn<std::string>("url");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << std::string() << "not a URL";
    QTest::newRow("a bare word") << std::string("zefa") << "not a URL";
    QTest::newRow("ftp") << std::string("ftp://host/a") << "not a URL";
    QTest::newRow("file") << std::string("file:///C:/ZEFA/a.txt") << "not a URL";
    QTest::newRow("no slashes") << std::string("http:host/a") << "not a URL";
    QTest::newRow("empty host") << std::string("http:///zefa/") << "not a URL";
    QTest::newRow("only a port") << std::string("http://:8080/zefa/") << "not a URL";
    QTest::newRow("port not a number") << std::string("http://host:80a/") << "not a URL";
    QTest::newRow("port out of range") << std::string("http://host:65536/") << "not a URL";
    QTest::newRow("port 0") << std::string("http://host:0/") << "not a URL";
    QTest::newRow("unclosed IPv6") << std::string("http://[::1/") << "not a URL";
    QTest::newRow("non-ASCII host") << cp932("http://結果/") << "not a URL";
    QTest::newRow("leading blank before the scheme") << std::string(" http://host/") << "not a URL";
    QTest::newRow("CR LF in the host")
        << std::string("http://127.0.0.1\r\nX-Injected: 1/zefa/") << "refused";
    // "80\n" is no number either, yet the answer is "refused": the control character decides
    // before the port's form does.
    QTest::newRow("LF in the port") << std::string("http://host:80\n/") << "refused";
    QTest::newRow("space in the host") << std::string("http://ho st/") << "refused";
    QTest::newRow("trailing blank in the host") << std::string("http://host /a") << "refused";
    QTest::newRow("tab in the user info") << std::string("http://a\tb@host/") << "refused";
    QTest::newRow("NUL in the host") << std::string("http://ho\0st/", 13) << "refused";
    QTest::newRow("DEL in the host") << std::string("http://ho\x7Fst/") << "refused";
}

void TstUrlEncoding::refusesWhatIsNoHttpUrl() {
    QFETCH(std::string, url);
    QFETCH(QString, reason);
    try {
        splitHttpUrl(url);
        // QFAIL leaves the test at once, so a URL that is accepted never reaches the checks in the
        // handler.
        QFAIL("accepted");
    } catch (const sokuho::Error& e) {
        QVERIFY2(e.text().startsWith(reason), qPrintable(e.text()));
        // The text shown never carries a raw line break of its own.
        QVERIFY(!e.text().contains(QLatin1Char('\n')));
        QVERIFY(!e.text().contains(QLatin1Char('\r')));
    }
}

// No application object is made: the functions tested take and return plain values and need no
// event loop.
QTEST_APPLESS_MAIN(TstUrlEncoding)
#include "tst_url_encoding.moc"
