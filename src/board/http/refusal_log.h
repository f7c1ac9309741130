#pragma once
// Refused requests are counted, not logged one by one: a client sending thousands of broken
// requests would otherwise fill the operator's log. Once a minute, when there were any, one line
// says how many and of what kind.

#include <QMap>
#include <QObject>
#include <QTimer>

#include "board/http/http_request.h"

namespace sokuho::board {

class RefusalLog : public QObject {
    Q_OBJECT
public:
    explicit RefusalLog(int intervalMs = 60'000, QObject* parent = nullptr);

    void count(Status status);
    qint64 total() const { return total_; }

private:
    void summarise();

    QMap<int, qint64> since_;  // by status code, since the last summary
    qint64 total_ = 0;
    QTimer timer_;
};

}  // namespace sokuho::board
