#include "board/http/live_channel.h"

#include "board/board_json.h"
#include "board/http/live_socket.h"

namespace sokuho::board {

LiveChannel::LiveChannel(const Board& board, int heartbeatMs, QObject* parent)
    : QObject(parent),
      board_(board),
      pacer_([this](const Changes& changes) { sendNotices(changes); }),
      heartbeatFrames_(serverFrame(Opcode::Ping, {}) + serverFrame(Opcode::Text, beatNotice())) {
    // Taken at once: the notices are only queued here and go out from the next turn of the
    // event loop, so the reports that made the change are answered first all the same.
    connect(&board_, &Board::changed, &pacer_, &NoticePacer::add);
    heartbeat_.setInterval(heartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, [this] { live_.heartbeat(heartbeatFrames_); });
    connect(&live_, &LiveNotices::emptied, &heartbeat_, &QTimer::stop);
}

void LiveChannel::accept(QTcpSocket* socket, QByteArrayView key, const QByteArray& after) {
    auto* viewer = new LiveSocket(socket);
    live_.add(viewer);
    viewer->start(key, after);
    if (heartbeat_.interval() > 0 && !heartbeat_.isActive()) heartbeat_.start();
}

void LiveChannel::sendNotices(const Changes& changes) {
    const Standings& standings = board_.state().standings();
    for (const auto& [race, run] : changes.runs) {
        const RaceRecord* r = standings.race(race);
        const RunRecord* rr = r ? r->find(run) : nullptr;
        live_.send(runNotice(race, run, rr ? rr->version : 0));
    }
    for (const QString& race : changes.races) live_.send(raceNotice(race, board_.state().lastId()));
    if (changes.message) live_.send(messageNotice(standings.message().version));
    if (changes.designated && standings.designated())
        live_.send(designatedNotice(*standings.designated(), standings.designatedVersion()));
}

}  // namespace sokuho::board
