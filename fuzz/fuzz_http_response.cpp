// The POST client's answer reader over any byte stream, then the close.
//
// Checked: the stream read whole and the stream read in small pieces (their sizes taken from
// the bytes themselves) end the same way, in every field; after the close the answer is
// complete or failed; what the reader keeps is bounded by its limits (run once with the
// defaults and once with small limits, so that the bounds are reached often). The same bytes
// sent as the body of a well-formed answer, framed by length, by chunks or by the close, are
// read as a complete answer of exactly that many body bytes.

#include <algorithm>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/http_response.h"

using namespace sokuho;
using Reader = HttpResponseReader;

namespace {

void checkSame(const Reader& a, const Reader& b) {
    FUZZ_CHECK(a.state() == b.state());
    FUZZ_CHECK(a.error() == b.error());
    FUZZ_CHECK(a.status() == b.status());
    FUZZ_CHECK(a.reason() == b.reason());
    FUZZ_CHECK(a.headers() == b.headers());
    FUZZ_CHECK(a.setCookies() == b.setCookies());
    FUZZ_CHECK(a.bodyBytes() == b.bodyBytes());
}

void checkBounded(const Reader& r, const Reader::Limits& limits, std::size_t inputSize) {
    FUZZ_CHECK(r.bodyBytes() <= inputSize);
    FUZZ_CHECK(r.reason().size() <= limits.maxLineBytes);
    FUZZ_CHECK(r.headers().size() <= limits.maxHeaders);
    std::size_t headBytes = 0;
    for (const auto& [name, value] : r.headers()) headBytes += name.size() + value.size();
    FUZZ_CHECK(headBytes <= limits.maxHeadBytes);
    std::size_t cookieBytes = 0;
    for (const auto& cookie : r.setCookies()) cookieBytes += cookie.size();
    FUZZ_CHECK(cookieBytes <= limits.maxHeadBytes * (limits.maxInterimAnswers + 1u));
    if (r.state() == Reader::State::Body || r.complete()) {
        FUZZ_CHECK(r.status() >= 200 && r.status() <= 999);
    }
    if (r.failed()) FUZZ_CHECK(!r.error().empty());
}

void run(std::string_view stream, const Reader::Limits& limits) {
    Reader whole(limits);
    const Reader::State wholeState = whole.feed(stream);
    FUZZ_CHECK(wholeState == whole.state());

    Reader pieces(limits);
    std::string_view rest = stream;
    while (!rest.empty()) {
        const std::size_t n =
            std::min<std::size_t>(rest.size(), 1 + static_cast<unsigned char>(rest.front()) % 13);
        pieces.feed(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    checkSame(whole, pieces);
    checkBounded(whole, limits, stream.size());

    whole.finish();
    pieces.finish();
    FUZZ_CHECK(whole.complete() || whole.failed());
    checkSame(whole, pieces);
    checkBounded(whole, limits, stream.size());

    // Bytes after the end change nothing.
    const Reader::State ended = whole.state();
    const auto body = whole.bodyBytes();
    FUZZ_CHECK(whole.feed(stream) == ended);
    FUZZ_CHECK(whole.bodyBytes() == body);
}

std::string hex(std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[n % 16]);
        n /= 16;
    } while (n != 0);
    return out;
}

void checkFramedBody(std::string_view body) {
    const std::string head = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n";

    Reader byLength;
    byLength.feed(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    byLength.feed(body);
    FUZZ_CHECK(byLength.complete() && byLength.bodyBytes() == body.size());

    std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (std::string_view rest = body; !rest.empty();) {
        const std::size_t n =
            std::min<std::size_t>(rest.size(), 1 + static_cast<unsigned char>(rest.back()) % 50);
        chunked.append(hex(n)).append("\r\n").append(rest.substr(0, n)).append("\r\n");
        rest.remove_prefix(n);
    }
    chunked.append("0\r\n\r\n");
    Reader byChunks;
    byChunks.feed(chunked);
    FUZZ_CHECK(byChunks.complete() && byChunks.bodyBytes() == body.size());

    Reader toClose;
    toClose.feed(head + "Connection: close\r\n\r\n");
    toClose.feed(body);
    FUZZ_CHECK(toClose.state() == Reader::State::Body);
    toClose.finish();
    FUZZ_CHECK(toClose.complete() && toClose.bodyBytes() == body.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view stream = fuzz::bytes(data, size);
    run(stream, Reader::Limits{});
    Reader::Limits small;
    small.maxLineBytes = 40;
    small.maxHeadBytes = 120;
    small.maxHeaders = 4;
    small.maxInterimAnswers = 2;
    run(stream, small);
    checkFramedBody(stream);
    return 0;
}
