#include "board/qr_code_svg.h"

namespace sokuho::board {

// Built without libqrencode: the poster gives the address as text alone.
std::optional<QByteArray> qrCodeSvg(const QByteArray&) {
    return std::nullopt;
}

}  // namespace sokuho::board
