#pragma once
// Paces the viewers' notices. Telling thousands of viewers costs the board far more than taking
// the report did, so a burst of reports must not mean a burst of fan-outs that the next report
// waits behind: the first change after a quiet spell goes out at once, and changes that follow
// within the interval are merged and go out together at its end, one notice per run.

#include <QObject>
#include <QTimer>
#include <functional>

#include "board/standings.h"

namespace sokuho::board {

class NoticePacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;

    explicit NoticePacer(std::function<void(const Changes&)> send, int intervalMs = kIntervalMs,
                         QObject* parent = nullptr);

    void add(const Changes& changes);

private:
    void flush();

    std::function<void(const Changes&)> send_;
    QTimer timer_;
    Changes pending_;
};

}  // namespace sokuho::board
