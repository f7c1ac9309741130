/*
 * Turns a byte stream into unmasked frames with a state machine that survives between calls of
 * feed(). The head is gathered in head_ and checked twice, by checkStart at two bytes and by
 * checkLength when whole; then the payload is unmasked as it arrives, and finishFrame emits the
 * frame and resets the state for the next head. messageOpen_ and messageSize_ outlive single
 * frames, since they describe a fragmented message. A fault is final: the loop in feed() does not
 * run again.
 */
#include "board/http/client_frames.h"

#include <algorithm>

namespace sokuho::board {

namespace {

constexpr unsigned char kFinal = 0x80;
constexpr unsigned char kReserved = 0x70;
constexpr unsigned char kOpcode = 0x0F;
constexpr unsigned char kMasked = 0x80;
constexpr unsigned char kLength = 0x7F;

bool isControl(unsigned opcode) {
    return (opcode & 0x8) != 0;
}

bool isKnown(unsigned opcode) {
    // Opcode has a fixed underlying type, so casting a value without an enumerator, such as 0x3,
    // is well defined and falls through to false.
    switch (Opcode(opcode)) {
        case Opcode::Continuation:
        case Opcode::Text:
        case Opcode::Binary:
        case Opcode::Close:
        case Opcode::Ping:
        case Opcode::Pong:
            return true;
    }
    return false;
}

// The codes a peer may put in a close frame: those defined for the protocol's own use, and the
// ranges for libraries and applications. 1004-1006 and 1015 are never sent on the wire.
bool isSendableCloseCode(unsigned code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

}  // namespace

std::uint16_t closeCode(FrameFault fault) {
    return fault == FrameFault::TooLong ? 1009 : 1002;
}

FrameFault ClientFrames::checkStart() const {
    const unsigned opcode = head_[0] & kOpcode;
    const bool final = (head_[0] & kFinal) != 0;
    if ((head_[1] & kMasked) == 0) return FrameFault::Unmasked;
    if ((head_[0] & kReserved) != 0) return FrameFault::ReservedBits;  // no extension is agreed
    // Comes before the control checks because isControl looks at one bit and is also true for
    // unassigned opcodes such as 0xB.
    if (!isKnown(opcode)) return FrameFault::UnknownOpcode;
    if (isControl(opcode)) {
        if (!final) return FrameFault::FragmentedControl;
        if ((head_[1] & kLength) > 125) return FrameFault::LongControl;
        return FrameFault::None;
    }
    if (Opcode(opcode) == Opcode::Continuation && !messageOpen_)
        return FrameFault::StrayContinuation;
    if (Opcode(opcode) != Opcode::Continuation && messageOpen_)
        return FrameFault::InterruptedMessage;
    return FrameFault::None;
}

FrameFault ClientFrames::checkLength() {
    const unsigned length7 = head_[1] & kLength;
    std::uint64_t length = length7;
    if (length7 == 126) {
        // Big-endian: bytes 0x01 0x00 give 256.
        length = (std::uint64_t(head_[2]) << 8) | head_[3];
    } else if (length7 == 127) {
        length = 0;
        for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | head_[i];
    }
    const Opcode opcode = Opcode(head_[0] & kOpcode);
    if (opcode == Opcode::Close && length == 1) return FrameFault::BadClose;
    if (!isControl(unsigned(opcode))) {
        const std::size_t before = opcode == Opcode::Continuation ? messageSize_ : 0;
        // Subtracting avoids the overflow that adding a 64-bit length could cause, and cannot wrap
        // because earlier fragments passed this same check. With a limit of 1000 and 600 bytes so
        // far, a continuation may bring 400. Control frames are left out, as they may come between
        // fragments.
        if (length > maxMessage_ - before) return FrameFault::TooLong;
    }
    payloadLeft_ = length;
    return FrameFault::None;
}

void ClientFrames::finishFrame(std::vector<ClientFrame>& frames) {
    const std::string& payload = frame_.payload;
    if (frame_.opcode == Opcode::Close && payload.size() >= 2) {
        // The code is big-endian: 0x03 0xE8 is 1000. An empty close payload carries no code and is
        // accepted.
        const unsigned code = (unsigned(static_cast<unsigned char>(payload[0])) << 8) |
                              static_cast<unsigned char>(payload[1]);
        if (!isSendableCloseCode(code)) {
            fault_ = FrameFault::BadClose;
            return;
        }
    }
    if (!isControl(unsigned(frame_.opcode))) {
        // payload refers into frame_, so its size must be read before the move below.
        messageSize_ = (frame_.opcode == Opcode::Continuation ? messageSize_ : 0) + payload.size();
        messageOpen_ = !frame_.final;
        if (!messageOpen_) messageSize_ = 0;
    }
    frames.push_back(std::move(frame_));
    frame_ = ClientFrame{};
    headSize_ = 0;
    headNeeded_ = 2;
    inPayload_ = false;
}

std::vector<ClientFrame> ClientFrames::feed(std::string_view bytes) {
    std::vector<ClientFrame> frames;
    while (!bytes.empty() && fault_ == FrameFault::None) {
        if (!inPayload_) {
            while (headSize_ < headNeeded_ && !bytes.empty()) {
                head_[headSize_++] = static_cast<unsigned char>(bytes.front());
                bytes.remove_prefix(1);
                if (headSize_ != 2) continue;
                fault_ = checkStart();
                if (fault_ != FrameFault::None) return frames;
                const unsigned length7 = head_[1] & kLength;
                // Two fixed bytes, the extended length and the four mask bytes: 6, 8 or 14 in all,
                // the last filling head_ exactly.
                headNeeded_ = 2 + (length7 == 126 ? 2 : length7 == 127 ? 8 : 0) + 4;
            }
            // The input ended inside the head; the next call goes on from headSize_.
            if (headSize_ < headNeeded_) break;
            fault_ = checkLength();
            if (fault_ != FrameFault::None) return frames;
            frame_.opcode = Opcode(head_[0] & kOpcode);
            frame_.final = (head_[0] & kFinal) != 0;
            // Reserved only after checkLength has bounded the length a client claims.
            frame_.payload.reserve(std::size_t(payloadLeft_));
            maskAt_ = 0;
            inPayload_ = true;
        }
        const std::size_t take = std::size_t(std::min<std::uint64_t>(payloadLeft_, bytes.size()));
        // The mask key is the last four bytes of the head. maskAt_ keeps counting across calls, so
        // a payload split anywhere is still unmasked with the right key byte.
        const unsigned char* key = head_.data() + headNeeded_ - 4;
        for (std::size_t i = 0; i < take; ++i)
            frame_.payload.push_back(
                char(static_cast<unsigned char>(bytes[i]) ^ key[maskAt_++ % 4]));
        bytes.remove_prefix(take);
        payloadLeft_ -= take;
        // Reached with no bytes left too, so a frame with an empty payload completes as soon as
        // its head does.
        if (payloadLeft_ == 0) finishFrame(frames);
    }
    return frames;
}

}  // namespace sokuho::board
