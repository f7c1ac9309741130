/*
 * Adds up refused requests by status and writes them as one summary line per interval; the timer
 * runs only while there is something to summarise.
 */
#include "board/http/refusal_log.h"

#include <QStringList>

#include "board/board_log.h"

namespace sokuho::board {

RefusalLog::RefusalLog(int intervalMs, QObject* parent) : QObject(parent) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &RefusalLog::summarise);
}

void RefusalLog::count(Status status) {
    ++since_[int(status)];
    ++total_;
    // Started only when idle, so the interval runs from the first refusal and a steady stream of
    // them cannot put the summary off.
    if (!timer_.isActive()) timer_.start();
}

void RefusalLog::summarise() {
    qint64 sum = 0;
    QStringList kinds;
    for (auto it = since_.constBegin(); it != since_.constEnd(); ++it) {
        sum += it.value();
        kinds << QStringLiteral("%1 x %2").arg(it.value()).arg(it.key());
    }
    since_.clear();
    timer_.stop();
    qCInfo(boardLog, "refused %lld malformed or oversized request(s) in the last %d s: %s", sum,
           timer_.interval() / 1000, qUtf8Printable(kinds.join(QStringLiteral(", "))));
}

}  // namespace sokuho::board
