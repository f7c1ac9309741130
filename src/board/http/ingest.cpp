/*
 * Turns requests into StoredRequest records and commits them in batches. An uploader's request
 * comes through take(), a relayed operator request through takeForwarded(); both read the relay
 * marks first, answer refusals on the spot and hand the rest to wait(). That queues one
 * commitWaiting() per batch on the event loop, which stores what has gathered by then and answers
 * each request from the outcome. A Reply may therefore be called after the method that was given
 * it has returned.
 */
#include "board/http/ingest.h"

#include <QDateTime>

#include "board/board_log.h"
#include "board/http/relay_wire.h"
#include "board/operator_request.h"
#include "platform/error.h"

namespace sokuho::board {

std::variant<StoredRequest, Answer> admitted(Script script, const HttpRequest& request,
                                             const RequestLimits& limits) {
    if (request.body.size() > limits.maxBody)
        return textAnswer(Status::PayloadTooLarge,
                          "413 request body over " + sizeText(limits.maxBody));
    StoredRequest stored;
    stored.receivedMs = QDateTime::currentMSecsSinceEpoch();
    // toIPv4Address() also succeeds for an IPv4-mapped IPv6 peer, so a client is stored under the
    // same text whichever way the socket saw it.
    bool v4 = false;
    const quint32 v4Address = request.peer.toIPv4Address(&v4);
    stored.peer = (v4 ? QHostAddress(v4Address) : request.peer).toString().toStdString();
    stored.script = scriptName(script);
    // A null query means the target had no question mark, an empty one that nothing followed it;
    // testing for null keeps the two apart in the stored target.
    const QByteArray target =
        request.path + (request.query.isNull() ? QByteArray() : '?' + request.query);
    stored.target = target.toStdString();
    if (script == Script::Message) {
        stored.contentType = request.header("Content-Type").toStdString();
        stored.body = request.body.toStdString();
    }
    const std::string fault = protocolFault(script, stored.target, stored.contentType, stored.body);
    if (!fault.empty())
        return textAnswer(Status::BadRequest, "400 " + QByteArray::fromStdString(fault));
    return stored;
}

Ingest::Ingest(Board& board, RequestLimits limits, QObject* parent)
    : QObject(parent), board_(board), limits_(limits) {}

void Ingest::take(Script script, const HttpRequest& request, const Reply& reply) {
    const auto relayed = readRelayed(request);
    if (const auto* fault = std::get_if<QByteArray>(&relayed))
        return reply(textAnswer(Status::BadRequest, "400 " + *fault));
    auto checked = admitted(script, request, limits_);
    if (const auto* refused = std::get_if<Answer>(&checked)) return reply(*refused);
    Waiting waiting{std::move(std::get<StoredRequest>(checked)), reply, std::nullopt};
    // Without marks the request is the uploader's own and keeps the receipt time admitted() gave
    // it.
    if (const auto* marks = std::get_if<Relayed>(&relayed)) {
        if (!marks->kind.empty())
            return reply(textAnswer(Status::BadRequest, "400 the uploader's script has no kind"));
        waiting.request.receivedMs = marks->receivedMs;
        waiting.mark = marks->mark;
    }
    wait(std::move(waiting));
}

bool Ingest::takeForwarded(const QByteArray& target, const HttpRequest& request,
                           const Reply& reply) {
    const auto relayed = readRelayed(request);
    // False leaves the reply uncalled, so the caller still owes the answer; after true it has been
    // given or is left to commitWaiting().
    if (std::holds_alternative<std::monostate>(relayed)) return false;
    if (const auto* fault = std::get_if<QByteArray>(&relayed)) {
        reply(textAnswer(Status::BadRequest, "400 " + *fault));
        return true;
    }
    const auto& marks = std::get<Relayed>(relayed);
    StoredRequest stored = operatorRequest("", QString(), {}, request.body, marks.receivedMs);
    stored.script = marks.kind;
    stored.target = target.toStdString();
    stored.contentType = request.header("Content-Type").toStdString();
    // The script and target must be filled in before this check, which judges the record rather
    // than the request.
    if (!isOperatorKind(stored.script) || !raceTarget(stored)) {
        reply(textAnswer(Status::BadRequest, "400 not an operator request's kind and path"));
        return true;
    }
    if (request.body.size() > limits_.maxBody) {
        reply(textAnswer(Status::PayloadTooLarge,
                         "413 request body over " + sizeText(limits_.maxBody)));
        return true;
    }
    wait(Waiting{std::move(stored), reply, marks.mark});
    return true;
}

void Ingest::wait(Waiting waiting) {
    waiting_.push_back(std::move(waiting));
    if (!commitQueued_) {
        commitQueued_ = true;
        // After the requests that arrived with this one have been read.
        QMetaObject::invokeMethod(this, &Ingest::commitWaiting, Qt::QueuedConnection);
    }
}

void Ingest::commitWaiting() {
    commitQueued_ = false;
    std::vector<Waiting> batch;
    // With the flag cleared and the queue swapped out, a request taken while this batch is being
    // answered starts a new batch instead of changing the vector being walked.
    batch.swap(waiting_);
    // The pointers stay valid because the batch is not resized after this. The marks run parallel
    // to the requests, with an empty entry for one that no relay sent.
    std::vector<StoredRequest*> requests;
    std::vector<std::optional<RelayMark>> marks;
    for (Waiting& w : batch) {
        requests.push_back(&w.request);
        marks.push_back(w.mark);
    }
    try {
        board_.commit(requests, marks);
    } catch (const Error& e) {
        // Not stored, so the uploader must send it again: 503 is what makes it retry. Why it
        // failed goes to the operator's log, not to whoever sent the request.
        qCWarning(boardLog, "%s", qUtf8Printable(e.text()));
        // The batch is committed in one call, so its failure answers every request in it with 503.
        for (Waiting& w : batch)
            w.reply(textAnswer(Status::ServiceUnavailable, "503 not stored, send it again",
                               {{"Retry-After", "1"}}));
        return;
    }
    for (Waiting& w : batch) {
        // Its predecessor is not taken yet (in flight with it, and failed): sent again after it.
        if (w.request.id == kRelayGap)
            w.reply(textAnswer(Status::ServiceUnavailable,
                               "503 the request before this one is not stored yet",
                               {{"Retry-After", "1"}}));
        else
            w.reply(textAnswer(Status::Ok, "OK"));
    }
}

}  // namespace sokuho::board
