// The settings file must read and write like the Windows profile functions: names without
// regard to case, trimmed and unquoted texts, and every line we do not set kept byte for byte.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "settings/profile_file.h"
#include "support/temp_wine_prefix.h"

using sokuho::Error;
using sokuho::ProfileFile;
using sokuho::test::TempWinePrefix;
namespace profile = sokuho::profile;

namespace {

// The prefix starts without this folder, so a test that writes through ProfileFile has to make it
// first.
constexpr const char* kPath = "C:\\ZEFA Apli\\Alpine\\Pravelon.ini";

// The literals here are UTF-8 while the settings file holds CP932, so Japanese text must pass
// through this before it is written or compared.
QByteArray sj(const char* utf8) {
    return QByteArray::fromStdString(sokuho::text::cp932(utf8));
}

// Opened without the Text flag, so CRLF and LF reach the comparison as they stand in the file. A
// file that cannot be opened gives a marker text, which keeps it apart from an empty one.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// No write bit for anybody. The tests that set this expect the write to be refused and the old
// bytes to stay.
const QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

}  // namespace

// The integer, string and lookup rows go through a file and a ProfileFile object, while the
// setValue and bad name rows work on text alone through the profile functions. Expected file texts
// are byte arrays, so codes and line endings are compared without conversion.
class TstProfileFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test, so no row
    // sees a file that an earlier row left.
    void init() { prefix_ = std::make_unique<TempWinePrefix>(); }
    void cleanup() { prefix_.reset(); }

    void readInteger_data();
    void readInteger();
    void readString_data();
    void readString();
    void lookup_data();
    void lookup();
    void readsWithoutFile();
    void setValue_data();
    void setValue();
    void badNamesRefused_data();
    void badNamesRefused();
    void writeCreatesThenReplaces();
    void failedWrite_data();
    void failedWrite();
    void bytesComeBackAsTheyWere();
    void earlierWritesStay();

private:
    // Empty outside a running test: init fills it and cleanup destroys it again.
    std::unique_ptr<TempWinePrefix> prefix_;
};

// The test passes 7 as the default, so from the "2^31" row on an expected 7 means that the text
// was refused as a number.
void TstProfileFile::readInteger_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("negative") << QByteArray("-1280") << -1280;
    QTest::newRow("plus sign") << QByteArray("+12") << 12;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("blanks around") << QByteArray("  42  ") << 42;
    // The quotes come off first and the blank they protected is then still allowed before the
    // digits.
    QTest::newRow("blank inside quotes") << QByteArray("\" 42\"") << 42;
    QTest::newRow("0x") << QByteArray("0x20") << 32;
    QTest::newRow("0X") << QByteArray("0X1f") << 31;
    QTest::newRow("$") << QByteArray("$FF") << 255;
    QTest::newRow("x") << QByteArray("x10") << 16;
    QTest::newRow("X") << QByteArray("Xa") << 10;
    // The sign stands before the hex prefix: "-$10" is minus 16.
    QTest::newRow("negative hex") << QByteArray("-$10") << -16;
    QTest::newRow("highest") << QByteArray("2147483647") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value has no
    // literal of its own.
    QTest::newRow("lowest") << QByteArray("-2147483648") << (-2147483647 - 1);
    // 0x80000000 is 2^31, too large as a positive value, but with the minus sign it is exactly the
    // lowest int. The range must therefore be judged with the sign applied.
    QTest::newRow("lowest hex") << QByteArray("-0x80000000") << (-2147483647 - 1);
    QTest::newRow("2^31") << QByteArray("2147483648") << 7;
    QTest::newRow("below lowest") << QByteArray("-2147483649") << 7;
    // Without a sign the same digits are one above the highest int. They must give the default and
    // not wrap round to a negative number.
    QTest::newRow("hex 2^31") << QByteArray("$80000000") << 7;
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << 7;
    QTest::newRow("letters") << QByteArray("abc") << 7;
    // For an integer a present but empty value gives the default; readString returns the empty
    // text in that case.
    QTest::newRow("empty") << QByteArray("") << 7;
    // The whole text must be a number: 12 is not taken from the front of "12px".
    QTest::newRow("trailing text") << QByteArray("12px") << 7;
    QTest::newRow("blank inside") << QByteArray("1 2") << 7;
    QTest::newRow("blank after sign") << QByteArray("- 5") << 7;
    QTest::newRow("sign only") << QByteArray("-") << 7;
    QTest::newRow("hex prefix only") << QByteArray("$") << 7;
    QTest::newRow("0x without digits") << QByteArray("0x") << 7;
    QTest::newRow("hex digit in decimal") << QByteArray("1f") << 7;
    QTest::newRow("decimal point") << QByteArray("1.5") << 7;
}

// A second key follows the tested one, so a value that ran past its line end would show.
void TstProfileFile::readInteger() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    prefix_->writeFile(kPath, "[Form]\r\nFormLeft=" + value + "\r\nFormTop=3\r\n");
    const ProfileFile ini(kPath);
    QCOMPARE(ini.readInteger("Form", "FormLeft", 7), expected);
}

// A value passes through several steps whose order shows in these rows: it ends at a line break,
// loses its outer blanks, loses one pair of equal quotes and is then cut to 2047 bytes.
void TstProfileFile::readString_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray a3000(3000, 'a');
    const QByteArray a2047(2047, 'a');
    QTest::newRow("plain") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("blanks around") << QByteArray(" \t a b \t ") << QByteArray("a b");
    // Blanks are trimmed outside the quotes only, so quoting is the way to keep blanks at the ends
    // of a value.
    QTest::newRow("double quotes") << QByteArray("\"  a \"") << QByteArray("  a ");
    QTest::newRow("single quotes") << QByteArray("'x'") << QByteArray("x");
    QTest::newRow("quotes inside blanks") << QByteArray("  \"x\"  ") << QByteArray("x");
    QTest::newRow("unequal quotes") << QByteArray("\"x'") << QByteArray("\"x'");
    QTest::newRow("quote at one end") << QByteArray("\"x") << QByteArray("\"x");
    // One character cannot be both the opening and the closing quote, so it stays.
    QTest::newRow("lone quote") << QByteArray("\"") << QByteArray("\"");
    // Quotes with nothing between them give an empty text, not the default "DEF".
    QTest::newRow("empty quotes") << QByteArray("''") << QByteArray("");
    // One pair comes off and the inner pair stays: a second round would return a bare x.
    QTest::newRow("one pair only") << QByteArray("\"\"x\"\"") << QByteArray("\"x\"");
    QTest::newRow("inner quotes") << QByteArray("a\"b\"") << QByteArray("a\"b\"");
    // The first "=" of the line ends the key; later ones belong to the value, as in a URL with a
    // query.
    QTest::newRow("equals sign") << QByteArray("http://h/p?a=b") << QByteArray("http://h/p?a=b");
    QTest::newRow("present empty") << QByteArray("") << QByteArray("");
    QTest::newRow("blanks only") << QByteArray("   ") << QByteArray("");
    // The wide blank in the middle is a double-byte character and stays. The second byte of both
    // "ソ" and "表" is 0x5C, the ASCII backslash, which must not be treated as one.
    QTest::newRow("Japanese") << sj(" 北海道　大会ソ表 ") << sj("北海道　大会ソ表");
    QTest::newRow("3000 bytes") << a3000 << a2047;
    // The quotes must come off before the cut. Cutting first would lose the closing quote and
    // leave the opening one with 2046 letters.
    QTest::newRow("3000 bytes quoted") << "'" + a3000 + "'" << a2047;
    QTest::newRow("2047 bytes") << a2047 << a2047;
    // A double-byte character that would lose its second half is dropped whole.
    QTest::newRow("character across the cut")
        << QByteArray(2046, 'a') + sj("表表") << QByteArray(2046, 'a');
    // A write cuts a value at its first line break; a read must give back no more than that.
    QTest::newRow("a lone CR ends the value") << QByteArray("http://127.0.0.1/zefa/\rX-Injected: 1")
                                              << QByteArray("http://127.0.0.1/zefa/");
    // The value ends at the CR before the quotes are looked at. The closing quote is gone by then,
    // so the opening one has no partner and stays.
    QTest::newRow("quotes across a lone CR") << QByteArray("'ab\rcd'") << QByteArray("'ab");
    // 2045 letters and the two bytes of the character make exactly 2047, so the character stays
    // whole and just the "b" is dropped.
    QTest::newRow("character ending at the cut")
        << QByteArray(2045, 'a') + sj("表") + "b" << QByteArray(2045, 'a') + sj("表");
    // Bytes, not characters: codes that come back as others through Unicode (0x879C reads as
    // U+222A, which goes to 0x81BE; 0xED40 as U+7E8A, which goes to 0xFA5C) and bytes that are
    // no CP932 at all stay as they were.
    QTest::newRow("codes that Unicode changes")
        << QByteArray("\x87\x9C\xED\x40") << QByteArray("\x87\x9C\xED\x40");
    // The last byte, 0x81, is a lead byte without its second half. It stays, because a half
    // character is dropped only where the length cut made it, and six bytes are far below the
    // limit.
    QTest::newRow("bytes that are no CP932")
        << QByteArray("a\x80\xA0\xFD\xFF\x81") << QByteArray("a\x80\xA0\xFD\xFF\x81");
}

// The default "DEF" differs from the expected texts, so a key that was not found cannot pass for
// an empty value.
void TstProfileFile::readString() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    prefix_->writeFile(kPath, "[Message]\r\nMess1=" + value + "\r\nMess2=next\r\n");
    const ProfileFile ini(kPath);
    QCOMPARE(QByteArray::fromStdString(ini.readString("Message", "Mess1", "DEF")), expected);
}

void TstProfileFile::lookup_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray missing("DEF");
    // Both the section and the key are compared without regard to ASCII case.
    QTest::newRow("names in other case")
        << QByteArray("[form]\r\nFORMLEFT=5\r\n") << QByteArray("Form") << QByteArray("FormLeft")
        << QByteArray("5");
    QTest::newRow("blanks around names and =")
        << QByteArray("  [ Form ]  \r\n\t FormLeft  =  5 \r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("5");
    // The header ends at its "]"; what follows on that line is ignored.
    QTest::newRow("text after the header")
        << QByteArray("[Form] ; window\r\nFormLeft=2\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("2");
    // Lines above the first header belong to no section and are never found by a section's name.
    QTest::newRow("key before the first section")
        << QByteArray("FormLeft=1\r\n[Form]\r\nOther=2\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << missing;
    QTest::newRow("key of another section")
        << QByteArray("[Other]\r\nFormLeft=1\r\n[Form]\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << missing;
    // The names differ in case alone and so count as the same key; the first one wins. setValue
    // has to change that same line.
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Form]\r\nFormLeft=1\r\nformleft=2\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("1");
    // A section may appear in several blocks. The search does not stop at the end of the first
    // block but goes on to the next header of that name.
    QTest::newRow("second block of a section")
        << QByteArray("[Form]\r\nA=1\r\n[URL]\r\n[FORM]\r\nFormLeft=3\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("3");
    // Without "=" the line is no key line, so it neither counts as an empty value nor hides the
    // real key below it.
    QTest::newRow("line without =")
        << QByteArray("[Form]\r\nFormLeft\r\nFormLeft=4\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("4");
    QTest::newRow("comment line") << QByteArray("[Form]\r\n;FormLeft=9\r\nFormLeft=4\r\n")
                                  << QByteArray("Form") << QByteArray("FormLeft")
                                  << QByteArray("4");
    QTest::newRow("last line without line ending")
        << QByteArray("[Form]\r\nFormLeft=6") << QByteArray("Form") << QByteArray("FormLeft")
        << QByteArray("6");
    QTest::newRow("LF line endings") << QByteArray("[Form]\nFormLeft=6\n") << QByteArray("Form")
                                     << QByteArray("FormLeft") << QByteArray("6");
    QTest::newRow("empty file") << QByteArray() << QByteArray("Form") << QByteArray("FormLeft")
                                << missing;
    QTest::newRow("missing key") << QByteArray("[Form]\r\nFormTop=1\r\n") << QByteArray("Form")
                                 << QByteArray("FormLeft") << missing;
    // "ゾ" is 0x83 0x5D: its trail byte is "]" and must not end the section name.
    QTest::newRow("trail byte ] in a section name")
        << sj("[ゾーン]\r\nK=1\r\n") << sj("ゾーン") << QByteArray("K") << QByteArray("1");
    // "ア" is 0x83 0x41 and "ヂ" 0x83 0x61: only the trail byte differs, by ASCII case.
    QTest::newRow("trail bytes are not letters")
        << sj("[ヂ]\r\nヂ=1\r\n[ア]\r\n") << sj("ア") << sj("ヂ") << missing;
    // The section name is found by ASCII case folding, but the key must not be folded byte by
    // byte: "ヂ" and "ア" differ in 0x61 and 0x41, and folding those would return 1 from the first
    // line.
    QTest::newRow("double-byte key") << sj("[Message]\r\nヂ=1\r\nア=2\r\n") << QByteArray("message")
                                     << sj("ア") << QByteArray("2");
}

// Names go in as CP932 bytes, the same form they have in the file.
void TstProfileFile::lookup() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    prefix_->writeFile(kPath, file);
    const ProfileFile ini(kPath);
    QCOMPARE(
        QByteArray::fromStdString(ini.readString(section.toStdString(), key.toStdString(), "DEF")),
        expected);
}

// Covers both stages of absence, first the folder and then the file alone. Constructing the object
// must not throw in either, and the defaults come back unchanged, the negative one too.
void TstProfileFile::readsWithoutFile() {
    const ProfileFile noFolder(kPath);
    QCOMPARE(noFolder.readInteger("Form", "FormLeft", -3), -3);
    QCOMPARE(noFolder.readString("URL", "TargetURL", "dflt"), std::string("dflt"));

    prefix_->makeFolder("C:\\ZEFA Apli\\Alpine");
    const ProfileFile noFile(kPath);
    QCOMPARE(noFile.readInteger("Form", "FormLeft", 5), 5);
    QCOMPARE(noFile.readString("URL", "TargetURL", "dflt"), std::string("dflt"));
    // Reading must leave no empty file behind.
    QVERIFY(!QFileInfo::exists(prefix_->local(kPath)));
}

// These rows give the whole text before and after one change, so a foreign line that moved,
// vanished or got another line ending makes the row fail.
void TstProfileFile::setValue_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("existing key keeps its place")
        << QByteArray("; top\r\n[Form]\r\nFormLeft=1\r\nFormTop=2\r\n\r\n[X]\r\na=b\r\n")
        << QByteArray("Form") << QByteArray("FormLeft") << QByteArray("-5")
        << QByteArray("; top\r\n[Form]\r\nFormLeft=-5\r\nFormTop=2\r\n\r\n[X]\r\na=b\r\n");
    // The line is written anew as "key=value" in the caller's spelling, without the old blanks.
    // The header keeps its own spelling.
    QTest::newRow("existing key in other case and spacing")
        << QByteArray("[form]\r\n  formleft = 1 \r\nB=2\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("9")
        << QByteArray("[form]\r\nFormLeft=9\r\nB=2\r\n");
    // A changed line takes over the line ending it had; only new lines bring CRLF.
    QTest::newRow("existing key keeps an LF ending")
        << QByteArray("[Form]\nFormLeft=1\nB=2\n") << QByteArray("Form") << QByteArray("FormLeft")
        << QByteArray("9") << QByteArray("[Form]\nFormLeft=9\nB=2\n");
    // A last line without an ending stays so when its value is replaced.
    QTest::newRow("existing key on an unended last line")
        << QByteArray("[Form]\r\nFormLeft=1") << QByteArray("Form") << QByteArray("FormLeft")
        << QByteArray("9") << QByteArray("[Form]\r\nFormLeft=9");
    // A read returns the first duplicate, so that is the one to change. Changing the second would
    // leave the old value in force.
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Form]\r\nFormLeft=1\r\nFormLeft=2\r\n") << QByteArray("Form")
        << QByteArray("FormLeft") << QByteArray("9")
        << QByteArray("[Form]\r\nFormLeft=9\r\nFormLeft=2\r\n");
    // All blocks are searched before a key counts as new. Stopping after the first would add a
    // second B there.
    QTest::newRow("key in a second block of the section")
        << QByteArray("[Form]\r\nA=1\r\n[URL]\r\n[Form]\r\nB=2\r\n") << QByteArray("Form")
        << QByteArray("B") << QByteArray("3")
        << QByteArray("[Form]\r\nA=1\r\n[URL]\r\n[Form]\r\nB=3\r\n");
    // The new line goes behind A=1, the last line that is a key, and so stays above the junk, the
    // note and the blank line that separates the next section.
    QTest::newRow("new key after the last key line")
        << QByteArray("[Form]\r\nA=1\r\njunk\r\n; note\r\n\r\n[URL]\r\n") << QByteArray("Form")
        << QByteArray("Sector") << QByteArray("0")
        << QByteArray("[Form]\r\nA=1\r\nSector=0\r\njunk\r\n; note\r\n\r\n[URL]\r\n");
    // With no key line to follow, the new key comes directly under the header, above the note.
    QTest::newRow("new key in a section without keys")
        << QByteArray("[Form]\r\n; note\r\n\r\n[URL]\r\n") << QByteArray("form")
        << QByteArray("Sector") << QByteArray("0")
        << QByteArray("[Form]\r\nSector=0\r\n; note\r\n\r\n[URL]\r\n");
    // The unended line must get its CRLF first, or the result would be "A=1Sector=0" on one line.
    QTest::newRow("new key after an unended last line")
        << QByteArray("[Form]\r\nA=1") << QByteArray("Form") << QByteArray("Sector")
        << QByteArray("0") << QByteArray("[Form]\r\nA=1\r\nSector=0\r\n");
    QTest::newRow("new key after an unended header")
        << QByteArray("[Form]") << QByteArray("Form") << QByteArray("Sector") << QByteArray("0")
        << QByteArray("[Form]\r\nSector=0\r\n");
    // A key found in no block is added to the first one, even when a later block of that name
    // exists.
    QTest::newRow("new key into the first block")
        << QByteArray("[Form]\r\nA=1\r\n[URL]\r\n[Form]\r\nB=2\r\n") << QByteArray("Form")
        << QByteArray("Sector") << QByteArray("0")
        << QByteArray("[Form]\r\nA=1\r\nSector=0\r\n[URL]\r\n[Form]\r\nB=2\r\n");
    // No blank line is put before the first section of an empty text.
    QTest::newRow("new section in an empty file")
        << QByteArray() << QByteArray("URL") << QByteArray("TargetURL") << QByteArray("x")
        << QByteArray("[URL]\r\nTargetURL=x\r\n");
    // A new section is set off by one blank line. The next row shows that a blank line already
    // there is used and not doubled.
    QTest::newRow("new section after a blank line")
        << QByteArray("[Form]\r\nA=1\r\n") << QByteArray("URL") << QByteArray("TargetURL")
        << QByteArray("x") << QByteArray("[Form]\r\nA=1\r\n\r\n[URL]\r\nTargetURL=x\r\n");
    QTest::newRow("new section when a blank line ends the file")
        << QByteArray("[Form]\r\nA=1\r\n\r\n") << QByteArray("URL") << QByteArray("TargetURL")
        << QByteArray("x") << QByteArray("[Form]\r\nA=1\r\n\r\n[URL]\r\nTargetURL=x\r\n");
    // Two endings are needed here, one to finish A=1 and one for the blank line.
    QTest::newRow("new section after an unended last line")
        << QByteArray("[Form]\r\nA=1") << QByteArray("URL") << QByteArray("TargetURL")
        << QByteArray("x") << QByteArray("[Form]\r\nA=1\r\n\r\n[URL]\r\nTargetURL=x\r\n");
    // The line above all headers is not the section's key, so it stays and a section is added
    // below.
    QTest::newRow("same key before the first section stays")
        << QByteArray("TargetURL=old\r\n") << QByteArray("URL") << QByteArray("TargetURL")
        << QByteArray("x") << QByteArray("TargetURL=old\r\n\r\n[URL]\r\nTargetURL=x\r\n");
    // An empty value keeps the key with nothing after "=", and a later read finds it empty instead
    // of taking the default.
    QTest::newRow("empty value") << QByteArray("[URL]\r\nTargetURL=old\r\n") << QByteArray("URL")
                                 << QByteArray("TargetURL") << QByteArray()
                                 << QByteArray("[URL]\r\nTargetURL=\r\n");
    // Blanks and quotes are written as given and no quotes are added. Trimming is left to the
    // read, which would return "'a' = b" here.
    QTest::newRow("value written unchanged")
        << QByteArray() << QByteArray("Message") << QByteArray("Mess1") << QByteArray(" 'a' = b ")
        << QByteArray("[Message]\r\nMess1= 'a' = b \r\n");
    // A line break would start lines of its own (a forged section even): the value ends there.
    QTest::newRow("value cut at a line break")
        << QByteArray() << QByteArray("URL") << QByteArray("TargetURL")
        << QByteArray("a\r\n[Form]\r\nFormLeft=9") << QByteArray("[URL]\r\nTargetURL=a\r\n");
    QTest::newRow("Japanese value")
        << QByteArray("[Message]\r\nMess1=old\r\n") << QByteArray("Message") << QByteArray("Mess1")
        << sj("設定ソ表") << "[Message]\r\nMess1=" + sj("設定ソ表") + "\r\n";
    // If the second byte of "ゾ" ended the name, the header would not match and a second section
    // would be appended.
    QTest::newRow("trail byte ] in a section name")
        << sj("[ゾーン]\r\nK=1\r\n") << sj("ゾーン") << QByteArray("K") << QByteArray("2")
        << sj("[ゾーン]\r\nK=2\r\n");
}

// Works on text alone, so a failure here points to the line editing and not to the file handling.
void TstProfileFile::setValue() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    const std::string written = profile::setValue(before.toStdString(), section.toStdString(),
                                                  key.toStdString(), value.toStdString());
    QCOMPARE(QByteArray::fromStdString(written), after);

    // The key written must be the one a read finds.
    QVERIFY(profile::readValue(written, section.toStdString(), key.toStdString()).has_value());
}

// Names that could not be read back under the same name. Writing them would change the meaning of
// the file, so they are refused.
void TstProfileFile::badNamesRefused_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    // Names are trimmed before they are checked, so a lone blank counts as empty.
    QTest::newRow("empty key") << QByteArray("Form") << QByteArray(" ");
    // The line would be "a=b=v", which reads as the key a with the value "b=v".
    QTest::newRow("= in key") << QByteArray("Form") << QByteArray("a=b");
    QTest::newRow("line break in key") << QByteArray("Form") << QByteArray("a\nb");
    // The line ";a=v" would be read as a comment; in the next row "[a]=v" would be read as a
    // header.
    QTest::newRow("comment key") << QByteArray("Form") << QByteArray(";a");
    QTest::newRow("header key") << QByteArray("Form") << QByteArray("[a]");
    // The header "[a]b]" ends at its first "]" and would name the section a.
    QTest::newRow("] in section") << QByteArray("a]b") << QByteArray("k");
    QTest::newRow("line break in section") << QByteArray("a\r\nb") << QByteArray("k");
    // The "]" of the header would be read as the second half of that character.
    QTest::newRow("section ends in a lead byte") << QByteArray("Form\x81") << QByteArray("k");
    // The blank is trimmed off, which puts the lead byte next to the "]". The check must therefore
    // look at the trimmed name.
    QTest::newRow("section ends in a lead byte, then blanks")
        << QByteArray("#\xF2 ") << QByteArray("k");
}

// The text is empty, so the names alone cause the refusal. It is an invalid_argument, unlike the
// Error that a failed file write throws.
void TstProfileFile::badNamesRefused() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             profile::setValue("", section.toStdString(), key.toStdString(), "v"));
}

// The folder is made here because a write never makes it; the file itself is created by the first
// write.
void TstProfileFile::writeCreatesThenReplaces() {
    const QString folder = prefix_->makeFolder("C:\\ZEFA Apli\\Alpine");
    const QString local = prefix_->local(kPath);
    {
        ProfileFile ini(kPath);
        // The file is checked while the object still lives: a write must reach the disk at once
        // and not wait for the destructor.
        ini.writeInteger("Form", "FormLeft", -1280);
        QCOMPARE(contents(local), QByteArray("[Form]\r\nFormLeft=-1280\r\n"));
        ini.writeString("Form", "FormTop", "12");
        // The same object must see its own write.
        QCOMPARE(ini.readInteger("Form", "FormTop", 0), 12);
    }
    QCOMPARE(contents(local), QByteArray("[Form]\r\nFormLeft=-1280\r\nFormTop=12\r\n"));

    // The file is replaced, not rewritten in place: its permissions must come along and no
    // temporary file may stay behind. (Windows has no group bits: there the permissions are
    // what its attributes give, and those must come along.)
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(local, perms));
    const QFileDevice::Permissions before = QFile::permissions(local);
    // A new object starts from the file on disk, so FormTop from the earlier object has to survive
    // this write.
    ProfileFile(kPath).writeInteger("Form", "FormLeft", 3);
    QCOMPARE(contents(local), QByteArray("[Form]\r\nFormLeft=3\r\nFormTop=12\r\n"));
    QCOMPARE(QFile::permissions(local), before);
    // Hidden entries are listed too, so a temporary file with a leading dot would also be found.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Pravelon.ini"});
}

// The setup word tells failedWrite what to put at the path: nothing, a file without write
// permission, or a folder. The path is CP932 as in the program, while the message is Unicode.
void TstProfileFile::failedWrite_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder")
        << QByteArray(kPath) << "none"
        << QString::fromUtf8("C:\\ZEFA Apli\\Alpine\\Pravelon.ini に書き込めません");
    // The path has to be converted from CP932 for the message, or the operator would see garbled
    // names.
    QTest::newRow("missing Japanese folder")
        << sj("C:\\ZEFA Apli\\アルペン\\設定.ini") << "none"
        << QString::fromUtf8("C:\\ZEFA Apli\\アルペン\\設定.ini に書き込めません");
    QTest::newRow("read-only file")
        << QByteArray(kPath) << "read-only"
        << QString::fromUtf8("C:\\ZEFA Apli\\Alpine\\Pravelon.ini に書き込めません");
    QTest::newRow("folder in the file's place")
        << QByteArray(kPath) << "folder"
        << QString::fromUtf8("C:\\ZEFA Apli\\Alpine\\Pravelon.ini に書き込めません");
}

void TstProfileFile::failedWrite() {
    QFETCH(QByteArray, path);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const std::string windowsPath = path.toStdString();
    const QString local = prefix_->local(windowsPath);
    const QByteArray old("; kept\r\n[Form]\r\nFormLeft=1\r\n");
    if (setup == "read-only") {
        prefix_->writeFile(windowsPath, old);
        // Tests run as root, to whom a file without write permission is still writable (and
        // QFileInfo::isWritable says so): the write must go by the permission bits.
        QVERIFY(QFile::setPermissions(local, kReadOnly));
    } else if (setup == "folder") {
        prefix_->makeFolder(windowsPath);
    }

    // Stands outside the try block: creating the object must succeed in all these cases, and only
    // the write may throw.
    ProfileFile ini(windowsPath);
    try {
        ini.writeInteger("Form", "FormLeft", 2);
        // Reached when the write returns normally; QFAIL then ends this row.
        QFAIL("the write did not fail");
    } catch (const Error& e) {
        QCOMPARE(e.text(), message);
    }

    if (setup == "read-only") {
        QCOMPARE(contents(local), old);
    } else if (setup == "none") {
        QVERIFY(!QFileInfo::exists(QFileInfo(local).path()));  // the folder is never made
    } else {
        QVERIFY(QFileInfo(local).isDir());
    }
    // The same object is read after its failed write. 1 is the value on disk and 0 the default; a
    // 2 would mean that the refused value had stayed in memory.
    QCOMPARE(ini.readInteger("Form", "FormLeft", 0), setup == "read-only" ? 1 : 0);
}

void TstProfileFile::bytesComeBackAsTheyWere() {
    // Bytes that change on the way through Unicode and back. The check below proves that first, as
    // otherwise the test would pass even if the file were converted.
    const std::string bytes("\x87\x9C\xED\x40\x80", 5);
    // Through Unicode these would not come back: the file must not go that way.
    QVERIFY(sokuho::text::fromUnicode(sokuho::text::toUnicode(bytes)) != bytes);
    prefix_->makeFolder("C:\\ZEFA Apli\\Alpine");
    ProfileFile ini(kPath);
    ini.writeString("Message", "Mess1", bytes);
    QCOMPARE(contents(prefix_->local(kPath)),
             QByteArray("[Message]\r\nMess1=") + QByteArray::fromStdString(bytes) + "\r\n");
    // The write and the read are checked separately, so two conversions that cancel each other out
    // would still be noticed in the file contents.
    QCOMPARE(ini.readString("Message", "Mess1", ""), bytes);
}

// Two writes are two separate changes of the file: when the second fails, the first is not taken
// back.
void TstProfileFile::earlierWritesStay() {
    prefix_->writeFile(kPath, "; mine\r\n");
    const QString local = prefix_->local(kPath);
    ProfileFile ini(kPath);
    ini.writeInteger("Form", "FormLeft", 10);
    QVERIFY(QFile::setPermissions(local, kReadOnly));
    QVERIFY_THROWS_EXCEPTION(Error, ini.writeInteger("Form", "FormTop", 20));
    // The file holds the operator's note, the first key and no trace of FormTop.
    QCOMPARE(contents(local), QByteArray("; mine\r\n\r\n[Form]\r\nFormLeft=10\r\n"));
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstProfileFile)
#include "tst_profile_file.moc"
