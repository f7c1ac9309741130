/*
 * Drives the forwarding as a sliding window over queue_: its first inFlight_ entries have been
 * handed to the link, the rest are read ahead. forwardNext fills the window, whether woken by a
 * commit, the poll, the retry timer or an answer. Answers come in sending order, so each one
 * settles the front of the queue: a 2xx moves the stored cursor and pops the entry, anything else
 * sets inFlight_ back to 0 and keeps the queue for another try. The queue begins right after
 * cursor_.forwardedId, and both the resending and the previous ids depend on that.
 */
#include "board/http/relay.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "board/http/relay_wire.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

// Read ahead from the store this many at a time; the store is asked again when they are gone.
constexpr int kReadAhead = 200;
// Requests committed by another board of a shared store (or by --race) wake nobody here.
constexpr int kPollMs = 1000;

// Tells a fault that may pass from an answer that would be the same next time. What is neither 2xx
// nor listed here is a refusal, so a 302 stops the relay just as a 404 does, while a 503 is tried
// again.
bool retryable(int status) {
    return status >= 500 || status == 408 || status == 429;
}

}  // namespace

const char* relayStateName(Relay::State state) {
    switch (state) {
        case Relay::State::Up:
            return "up";
        case Relay::State::Retrying:
            return "retrying";
        case Relay::State::Refused:
            return "refused";
    }
    return "up";
}

Relay::Relay(Board& board, RelaySettings settings, QObject* parent)
    : QObject(parent),
      board_(board),
      settings_(std::move(settings)),
      shown_(shownRelayAddress(settings_.to)) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    try {
        tls = relayTlsConfiguration(settings_.trustFile);
    } catch (const Error& e) {
        tlsFault_ = e.text();
    }
    link_ = std::make_unique<RelayLink>(settings_.to, tls, settings_.timeoutMs);
    connect(link_.get(), &RelayLink::answered, this, &Relay::answered);
    connect(link_.get(), &RelayLink::failed, this, &Relay::failed);
    // The cursor is looked up by the address with its secret hidden, so when only the secret
    // changes, forwarding carries on where it stopped.
    cursor_ = board_.store().relayCursor(shown_);
    // Queued: the uploader is answered first.
    connect(&board_, &Board::committed, this, &Relay::forwardNext, Qt::QueuedConnection);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &Relay::forwardNext);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &Relay::forwardNext);
    if (!tlsFault_.isEmpty()) {
        refuse(tlsFault_);
        return;
    }
    poll_.start();
    QTimer::singleShot(0, this, &Relay::forwardNext);
}

Relay::~Relay() = default;

void Relay::forwardNext() {
    // A commit or a poll tick during the backoff must not cut the wait short: sending resumes only
    // once retry_ has fired.
    if (state_ == State::Refused || retry_.isActive()) return;
    while (inFlight_ < kWindow) {
        if (inFlight_ == queue_.size()) {
            const long long after = queue_.empty() ? cursor_.forwardedId : queue_.back().id;
            const std::size_t before = queue_.size();
            try {
                board_.store().forEachAfter(
                    after, [this](const StoredRequest& r) { queue_.push_back(r); }, kReadAhead);
            } catch (const Error& e) {
                // While requests are out, the answer to one of them leads back here, so a store
                // fault needs a retry of its own only when nothing is in flight.
                if (inFlight_ == 0) retryLater(e.text());
                return;
            }
            if (queue_.size() == before) return;
        }
        // With the cursor at 40 and 41, 42 and 43 queued, the three go out naming 40, 41 and 42 as
        // the one before. After a failure inFlight_ is 0 again and 41 names 40 once more.
        const long long previous = inFlight_ == 0 ? cursor_.forwardedId : queue_[inFlight_ - 1].id;
        link_->send(
            forwardedRequest(queue_[inFlight_], previous, settings_.to, board_.store().origin()));
        ++inFlight_;
    }
}

void Relay::startOver() {
    link_->reset();
    inFlight_ = 0;
}

void Relay::answered(int status, const QByteArray& reason) {
    if (inFlight_ == 0) return;
    --inFlight_;
    const QString said = QString::number(status) + QLatin1Char(' ') + QString::fromLatin1(reason);
    if (status >= 200 && status < 300) {
        const long long id = queue_.front().id;
        const long long now = QDateTime::currentMSecsSinceEpoch();
        try {
            // The store is marked before the cursor and the queue move: if this throws, both still
            // agree that the request at the front is to be sent.
            board_.store().markForwarded(shown_, id, now);
        } catch (const Error& e) {
            // Taken there but not marked here: sent again, the public board knows it.
            startOver();
            return retryLater(e.text());
        }
        cursor_.forwardedId = id;
        ++cursor_.forwarded;
        cursor_.lastForwardedMs = now;
        queue_.pop_front();
        attempts_ = 0;
        setState(State::Up, {});
        return forwardNext();
    }
    // What was sent after it is dropped and sent again after it: the public board takes none of
    // them before this one.
    startOver();
    if (retryable(status)) return retryLater(said);
    refuse(said);
}

void Relay::failed(const QString& why, bool untrusted) {
    inFlight_ = 0;
    if (untrusted) return refuse(why);
    retryLater(why);
}

void Relay::retryLater(const QString& why) {
    ++attempts_;
    setState(State::Retrying, why);
    retry_.start(retryDelayMs(settings_, attempts_, QRandomGenerator::global()->generateDouble()));
}

void Relay::refuse(const QString& why) {
    poll_.stop();
    retry_.stop();
    setState(State::Refused, why);
}

void Relay::setState(State state, const QString& why) {
    // One line per change, not per try: a run of failed retries stays in Retrying and is announced
    // once, although lastError_ takes the newest reason each time. A refusal is announced again
    // when its reason differs.
    const bool changed = state != state_ || (state == State::Refused && why != lastError_);
    state_ = state;
    lastError_ = why;
    if (!changed) return;
    QString line =
        QStringLiteral("relay to %1: %2").arg(shown_, QLatin1String(relayStateName(state)));
    if (!why.isEmpty()) line += QStringLiteral(" (%1)").arg(why);
    emit stateChanged(line);
}

QJsonObject Relay::status() const {
    QJsonValue backlog = QJsonValue::Null;
    try {
        backlog = double(board_.store().countAfter(cursor_.forwardedId));
    } catch (const Error&) {
        // The store cannot be read now: the backlog is not known.
    }
    const auto iso = [](long long ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    };
    return QJsonObject{
        {"to", shown_},
        {"state", QLatin1String(relayStateName(state_))},
        {"forwarded", double(cursor_.forwarded)},
        {"backlog", backlog},
        {"lastError", lastError_.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(lastError_)},
        {"lastForwarded",
         cursor_.lastForwardedMs ? QJsonValue(iso(cursor_.lastForwardedMs)) : QJsonValue::Null},
    };
}

}  // namespace sokuho::board
