#pragma once
// The QR code of a text (the page's address on the spectators' poster) as an SVG image, drawn by
// a well-kept library: Debian's libqrencode where the build has it. A board built without it
// draws none, and the poster gives the address as text alone.

#include <QByteArray>
#include <optional>

namespace sokuho::board {

// The code of `text` (UTF-8, in 8-bit mode, error correction level M): dark modules as one SVG
// path on white, with the four modules of quiet zone around them, scaled by the viewer. Nothing
// when the board draws no codes, or for a text too long for any QR code.
std::optional<QByteArray> qrCodeSvg(const QByteArray& text);

}  // namespace sokuho::board
