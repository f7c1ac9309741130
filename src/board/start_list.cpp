#include "board/start_list.h"

#include <QHash>
#include <array>
#include <optional>

#include "board/bib_key.h"
#include "board/shown_text.h"
#include "platform/cp932_text.h"

namespace sokuho::board {

QString StartListError::message() const {
    if (line <= 0) return reason;
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

namespace {

using Fault = std::optional<StartListError>;

StartListError faultAt(int line, const QString& reason) {
    return {line, reason};
}

// The line (from 1) that `index` lies on; CR LF, LF and a lone CR each end one, as they do for
// the CSV reader below.
template <typename Text>
int lineOf(const Text& text, std::size_t index) {
    int line = 1;
    for (std::size_t i = 0; i < index && i < std::size_t(text.size()); ++i) {
        if (text[i] == u'\n') ++line;
        if (text[i] == u'\r' && (i + 1 >= std::size_t(text.size()) || text[i + 1] != u'\n')) ++line;
    }
    return line;
}

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Where the first byte lies that is no part of well-formed UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF), or nothing when all of it is.
std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > bytes.size()) return i;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (!continuation(static_cast<unsigned char>(bytes[i + k]))) return i;
        i += length;
    }
    return std::nullopt;
}

// The file's text, told apart by whether it is valid UTF-8.
std::variant<QString, StartListError> decode(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return faultAt(0, QStringLiteral("the file is UTF-16; save it as UTF-8 or CP932"));
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    if (marked) bytes.remove_prefix(3);
    const auto invalid = firstInvalidUtf8(bytes);
    if (!invalid) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // A file that says it is UTF-8 and is not would read as CP932 into wrong characters.
    if (marked) return faultAt(lineOf(bytes, *invalid), QStringLiteral("a byte that is not UTF-8"));
    QString text = text::toUnicode(bytes);
    // CP932 maps no character to U+FFFD: each one marks a byte that started no character.
    const qsizetype broken = text.indexOf(QChar::ReplacementCharacter);
    if (broken >= 0)
        return faultAt(lineOf(text, std::size_t(broken)),
                       QStringLiteral("a byte that is neither CP932 nor UTF-8"));
    return text;
}

struct Record {
    int line = 0;  // where the record begins
    std::vector<QString> fields;
};

// Cuts the text into CSV records one at a time, so that a file of many short lines never holds
// them all at once.
class CsvRecords {
public:
    explicit CsvRecords(QStringView text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }

    // The next record; only call it while !atEnd().
    std::variant<Record, StartListError> next() {
        Record record;
        record.line = line_;
        QString field;
        enum class State { Plain, Quoted, AfterQuote } state = State::Plain;
        int quoteLine = line_;
        for (;;) {
            if (at_ >= text_.size()) {
                if (state == State::Quoted)
                    return faultAt(quoteLine, QStringLiteral("a quote opened here is not closed"));
                record.fields.push_back(std::move(field));
                return record;
            }
            const QChar c = text_[at_++];
            if (state == State::Quoted) {
                if (c == u'"' && at_ < text_.size() && text_[at_] == u'"') {
                    field += c;
                    ++at_;
                } else if (c == u'"') {
                    state = State::AfterQuote;
                } else {
                    countLineEnd(c);
                    field += c;
                }
                continue;
            }
            if (c == u',') {
                record.fields.push_back(std::move(field));
                field = QString();
                state = State::Plain;
            } else if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && at_ < text_.size() && text_[at_] == u'\n') ++at_;
                ++line_;
                record.fields.push_back(std::move(field));
                return record;
            } else if (state == State::AfterQuote) {
                // Blanks after the closing quote are what some exports pad with; anything else
                // leaves it unclear what the field was meant to hold.
                if (!c.isSpace())
                    return faultAt(line_, QStringLiteral("text after a closing quote"));
            } else if (c == u'"' && field.trimmed().isEmpty()) {
                state = State::Quoted;
                quoteLine = line_;
                field = QString();
            } else {
                field += c;
            }
        }
    }

private:
    // A line end inside a quoted field counts as well, so that later faults name the right line.
    void countLineEnd(QChar c) {
        if (c == u'\n' || (c == u'\r' && (at_ >= text_.size() || text_[at_] != u'\n'))) ++line_;
    }

    QStringView text_;
    qsizetype at_ = 0;
    int line_ = 1;
};

bool blank(const Record& record) {
    for (const QString& f : record.fields)
        if (!oneLineText(f).isEmpty()) return false;
    return true;
}

enum Column { Bib, Name, Kana, Team, Category, Note, ColumnCount };

struct ColumnName {
    const char16_t* japanese;
    const char* english;
};

// In the order of Column.
constexpr std::array<ColumnName, ColumnCount> kColumnNames = {{
    {u"ゼッケン", "bib"},
    {u"氏名", "name"},
    {u"フリガナ", "kana"},
    {u"所属", "team"},
    {u"クラス", "category"},
    {u"メモ", "note"},
}};

QString columnLabel(Column column) {
    return QString::fromUtf16(kColumnNames[column].japanese) + QLatin1Char('/') +
           QLatin1String(kColumnNames[column].english);
}

std::optional<Column> columnNamed(const QString& header) {
    // Half-width katakana (ｾﾞｯｹﾝ) and full-width letters are the same names to a reader.
    const QString name =
        oneLineText(header).normalized(QString::NormalizationForm_KC).toCaseFolded();
    for (int c = 0; c < ColumnCount; ++c) {
        if (name == QString::fromUtf16(kColumnNames[c].japanese) ||
            name == QLatin1String(kColumnNames[c].english))
            return Column(c);
    }
    return std::nullopt;
}

// Where each kept column stands in a row; -1 for a column the list lacks.
using ColumnPlaces = std::array<int, ColumnCount>;

std::variant<ColumnPlaces, StartListError> readHeader(const Record& header) {
    ColumnPlaces places;
    places.fill(-1);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const auto column = columnNamed(header.fields[i]);
        if (!column) continue;
        if (places[*column] >= 0)
            return faultAt(header.line, QStringLiteral("two %1 columns").arg(columnLabel(*column)));
        places[*column] = int(i);
    }
    for (const Column needed : {Bib, Name}) {
        if (places[needed] < 0)
            return faultAt(header.line, QStringLiteral("no %1 column").arg(columnLabel(needed)));
    }
    return places;
}

// A field's text for a reason: short, on one line.
QString quoted(const QString& text) {
    constexpr qsizetype kShown = 20;
    return QLatin1Char('\'') +
           (text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text) +
           QLatin1Char('\'');
}

std::variant<Racer, StartListError> readRacer(const Record& row, const ColumnPlaces& places) {
    std::array<QString, ColumnCount> values;
    for (int c = 0; c < ColumnCount; ++c) {
        const int at = places[c];
        if (at < 0 || std::size_t(at) >= row.fields.size()) continue;
        values[c] = oneLineText(row.fields[std::size_t(at)]);
        const int most = c == Note ? kMostNoteCharacters : kMostShownCharacters;
        if (characterCount(values[c]) > most)
            return faultAt(
                row.line,
                QStringLiteral("%1 over %2 characters").arg(columnLabel(Column(c))).arg(most));
    }
    if (values[Bib].isEmpty()) return faultAt(row.line, QStringLiteral("no bib"));
    const auto key = bibNumberKey(values[Bib]);
    if (!key)
        return faultAt(row.line, QStringLiteral("bib %1 is not a number").arg(quoted(values[Bib])));
    if (values[Name].isEmpty()) return faultAt(row.line, QStringLiteral("no name"));
    return Racer{*key, values[Name], values[Kana], values[Team], values[Category], values[Note]};
}

}  // namespace

std::variant<std::vector<Racer>, StartListError> readStartList(std::string_view bytes) {
    if (bytes.size() > kMostStartListFileBytes)
        return faultAt(0, QStringLiteral("the file is over %1 bytes").arg(kMostStartListFileBytes));
    auto decoded = decode(bytes);
    if (auto* fault = std::get_if<StartListError>(&decoded)) return *fault;
    const QString text = std::get<QString>(std::move(decoded));

    CsvRecords records(text);
    std::optional<ColumnPlaces> places;
    std::vector<Racer> racers;
    QHash<QString, int> lineOfBib;
    while (!records.atEnd()) {
        auto next = records.next();
        if (auto* fault = std::get_if<StartListError>(&next)) return *fault;
        const Record& record = std::get<Record>(next);
        if (blank(record)) continue;
        if (!places) {
            auto header = readHeader(record);
            if (auto* fault = std::get_if<StartListError>(&header)) return *fault;
            places = std::get<ColumnPlaces>(header);
            continue;
        }
        if (int(racers.size()) == kMostStartListRacers)
            return faultAt(record.line, QStringLiteral("over %1 racers").arg(kMostStartListRacers));
        auto racer = readRacer(record, *places);
        if (auto* fault = std::get_if<StartListError>(&racer)) return *fault;
        Racer& r = std::get<Racer>(racer);
        if (const auto seen = lineOfBib.constFind(r.bib); seen != lineOfBib.constEnd())
            return faultAt(record.line,
                           QStringLiteral("bib %1 is also on line %2").arg(r.bib).arg(*seen));
        lineOfBib.insert(r.bib, record.line);
        racers.push_back(std::move(r));
    }
    if (!places) return faultAt(0, QStringLiteral("the file has no header row"));
    return racers;
}

}  // namespace sokuho::board
