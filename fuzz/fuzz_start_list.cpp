// The board's start list reader over any file an operator might upload, and the race title and
// bib rules over the same bytes read as UTF-8.
//
// Checked: a list read holds at most kMostStartListRacers racers, each with a bib key of digits
// (no leading zero but for "0") that no other racer has, a name, and every field on one line,
// without blanks around it, of at most kMostShownCharacters characters; written out again as a
// quoted UTF-8 CSV it reads back the same. A refusal is one line and names a line of the file
// (or none). A title read is one line of 1 to 100 characters and reads back as itself; a bib key
// is its own key.

#include <QSet>
#include <QString>
#include <string>
#include <variant>

#include "board/bib_key.h"
#include "board/race_title.h"
#include "board/shown_text.h"
#include "board/start_list.h"
#include "fuzz/fuzz_check.h"

using namespace sokuho::board;

namespace {

bool digitKey(const QString& key) {
    if (key.isEmpty() || (key.size() > 1 && key.front() == u'0')) return false;
    for (const QChar c : key)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool shownField(const QString& s) {
    if (characterCount(s) > kMostShownCharacters) return false;
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace())) return false;
    for (const QChar c : s)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

bool oneLine(const QString& s) {
    return !s.contains(u'\n') && !s.contains(u'\r');
}

std::string quoted(const QString& field) {
    QString q = field;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return "\"" + q.toStdString() + "\"";
}

int lineEnds(std::string_view s) {
    int n = 0;
    for (const char c : s) n += c == '\n' || c == '\r';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::bytes(data, size);

    const auto read = readStartList(in);
    if (const auto* e = std::get_if<StartListError>(&read)) {
        FUZZ_CHECK(!e->reason.isEmpty() && oneLine(e->message()));
        FUZZ_CHECK(e->line >= 0 && e->line <= lineEnds(in) + 1);
    } else {
        const auto& racers = std::get<std::vector<Racer>>(read);
        FUZZ_CHECK(racers.size() <= std::size_t(kMostStartListRacers));
        QSet<QString> bibs;
        std::string again = "bib,name,kana,team,category\n";
        for (const Racer& r : racers) {
            FUZZ_CHECK(digitKey(r.bib) && !bibs.contains(r.bib));
            bibs.insert(r.bib);
            FUZZ_CHECK(!r.name.isEmpty());
            for (const QString* f : {&r.bib, &r.name, &r.kana, &r.team, &r.category}) {
                FUZZ_CHECK(shownField(*f));
                again += quoted(*f) + (f == &r.category ? "\n" : ",");
            }
        }
        if (again.size() <= kMostStartListBytes) {
            const auto back = readStartList(again);
            const auto* list = std::get_if<std::vector<Racer>>(&back);
            FUZZ_CHECK(list && list->size() == racers.size());
            for (std::size_t i = 0; i < racers.size(); ++i) {
                const Racer &a = racers[i], &b = (*list)[i];
                FUZZ_CHECK(a.bib == b.bib && a.name == b.name && a.kana == b.kana &&
                           a.team == b.team && a.category == b.category);
            }
        }
    }

    const QString asText = QString::fromUtf8(in.data(), qsizetype(in.size()));
    const auto title = readRaceTitle(asText);
    if (const auto* t = std::get_if<QString>(&title)) {
        FUZZ_CHECK(!t->isEmpty() && shownField(*t));
        const auto again = readRaceTitle(*t);
        FUZZ_CHECK(std::holds_alternative<QString>(again) && std::get<QString>(again) == *t);
    } else {
        FUZZ_CHECK(!std::get<TitleError>(title).reason.isEmpty());
    }

    if (const auto key = bibNumberKey(asText))
        FUZZ_CHECK(digitKey(*key) && bibNumberKey(*key) == key);
    return 0;
}
