// The board's request path over any bytes a client may send: the request reader (llhttp in its
// strict mode, with the board's limits) fed in pieces of the sizes the input's first byte picks,
// then every request read answered by the board's routes on a board of its own (reports taken,
// the API and the operator's writes), from this machine or from elsewhere as the input's second
// byte says. The answers go through the writer.
//
// Checked: each step takes some bytes or ends with a request or a refusal, never more bytes
// than it was given; after a refusal, a WebSocket or the connection's last request nothing more
// is read as a request; a request's path starts with "/", and its head and body keep to the
// limits; every request is answered exactly once (a report after its commit), and every answer
// written has one status line, headers without a bare CR or LF, and a Content-Length that is its
// body's (none for HEAD).

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "board/board.h"
#include "board/http/answer_writer.h"
#include "board/http/board_routes.h"
#include "board/http/request_reader.h"
#include "fuzz/fuzz_check.h"

using namespace sokuho::board;

namespace {

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<Board> board;
    std::unique_ptr<BoardRoutes> routes;
};

Rig& rig() {
    static Rig* made = [] {
        auto* r = new Rig;
        r->board = std::make_unique<Board>(
            std::make_unique<BoardStore>(r->dir.filePath(QStringLiteral("data"))));
        r->routes = std::make_unique<BoardRoutes>(*r->board, BoardServerConfig{});
        return r;
    }();
    return *made;
}

void checkWritten(const Answer& answer, bool head) {
    const QByteArray bytes = writtenAnswer(answer, head, false);
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    FUZZ_CHECK(bytes.startsWith("HTTP/1.1 ") && end > 0);
    const QByteArray headers = bytes.left(end + 2);
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers[i] == '\r') FUZZ_CHECK(i + 1 < headers.size() && headers[i + 1] == '\n');
        if (headers[i] == '\n') FUZZ_CHECK(i > 0 && headers[i - 1] == '\r');
    }
    FUZZ_CHECK(
        headers.contains("\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n"));
    FUZZ_CHECK(bytes.size() - end - 4 == (head ? 0 : answer.body.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const qsizetype piece = 1 + data[0] % 64 * (data[0] >= 128 ? 512 : 1);
    const bool fromHere = data[1] % 2 == 0;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2);
    const RequestLimits limits;
    RequestReader reader(limits);
    int asked = 0;
    int answered = 0;
    bool ended = false;
    for (qsizetype at = 0; at < input.size();) {
        const QByteArrayView bytes = input.sliced(at, std::min(piece, input.size() - at));
        qsizetype taken = 0;
        while (taken < bytes.size()) {
            RequestReader::Step step = reader.read(bytes.sliced(taken));
            FUZZ_CHECK(step.used >= 0 && step.used <= bytes.size() - taken);
            FUZZ_CHECK(step.used > 0 || step.request || step.refusal);
            taken += step.used;
            if (ended) FUZZ_CHECK(!step.request && !step.refusal);
            if (step.refusal) {
                checkWritten(*step.refusal, false);
                ended = true;
            }
            if (!step.request) continue;
            ReadRequest& read = *step.request;
            FUZZ_CHECK(read.request.path.startsWith('/'));
            FUZZ_CHECK(read.request.body.size() <= limits.maxBody);
            ended = read.closeAfter || read.webSocket;
            read.request.peer = QHostAddress(fromHere ? QHostAddress::LocalHost
                                                      : QHostAddress(QStringLiteral("10.0.0.7")));
            if (read.webSocket) {
                if (auto refused = rig().routes->upgradeRefusal(read.request))
                    checkWritten(*refused, false);
                continue;
            }
            ++asked;
            const bool head = read.head;
            rig().routes->answer(std::move(read.request), [&answered, head](const Answer& a) {
                ++answered;
                checkWritten(a, head);
            });
        }
        at += bytes.size();
    }
    // Reports are answered once committed, after the requests that came with them.
    for (int turn = 0; turn < 10 && answered < asked; ++turn) QCoreApplication::processEvents();
    FUZZ_CHECK(answered == asked);
    return 0;
}
