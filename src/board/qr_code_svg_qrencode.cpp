#include <qrencode.h>

#include <memory>

#include "board/qr_code_svg.h"

namespace sokuho::board {

namespace {

constexpr int kQuietModules = 4;  // the margin a reader needs around the code

}  // namespace

std::optional<QByteArray> qrCodeSvg(const QByteArray& text) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return std::nullopt;
    const int width = code->width;
    const int side = width + 2 * kQuietModules;
    // One path of unit squares, each dark module a "M x y h1v1h-1z"; a run of dark modules in a
    // row is one rectangle.
    QByteArray path;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width;) {
            // The lowest bit of each module's byte says whether it is dark.
            if (!(code->data[y * width + x] & 1)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < width && (code->data[y * width + x + run] & 1)) ++run;
            path += 'M' + QByteArray::number(x + kQuietModules) + ' ' +
                    QByteArray::number(y + kQuietModules) + 'h' + QByteArray::number(run) + "v1h-" +
                    QByteArray::number(run) + 'z';
            x += run;
        }
    }
    const QByteArray size = QByteArray::number(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + size + ' ' + size +
           "\" shape-rendering=\"crispEdges\"><rect width=\"" + size + "\" height=\"" + size +
           "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path + "\"/></svg>\n";
}

}  // namespace sokuho::board
