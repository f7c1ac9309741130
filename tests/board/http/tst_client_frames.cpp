// The viewer's frames as the board reads them: masked frames unmasked, whether their bytes come
// in one read or one byte per read, and each way a client can break the protocol refused
// before any frame after it (or any byte of an over-long payload) is kept.

#include <QtTest>

#include "board/http/client_frames.h"

using namespace sokuho::board;

// Checks the reader with a table of byte streams. Each row pairs bytes, built by a small encoder
// that plays the client, with the frames that must come out and the fault that must be left
// behind. The test gives every row to two new readers, once in one piece and once byte by byte,
// and expects the same result from both. The metatype declaration lets the fault be a column of
// that table.
Q_DECLARE_METATYPE(FrameFault)

namespace {

// The rows of 1024, 1025 and 1000 + 25 bytes are chosen around this value, so change them
// together.
constexpr std::size_t kLimit = 1024;

// One frame as a client puts it on the wire: masked with a fixed key unless told otherwise.
// `length` stands in for the payload's own size in the head (to announce what never comes).
QByteArray wire(unsigned opcode, const QByteArray& payload, bool final = true, bool masked = true,
                unsigned reserved = 0, qint64 length = -1) {
    // An announced length changes only the head; the bytes appended below are still those of
    // `payload`.
    const quint64 n = length < 0 ? quint64(payload.size()) : quint64(length);
    QByteArray out;
    out += char((final ? 0x80 : 0) | reserved | opcode);
    const char mask = masked ? char(0x80) : char(0);
    // The shortest form that fits is used: 1024 is 0x0400, so a masked frame carries 0xFE (0x80 |
    // 126), then 04 00.
    if (n < 126) {
        out += char(mask | char(n));
    } else if (n <= 0xFFFF) {
        out += char(mask | 126);
        out += char(n >> 8);
        out += char(n & 0xFF);
    } else {
        out += char(mask | 127);
        // Highest byte first: 1 << 40 becomes 00 00 01 00 00 00 00 00.
        for (int shift = 56; shift >= 0; shift -= 8) out += char((n >> shift) & 0xFF);
    }
    const char key[4] = {0x37, char(0xFA), 0x21, 0x3D};
    if (masked) out += QByteArray(key, 4);
    // The key repeats every four bytes, and the same XOR undoes it: 'h' (0x68) goes out as 0x5F.
    for (qsizetype i = 0; i < payload.size(); ++i)
        out += masked ? char(payload[i] ^ key[i % 4]) : payload[i];
    return out;
}

QByteArray closePayload(unsigned code, const QByteArray& reason = {}) {
    // The code goes highest byte first: 1000 is 0x03E8, sent as 03 E8.
    return QByteArray(1, char(code >> 8)) + char(code & 0xFF) + reason;
}

// "opcode payload" for each frame, a "+" after the opcode of a frame that is not final.
QList<QByteArray> described(const std::vector<ClientFrame>& frames) {
    QList<QByteArray> out;
    for (const ClientFrame& f : frames)
        out << QByteArray::number(int(f.opcode)) + (f.final ? "" : "+") + ' ' +
                   QByteArray(f.payload.data(), qsizetype(f.payload.size()));
    return out;
}

}  // namespace

class TstClientFrames : public QObject {
    Q_OBJECT
private slots:
    void readsAndRefuses_data();
    void readsAndRefuses();
};

// Where a row expects a fault, `frames` lists what was complete before it, which must still be
// handed out.
void TstClientFrames::readsAndRefuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<FrameFault>("fault");

    const QByteArray big(1000, 'a');
    using L = QList<QByteArray>;
    QTest::newRow("masked text") << wire(1, "hello") << L{"1 hello"} << FrameFault::None;
    QTest::newRow("masked ping, then an empty pong")
        << wire(9, "are you there") + wire(10, "") << L{"9 are you there", "10 "}
        << FrameFault::None;
    QTest::newRow("masked close with a code and a reason")
        << wire(8, closePayload(1000, "bye")) << L{"8 " + closePayload(1000, "bye")}
        << FrameFault::None;
    QTest::newRow("close without a payload") << wire(8, "") << L{"8 "} << FrameFault::None;
    QTest::newRow("text with a 16-bit length, at the limit")
        << wire(1, QByteArray(1024, 'b')) << L{"1 " + QByteArray(1024, 'b')} << FrameFault::None;
    // The ping must not end the open message, or the last frame would be a stray continuation.
    QTest::newRow("a fragmented message with a ping between its fragments")
        << wire(1, "hel", false) + wire(9, "x") + wire(0, "lo") << L{"1+ hel", "9 x", "0 lo"}
        << FrameFault::None;

    QTest::newRow("unmasked text") << wire(1, "hello", true, false) << L{} << FrameFault::Unmasked;
    QTest::newRow("unmasked close")
        << wire(8, closePayload(1000), true, false) << L{} << FrameFault::Unmasked;
    // The third frame is well formed, yet must not appear, because the fault ends reading.
    QTest::newRow("a masked frame, then an unmasked one, then a masked one")
        << wire(1, "one") + wire(1, "two", true, false) + wire(1, "three") << L{"1 one"}
        << FrameFault::Unmasked;
    QTest::newRow("reserved bit") << wire(1, "x", true, true, 0x40) << L{}
                                  << FrameFault::ReservedBits;
    QTest::newRow("unknown data opcode") << wire(3, "x") << L{} << FrameFault::UnknownOpcode;
    QTest::newRow("unknown control opcode") << wire(0xB, "x") << L{} << FrameFault::UnknownOpcode;
    // 126 is the first size past the limit for control frames.
    QTest::newRow("ping over 125 bytes")
        << wire(9, QByteArray(126, 'p')) << L{} << FrameFault::LongControl;
    QTest::newRow("fragmented ping") << wire(9, "p", false) << L{} << FrameFault::FragmentedControl;
    QTest::newRow("continuation of nothing")
        << wire(0, "x") << L{} << FrameFault::StrayContinuation;
    QTest::newRow("new message inside a fragmented one")
        << wire(1, "a", false) + wire(2, "b") << L{"1+ a"} << FrameFault::InterruptedMessage;
    QTest::newRow("close of one byte") << wire(8, "\x03") << L{} << FrameFault::BadClose;
    // 1005 is reserved for reporting a close that had no code, so it may not be on the wire.
    QTest::newRow("close with a code never sent")
        << wire(8, closePayload(1005)) << L{} << FrameFault::BadClose;
    QTest::newRow("text over the limit")
        << wire(1, QByteArray(1025, 'c')) << L{} << FrameFault::TooLong;
    // Each fragment fits alone, but 1000 + 25 = 1025 passes the limit, which holds for the whole
    // message.
    QTest::newRow("fragments over the limit together")
        << wire(1, big, false) + wire(0, QByteArray(25, 'd')) << L{"1+ " + big}
        << FrameFault::TooLong;
    // No payload follows, so a reader that waited for it would report no fault.
    QTest::newRow("64-bit length, refused from its head alone")
        << wire(2, "", true, true, 0, qint64(1) << 40) << L{} << FrameFault::TooLong;
}

void TstClientFrames::readsAndRefuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(FrameFault, fault);

    ClientFrames whole(kLimit);
    QCOMPARE(described(whole.feed(std::string_view(bytes.constData(), bytes.size()))), frames);
    QCOMPARE(whole.fault(), fault);

    // Bytes after a fault are still fed here, so the reader must keep its first fault and return
    // no more frames.
    ClientFrames byByte(kLimit);
    std::vector<ClientFrame> read;
    for (const char c : bytes)
        for (ClientFrame& f : byByte.feed(std::string_view(&c, 1))) read.push_back(std::move(f));
    QCOMPARE(described(read), frames);
    QCOMPARE(byByte.fault(), fault);
}

QTEST_GUILESS_MAIN(TstClientFrames)
#include "tst_client_frames.moc"
