#pragma once
// Reads the WebSocket frames a viewer sends, as their bytes arrive in whatever pieces, and says
// when they break the protocol: a frame without a mask (a client must mask every frame, or a
// page could make a browser send bytes that a proxy between reads as something else), reserved
// bits set, an unknown opcode, a control frame that is fragmented or over 125 bytes, a
// continuation that continues nothing, a close frame whose code is no code, or a message longer
// than the channel takes. Nothing is buffered beyond the frame in hand, and that frame's payload
// never exceeds the message limit, so a client cannot make the reader hold more than it allows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sokuho::board {

enum class Opcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

struct ClientFrame {
    Opcode opcode = Opcode::Text;
    bool final = true;
    std::string payload;  // unmasked
};

enum class FrameFault {
    None,
    Unmasked,
    ReservedBits,
    UnknownOpcode,
    FragmentedControl,
    LongControl,
    StrayContinuation,   // a continuation with no message open
    InterruptedMessage,  // a new message while a fragmented one is open
    BadClose,            // a close payload of one byte, or a code no endpoint may send
    TooLong,             // a message over the reader's limit
};

// The close code a fault is answered with: 1009 for a message too long, 1002 for the rest.
std::uint16_t closeCode(FrameFault fault);

class ClientFrames {
public:
    explicit ClientFrames(std::size_t maxMessage) : maxMessage_(maxMessage) {}

    // The frames these bytes complete, in order. After a fault no frame follows, however many
    // bytes do; fault() says which.
    std::vector<ClientFrame> feed(std::string_view bytes);
    FrameFault fault() const { return fault_; }

private:
    // Checks the head once its first two bytes are in, and again once it is whole.
    FrameFault checkStart() const;
    FrameFault checkLength();
    void finishFrame(std::vector<ClientFrame>& frames);

    std::size_t maxMessage_;
    std::array<unsigned char, 14> head_{};
    std::size_t headSize_ = 0;
    std::size_t headNeeded_ = 2;
    bool inPayload_ = false;
    std::uint64_t payloadLeft_ = 0;
    std::size_t maskAt_ = 0;  // the payload's offset, for the mask's key byte
    ClientFrame frame_;
    bool messageOpen_ = false;     // a fragmented text or binary message awaits its last frame
    std::size_t messageSize_ = 0;  // its bytes so far
    FrameFault fault_ = FrameFault::None;
};

}  // namespace sokuho::board
