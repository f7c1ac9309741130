// Start lists as operators bring them: a timing application's CP932 export, a spreadsheet's UTF-8,
// headers in Japanese or English, quoted fields; and the files that must be refused whole, with
// the line that is wrong. Also the race title and the bib match with what the uploader sends.

#include <QtTest>
#include <variant>

#include "board/bib_key.h"
#include "board/ingest_report.h"
#include "board/race_title.h"
#include "board/start_list.h"
#include "platform/cp932_text.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// Lets the tables hold readable Japanese while the reader is given the bytes a CP932 export would
// contain. The argument is a C string, so it ends at its first zero byte; broken or lone bytes are
// therefore appended by the caller as a QByteArray.
QByteArray cp932(const char* utf8) {
    return QByteArray::fromStdString(text::cp932(utf8));
}

// Each racer as "bib|name|kana|team|category" (and "|note" when there is one), so a table row
// states a whole list at a glance.
QStringList shown(const std::vector<Racer>& racers) {
    // Five fields are written for a racer even when they are empty, so bars can be counted: "4|伊藤
    // 恵|||" is a bib and a name with empty kana, team and category.
    QStringList out;
    for (const Racer& r : racers) {
        QStringList fields{r.bib, r.name, r.kana, r.team, r.category};
        // An empty note adds no bar, so a list without a note column and a row whose note is blank
        // look the same. With a note there are four bars after the name if the three fields
        // between are empty.
        if (!r.note.isEmpty()) fields << r.note;
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// A list of `count` racers with bibs 1, 2, ...
QByteArray numberedList(int count) {
    QByteArray list = "bib,name\n";
    for (int i = 1; i <= count; ++i)
        list += QByteArray::number(i) + ",r" + QByteArray::number(i) + "\n";
    return list;
}

// Goes by the array's size, not by a terminating zero, so the zero bytes of the UTF-16 row reach
// the reader.
std::string bytes(const QByteArray& a) {
    return a.toStdString();
}

}  // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once for
// each row. QFETCH finds a column by its name and type, so renaming one in addColumn means
// renaming the variable in the test too.
class TstStartList : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void refusesTheWholeFile_data();
    void refusesTheWholeFile();
    void theUploadersBibFindsItsRacer_data();
    void theUploadersBibFindsItsRacer();
    void raceTitle_data();
    void raceTitle();
};

void TstStartList::reads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("racers");

    QTest::newRow("timing export: CP932, CR LF, Japanese header")
        << cp932(
               "ゼッケン,氏名,フリガナ,所属,クラス\r\n"
               "1,佐藤　翔太,サトウ　ショウタ,白樺SC,成年男子\r\n"
               "2,鈴木　美咲,スズキ　ミサキ,青嶺スキー部,少年女子\r\n")
        << QStringList{"1|佐藤　翔太|サトウ　ショウタ|白樺SC|成年男子",
                       "2|鈴木　美咲|スズキ　ミサキ|青嶺スキー部|少年女子"};
    // The mark is a literal of its own because a hex escape takes in the hex digits that follow
    // it: joined to "Category", the last byte would be read as \xBFCa. There is no kana column
    // here, hence the two bars in a row after the name.
    QTest::newRow("spreadsheet: UTF-8 with BOM, LF, English header in another order and case")
        << QByteArray(
               "\xEF\xBB\xBF"
               "Category,NAME,Bib,Team\n男子,山田 太郎,12,雪原クラブ\n")
        << QStringList{"12|山田 太郎||雪原クラブ|男子"};
    // With no mark, the encoding has to come from the bytes themselves. Half-width headings are
    // matched to their columns, but the racer's own half-width kana is kept as written.
    QTest::newRow("UTF-8 without BOM, half-width katakana in the header")
        << QByteArray("ｾﾞｯｹﾝ,氏名,ﾌﾘｶﾞﾅ\n3,田中 陽子,ﾀﾅｶ ﾖｳｺ\n")
        << QStringList{"3|田中 陽子|ﾀﾅｶ ﾖｳｺ||"};
    // ｼﾒｲ is not taken for a name heading, so its value x is dropped and the name comes from the
    // 氏名 column.
    QTest::newRow("CP932 with half-width katakana in the header")
        << cp932("ｾﾞｯｹﾝ,ｼﾒｲ,氏名\r\n4,x,伊藤 恵\r\n") << QStringList{"4|伊藤 恵|||"};
    // Blanks outside the quotes go, a doubled quote gives one quote character, and the CR LF
    // inside quotes becomes a single blank, so "two" and "lines" end up as "two lines". The empty
    // pair of quotes is an empty team.
    QTest::newRow("quoted: comma, doubled quote, line break, blanks around the quotes")
        << QByteArray(
               "bib,name,team\n"
               "5,\"Smith, Anna\", \"Club \"\"North\"\"\" \n"
               "6,\"two\r\nlines\",\"\"\n")
        << QStringList{"5|Smith, Anna||Club \"North\"|", "6|two lines|||"};
    QTest::newRow("a quote inside an unquoted field is a character")
        << QByteArray("bib,name\n7,O\"Neil\n") << QStringList{"7|O\"Neil|||"};
    // The bib is stored in its plain form: 007 becomes 7 and full-width ０１２ becomes 12, while a
    // bare 0 keeps its digit instead of being stripped to nothing.
    QTest::newRow("bibs zero-padded or full-width match as numbers")
        << cp932("ゼッケン,氏名\r\n007,a\r\n０１２,b\r\n0,c\r\n")
        << QStringList{"7|a|||", "12|b|||", "0|c|||"};
    // Fields are picked by the position of their heading. Here bib, name and team are the second,
    // fourth and fifth columns, and the unknown ones between them must not move a value into its
    // neighbour.
    QTest::newRow("other columns dropped, the kept ones not shifted")
        << QByteArray("生年月日,bib,登録番号,name,team\n2001-02-03,8,X-1,加藤 誠,A\n")
        << QStringList{"8|加藤 誠||A|"};
    QTest::newRow("a short row leaves the later fields empty")
        << QByteArray("bib,name,kana,team,category\n9,小林 愛\n") << QStringList{"9|小林 愛|||"};
    // A row with nothing but commas and blanks counts as blank, both before the header and between
    // racers, so it is skipped instead of being refused for having no bib.
    QTest::newRow("blank lines, comma-only rows and a missing last line end")
        << QByteArray("\n\nbib,name\n,,\n10,a\n\n , \n11,b") << QStringList{"10|a|||", "11|b|||"};
    QTest::newRow("lone CR line ends")
        << QByteArray("bib,name\r12,a\r13,b\r") << QStringList{"12|a|||", "13|b|||"};
    // The team field holds a tab and a blank and so comes out empty. The full-width blank between
    // the two parts of the name is content and stays.
    QTest::newRow("blanks trimmed at the ends (full-width too), kept inside")
        << QByteArray("bib,name,team\n 14 ,\u3000山本\u3000蓮\u3000 ,\t \n")
        << QStringList{"14|山本\u3000蓮|||"};
    QTest::newRow("markup is kept as text")
        << QByteArray("bib,name\n15,<img src=x onerror=alert(1)>\n")
        << QStringList{"15|<img src=x onerror=alert(1)>|||"};
    // 99 ordinary characters and one outside the basic plane (two UTF-16 units).
    QTest::newRow("100 characters, one of them outside the basic plane")
        << QByteArray("bib,name\n16,") + QByteArray(99, 'a') + "\xF0\xA0\xAE\xB7\n"
        << QStringList{"16|" + QString(99, QLatin1Char('a')) +
                       QString::fromUtf8("\xF0\xA0\xAE\xB7") + "|||"};
    // The second row ends in a comma, so its note is present but empty; it must read like a racer
    // with no note.
    QTest::newRow("the announcer's note, Japanese header")
        << cp932("ゼッケン,氏名,メモ\r\n1,佐藤 翔,昨年優勝\r\n2,鈴木 愛,\r\n")
        << QStringList{"1|佐藤 翔||||昨年優勝", "2|鈴木 愛|||"};
    QTest::newRow("a note of 200 characters, English header")
        << QByteArray("bib,name,Note\n3,a,") + QByteArray(200, 'n') + "\n"
        << QStringList{"3|a||||" + QString(200, QLatin1Char('n'))};
    // A header without racers is a valid list. It differs from a file in which no header is found,
    // which is refused.
    QTest::newRow("header only: an empty list") << QByteArray("bib,name\r\n") << QStringList{};

    // The limits themselves are allowed.
    QStringList fiveThousand;
    // The count comes from the reader's own constant, so this row stays exactly on the limit if
    // the limit moves. The row's label and the expected text of the refusal row for 5,001 racers
    // are written out and would need changing by hand.
    for (int i = 1; i <= kMostStartListRacers; ++i)
        fiveThousand << QStringLiteral("%1|r%1|||").arg(i);
    QTest::newRow("5,000 racers") << numberedList(kMostStartListRacers) << fiveThousand;
    QByteArray full = numberedList(2);
    // The two-racer list takes 19 bytes (9 for the header, 5 for each racer), and line feeds fill
    // the rest up to the limit. They read as blank lines, so the size of the file grows without
    // changing its racers.
    full += QByteArray(qsizetype(kMostStartListFileBytes) - full.size(), '\n');
    QTest::newRow("a file of exactly 4 MiB") << full << QStringList{"1|r1|||", "2|r2|||"};
}

void TstStartList::reads() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, racers);
    const auto read = readStartList(bytes(file));
    // Shows the reader's own message when a good file is refused. QFAIL also returns from the
    // test, so the std::get below is not reached with an error inside, where it would throw.
    if (const auto* e = std::get_if<StartListError>(&read)) QFAIL(qPrintable(e->message()));
    QCOMPARE(shown(std::get<std::vector<Racer>>(read)), racers);
}

void TstStartList::refusesTheWholeFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("no bib column")
        << QByteArray("番号,name\n1,a\n") << "line 1: no ゼッケン/bib column";
    QTest::newRow("no name column, header after blank lines")
        << cp932("\r\nゼッケン,フリガナ\r\n1,ア\r\n") << "line 2: no 氏名/name column";
    // ゼッケン and bib are two headings for one column, so having both is a repeat even though the
    // spellings differ and the values agree.
    QTest::newRow("a column named twice")
        << QByteArray("ゼッケン,name,bib\n1,a,1\n") << "line 1: two ゼッケン/bib columns";
    QTest::newRow("bib with a letter")
        << QByteArray("bib,name\n1,a\nA12,b\n") << "line 3: bib 'A12' is not a number";
    QTest::newRow("bib with a sign")
        << QByteArray("bib,name\n-5,a\n") << "line 2: bib '-5' is not a number";
    QTest::newRow("bib with a blank inside")
        << QByteArray("bib,name\n1 2,a\n") << "line 2: bib '1 2' is not a number";
    QTest::newRow("no bib") << QByteArray("bib,name\n,a\n") << "line 2: no bib";
    // The name is a single full-width blank. Trimming leaves nothing, and an empty name is refused
    // just as an empty bib is.
    QTest::newRow("no name") << QByteArray("bib,name,team\n1,\u3000,T\n") << "line 2: no name";
    QTest::newRow("a bib twice, zero-padded the second time")
        << QByteArray("bib,name\n7,a\n8,b\n007,c\n") << "line 4: bib 7 is also on line 2";
    QTest::newRow("name of 101 characters")
        << QByteArray("bib,name\n1,") + QByteArray(101, 'x') + "\n"
        << "line 2: 氏名/name over 100 characters";
    QTest::newRow("name of 1,000 characters")
        << QByteArray("bib,name\n1,") + QByteArray(1000, 'x') + "\n"
        << "line 2: 氏名/name over 100 characters";
    // 101 hiragana are 303 bytes in UTF-8. The limit is on characters, whatever number of bytes
    // they take.
    QTest::newRow("team of 101 characters")
        << QByteArray("bib,name,team\n1,a,") + QString(101, QChar(0x3042)).toUtf8() + "\n"
        << "line 2: 所属/team over 100 characters";
    QTest::newRow("note of 201 characters")
        << QByteArray("bib,name,note\n1,a,") + QByteArray(201, 'n') + "\n"
        << "line 2: メモ/note over 200 characters";
    // 0x82 begins a two-byte character in CP932, and 0x20 cannot be its second byte. The two bytes
    // are added after the conversion because they are no text that could be converted.
    QTest::newRow("CP932 with a broken byte on line 3")
        << cp932("ゼッケン,氏名\r\n1,佐藤\r\n2,") + QByteArray("\x82\x20", 2) + cp932("\r\n")
        << "line 3: a byte that is neither CP932 nor UTF-8";
    QTest::newRow("CP932 ending in half a character")
        << cp932("ゼッケン,氏名\r\n1,佐藤") + QByteArray("\x82", 1)
        << "line 2: a byte that is neither CP932 nor UTF-8";
    QTest::newRow("a UTF-8 mark before bytes that are not UTF-8")
        << QByteArray("\xEF\xBB\xBF") + "bib,name\n" + cp932("1,佐藤\n")
        << "line 2: a byte that is not UTF-8";
    // The length 8 is needed: the mark takes two bytes and the three letters two each, and without
    // a length the array would end at the first zero byte. The mark is a separate literal because
    // the b after it would be read as a hex digit.
    QTest::newRow("UTF-16") << QByteArray(
                                   "\xFF\xFE"
                                   "b\0i\0b\0",
                                   8)
                            << "the file is UTF-16; save it as UTF-8 or CP932";
    QTest::newRow("a quote not closed, named where it opened")
        << QByteArray("bib,name\n1,\"a\n2,b\n3,c\n") << "line 2: a quote opened here is not closed";
    QTest::newRow("text after a closing quote")
        << QByteArray("bib,name\n1,\"a\"b\n") << "line 2: text after a closing quote";
    QTest::newRow("lines inside quotes counted")
        << QByteArray("bib,name\n1,\"a\r\nb\nc\"\n2,x\nB,y\n") << "line 6: bib 'B' is not a number";
    QTest::newRow("empty file") << QByteArray() << "the file has no header row";
    // A row of commas is blank and is not taken as a header, so this ends like the empty file.
    // Neither message carries a line number, as there is no line to point to.
    QTest::newRow("blank lines only") << QByteArray("\r\n,,\r\n") << "the file has no header row";
    QTest::newRow("5,001 racers") << numberedList(5001) << "line 5002: over 5000 racers";
    QByteArray large = numberedList(10);
    // One byte more than the limit. The list is otherwise good, so its size is the one reason left
    // to refuse it.
    large += QByteArray(qsizetype(kMostStartListFileBytes) + 1 - large.size(), '\n');
    QTest::newRow("a file over 4 MiB") << large << "the file is over 4194304 bytes";
}

void TstStartList::refusesTheWholeFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    const auto read = readStartList(bytes(file));
    // Returns from the test when a list came back, which keeps the std::get below from throwing.
    QVERIFY2(std::holds_alternative<StartListError>(read), "the file was taken");
    QCOMPARE(std::get<StartListError>(read).message(), message);
}

// A report's bib, read by the board's own reading of the uploader's request, and a list's bib
// name the same racer however either is padded.
void TstStartList::theUploadersBibFindsItsRacer_data() {
    QTest::addColumn<QByteArray>("zek");
    QTest::addColumn<QByteArray>("listBib");
    QTest::newRow("zero-padded report, plain list") << QByteArray("007") << QByteArray("7");
    QTest::newRow("plain report, zero-padded list") << QByteArray("7") << QByteArray("007");
    QTest::newRow("four digits") << QByteArray("1234") << QByteArray("1234");
    QTest::newRow("bib 0") << QByteArray("000") << QByteArray("0");
}

void TstStartList::theUploadersBibFindsItsRacer() {
    QFETCH(QByteArray, zek);
    QFETCH(QByteArray, listBib);
    // Filled by hand with just the script name and the target, which are enough here for interpret
    // to find a bib in the query.
    StoredRequest request;
    request.script = "pravelon.php";
    request.target =
        "/zefa/pravelon.php?tcode=AL2026121501&zek=" + zek.toStdString() + "&status=START-1&run=1";
    const Report report = interpret(request);
    QCOMPARE(int(report.kind), int(Report::Kind::Bib));

    const auto read = readStartList(bytes("bib,name\n" + listBib + ",a\n"));
    QVERIFY(std::holds_alternative<std::vector<Racer>>(read));
    // The report's bib is reduced to its key here, while the list's bib was already made plain on
    // reading: a report of 007 and a list with 7 meet at 7. The right side is wrapped in an
    // optional so that a report without a key fails the comparison.
    QCOMPARE(bibNumberKey(report.bib),
             std::optional<QString>(std::get<std::vector<Racer>>(read)[0].bib));
}

void TstStartList::raceTitle_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("title");  // empty: refused
    QTest::addColumn<QString>("reason");
    // 99 characters and one made of two UTF-16 units: QString::size() gives 101, yet it is 100
    // characters. A limit counted in units would refuse this title.
    const QString hundred = QString(99, QChar(0x5927)) + QString::fromUtf8("\xF0\xA0\xAE\xB7");
    QTest::newRow("Japanese title") << "第45回 市民スキー大会 大回転"
                                    << "第45回 市民スキー大会 大回転"
                                    << "";
    // The full-width blank and the trailing blank are trimmed, and CR LF together give one blank,
    // not two.
    QTest::newRow("blanks around go, a line break becomes a blank") << "\u3000 春季大会\r\n回転 "
                                                                    << "春季大会 回転"
                                                                    << "";
    QTest::newRow("100 characters, one outside the basic plane") << hundred << hundred << "";
    QTest::newRow("101 characters") << hundred + "x"
                                    << ""
                                    << "the title is over 100 characters";
    QTest::newRow("empty") << ""
                           << ""
                           << "the title is empty";
    QTest::newRow("blanks only") << " \u3000\t"
                                 << ""
                                 << "the title is empty";
}

void TstStartList::raceTitle() {
    QFETCH(QString, input);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    const auto read = readRaceTitle(input);
    // An empty expected title stands for a refusal, which works because an empty title is itself
    // refused and so can't be a good result. The reason column is read in this branch alone.
    if (title.isEmpty()) {
        QVERIFY(std::holds_alternative<TitleError>(read));
        QCOMPARE(std::get<TitleError>(read).reason, reason);
    } else {
        QVERIFY(std::holds_alternative<QString>(read));
        QCOMPARE(std::get<QString>(read), title);
    }
}

// Runs with a QCoreApplication, so no display is needed. A test here that creates widgets would
// need QTEST_MAIN.
QTEST_GUILESS_MAIN(TstStartList)
#include "tst_start_list.moc"
