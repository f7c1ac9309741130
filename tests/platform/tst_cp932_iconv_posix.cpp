// The CP932 table against the C library's iconv "CP932", which it was made from: every byte, every
// pair of bytes and every character of the Basic Multilingual Plane convert as iconv converts
// them, with the same U+FFFD and "?" where iconv stops. Linux only (MinGW has no iconv); a table
// that drifted from iconv fails here, and scripts/cp932-table.sh makes it again.

#include <iconv.h>

#include <QtTest>
#include <cerrno>
#include <random>

#include "platform/cp932_text.h"

using namespace sokuho;

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; false at an invalid or incomplete sequence, with `in` at it.
    bool run(char*& in, size_t& inLeft, std::string& out) {
        char buf[4096];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buf, static_cast<size_t>(o - buf));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

// CP932 to Unicode by iconv: a byte where no character starts becomes U+FFFD and the next byte
// is tried.
QString iconvToUnicode(Converter& conv, const QByteArray& cp932) {
    QByteArray bytes = cp932;
    char* in = bytes.data();
    size_t left = static_cast<size_t>(bytes.size());
    std::string utf8;
    while (!conv.run(in, left, utf8)) {
        utf8 += "\xEF\xBF\xBD";
        ++in;
        --left;
    }
    return QString::fromStdString(utf8);
}

// Unicode to CP932 by iconv: a character that CP932 lacks becomes "?".
QByteArray iconvFromUnicode(Converter& conv, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    char* in = utf8.data();
    size_t left = static_cast<size_t>(utf8.size());
    std::string out;
    while (!conv.run(in, left, out)) {
        out += '?';
        const auto lead = static_cast<unsigned char>(*in);
        size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = std::min(n, left);
        in += n;
        left -= n;
    }
    return QByteArray::fromStdString(out);
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

}  // namespace

class TestCp932Iconv : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(toUtf8.valid());
        QVERIFY(toCp932.valid());
    }

    void everyByteAndPairOfBytes() {
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, static_cast<char>(b));
            QCOMPARE(text::toUnicode(one.toStdString()), iconvToUnicode(toUtf8, one));
        }
        // Every lead byte with every second byte, and every pair that is no code at all.
        for (int code = 0; code < 0x10000; ++code) {
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            const QByteArray two(pair, 2);
            const QString got = text::toUnicode(two.toStdString());
            if (got != iconvToUnicode(toUtf8, two))
                QFAIL(qPrintable(QStringLiteral("bytes %1: %2 against iconv's %3")
                                     .arg(hex(two), got, iconvToUnicode(toUtf8, two))));
        }
    }

    void everyCharacterOfThePlane() {
        for (int u = 0; u < 0x10000; ++u) {
            // A half of a pair alone is no character: both give "?".
            const QString one(QChar(static_cast<char16_t>(u)));
            const QByteArray got = QByteArray::fromStdString(text::fromUnicode(one));
            if (got != iconvFromUnicode(toCp932, one))
                QFAIL(qPrintable(QStringLiteral("U+%1: %2 against iconv's %3")
                                     .arg(QString::number(u, 16), hex(got),
                                          hex(iconvFromUnicode(toCp932, one)))));
        }
    }

    // Texts of many codes in a row, drawn from bytes that start, end and break codes, so that a
    // broken code in the middle of a text is met from every side. The seed is fixed: a failure
    // comes back the same.
    void mixedTexts() {
        const QByteArray alphabet(
            "\x00\x20\x40\x5C\x7E\x7F\x80\x81\x82\x87\x9F\xA0\xA1\xDF\xE0"
            "\xED\xEE\xF0\xFA\xFC\xFD\xFF\x9C\x3F\x41\x5B",
            26);
        std::mt19937 random(932);
        for (int i = 0; i < 20000; ++i) {
            QByteArray bytes;
            const int length = 1 + static_cast<int>(random() % 12);
            for (int j = 0; j < length; ++j)
                bytes += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
            const QString got = text::toUnicode(bytes.toStdString());
            const QString expected = iconvToUnicode(toUtf8, bytes);
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("bytes %1: %2 against iconv's %3")
                                     .arg(hex(bytes), got, expected)));
            const QByteArray back = QByteArray::fromStdString(text::fromUnicode(got));
            QCOMPARE(back, iconvFromUnicode(toCp932, got));
        }
    }

    void charactersBeyondThePlane() {
        const QString texts[] = {QString::fromUtf8("a😀b"), QString::fromUtf8("😀😀"),
                                 QString::fromUtf8("漢𠀋字"), QStringLiteral("x") + QChar(0xD800),
                                 QString(QChar(0xDC00)) + QStringLiteral("y")};
        for (const QString& t : texts)
            QCOMPARE(QByteArray::fromStdString(text::fromUnicode(t)), iconvFromUnicode(toCp932, t));
    }

private:
    Converter toUtf8{"UTF-8", "CP932"};
    Converter toCp932{"CP932", "UTF-8"};
};

QTEST_GUILESS_MAIN(TestCp932Iconv)
#include "tst_cp932_iconv_posix.moc"
