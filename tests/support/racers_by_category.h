#pragma once
// Start list entries for the tests of start orders, from "bib:category" each, named after their
// bib, in the order given. Header-only.

#include <QStringList>
#include <vector>

#include "board/start_list.h"

namespace sokuho::test {

inline std::vector<board::Racer> racersOf(const QStringList& entries) {
    std::vector<board::Racer> racers;
    for (const QString& e : entries) {
        board::Racer r;
        r.bib = e.section(':', 0, 0);
        r.name = QStringLiteral("選手") + r.bib;
        r.category = e.section(':', 1);
        racers.push_back(r);
    }
    return racers;
}

}  // namespace sokuho::test
