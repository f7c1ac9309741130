#pragma once
// The venue board's relay: forwards every request its store holds, in store order, to a public
// board, a few in flight at a time on one connection, through link drops and restarts of either
// board. A request counts as
// forwarded only on the public board's 2xx, and then the cursor (the last id forwarded) is
// written to the store in one transaction: a kill at any moment leaves the request either
// forwarded and marked, or to be sent again, which the public board takes as a repeat (see
// relay_wire.h). So each request reaches the public board's standings exactly once.
//
// A 5xx, 408, 429, a time-out, a refused or dropped connection: tried again after an
// exponential backoff with jitter. Any other 4xx, or a certificate that does not verify, is a
// refusal (a wrong secret, a request the public board will not take): the relay stops, says
// why, and keeps everything for a board started again with the fault mended.

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

#include "board/board.h"
#include "board/http/relay_link.h"
#include "board/http/relay_settings.h"

namespace sokuho::board {

class Relay : public QObject {
    Q_OBJECT
public:
    enum class State { Up, Retrying, Refused };
    // Requests in flight at most: enough to keep a link of a few hundred milliseconds' round
    // trip busy while catching up, few enough that a failure sends little again.
    static constexpr std::size_t kWindow = 8;

    // Starts forwarding at once, from the cursor the store keeps for this address.
    Relay(Board& board, RelaySettings settings, QObject* parent = nullptr);
    ~Relay() override;

    State state() const { return state_; }
    // The address without its secret.
    const QString& shownAddress() const { return shown_; }
    // GET /api/relay's answer: {"to", "state", "forwarded", "backlog", "lastError",
    // "lastForwarded"}.
    QJsonObject status() const;

signals:
    // "relay to https://…/zefa/***/: retrying (connection refused)": each change of state, for
    // the console.
    void stateChanged(const QString& line);

private:
    void forwardNext();
    void answered(int status, const QByteArray& reason);
    void failed(const QString& why, bool untrusted);
    void retryLater(const QString& why);
    // After a failure: nothing in flight any more, all of queue_ to be sent again.
    void startOver();
    void refuse(const QString& why);
    void setState(State state, const QString& why);

    Board& board_;
    RelaySettings settings_;
    QString shown_;
    std::unique_ptr<RelayLink> link_;
    QString tlsFault_;  // the trusted certificate file could not be read
    RelayCursor cursor_;
    std::deque<StoredRequest> queue_;  // read ahead from the store, after the cursor
    std::size_t inFlight_ = 0;         // the first of queue_ sent and not answered yet
    int attempts_ = 0;
    State state_ = State::Up;
    QString lastError_;
    QTimer retry_;
    QTimer poll_;
};

// "up", "retrying", "refused".
const char* relayStateName(Relay::State state);

}  // namespace sokuho::board
