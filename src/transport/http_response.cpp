/*
 * Turns the bytes of an HTTP answer into a status, headers, cookies and a body count with a state
 * machine that can stop and resume at any byte. feed() lets step_ choose how the next bytes are
 * read: as lines gathered by takeLine() and passed to a handler, or as body bytes that are counted
 * and dropped. The handlers move step_ on, and onHeadEnd() picks how the body is framed. state_ is
 * the coarser view for callers; fail() and completeAnswer() set both together, and finish()
 * decides what a close means at the current step.
 */
#include "transport/http_response.h"

#include <algorithm>

#include "platform/ascii.h"

namespace sokuho {

namespace {

// A decimal length of up to 18 digits (far beyond any answer, far below overflow).
std::optional<std::uint64_t> parseLength(std::string_view s) {
    // " 12 " gives 12; "", "+12" and "1 2" give nothing.
    s = ascii::trimSpaceOrTab(s);
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (!ascii::isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

HttpResponseReader::State HttpResponseReader::feed(std::string_view input) {
    std::string line;
    // Each pass uses up at least one byte or ends the answer, so the loop cannot stall. Bytes left
    // over after Complete or Failed are dropped.
    while (!input.empty() && (state_ == State::Head || state_ == State::Body)) {
        switch (step_) {
            case Step::StatusLine:
            case Step::HeaderLines:
            case Step::ChunkSize:
            case Step::ChunkDataEnd:
            case Step::Trailers: {
                // False means an unfinished line or one that is too long; takeLine() has emptied
                // the input in both cases, which ends the loop.
                if (!takeLine(input, line)) break;
                if (step_ == Step::StatusLine) {
                    onStatusLine(line);
                } else if (step_ == Step::HeaderLines) {
                    onHeaderLine(line);
                } else if (step_ == Step::ChunkSize) {
                    onChunkSizeLine(line);
                } else if (step_ == Step::ChunkDataEnd) {
                    // The line break after a chunk's data must follow at once: with size 3 and
                    // "abcd", the "d" is left in this line and the answer fails.
                    if (line.empty()) {
                        step_ = Step::ChunkSize;
                    } else {
                        fail("a chunk of the answer is longer than announced");
                    }
                } else {  // Trailers: counted against the head limit, otherwise unused
                    headBytes_ += line.size() + 1;
                    if (line.empty()) {
                        completeAnswer();
                    } else if (headBytes_ > limits_.maxHeadBytes) {
                        fail("the answer's trailer is too large");
                    }
                }
                break;
            }
            case Step::FixedBody:
            case Step::ChunkData: {
                // The minimum is taken in 64 bits because remaining_ may exceed size_t; the result
                // is no larger than the input, so the cast back loses nothing.
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(remaining_, static_cast<std::uint64_t>(input.size())));
                input.remove_prefix(n);
                remaining_ -= n;
                bodyBytes_ += n;
                if (remaining_ == 0) {
                    if (step_ == Step::FixedBody) {
                        completeAnswer();
                    } else {
                        step_ = Step::ChunkDataEnd;
                    }
                }
                break;
            }
            case Step::BodyToClose:
                bodyBytes_ += input.size();
                input = {};
                break;
            // Done is set together with Complete or Failed, which already end the loop.
            case Step::Done:
                input = {};
                break;
        }
    }
    return state_;
}

HttpResponseReader::State HttpResponseReader::finish() {
    if (state_ == State::Complete || state_ == State::Failed) return state_;
    // Without a length or chunks the close is the regular end of the body; at the other open steps
    // it means that bytes are lacking.
    if (step_ == Step::BodyToClose) {
        completeAnswer();
    } else if (state_ == State::Head) {
        // These three values are also reset after an interim answer, so a close right after a 100
        // reads as no answer too.
        fail(status_ == 0 && pending_.empty() && headBytes_ == 0
                 ? "the connection closed without an answer"
                 : "the connection closed before the answer's head was complete");
    } else {
        fail("the connection closed before the answer's body was complete");
    }
    return state_;
}

std::optional<std::string> HttpResponseReader::header(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        if (ascii::equalNoCase(key, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpResponseReader::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers_) {
        if (ascii::equalNoCase(key, name)) values.push_back(value);
    }
    return values;
}

// The limit is tested before anything is appended, so pending_ stays within maxLineBytes. With
// 8000 bytes pending and a limit of 8192, a newline at offset 192 passes and one at 193 fails. A
// carriage return counts towards the length but is cut from the line, and a bare newline ends a
// line as well.
bool HttpResponseReader::takeLine(std::string_view& input, std::string& line) {
    const auto newline = input.find('\n');
    if (newline == std::string_view::npos) {
        if (pending_.size() + input.size() > limits_.maxLineBytes) {
            fail("a line of the answer is too long");
        } else {
            pending_.append(input);
        }
        input = {};
        return false;
    }
    if (pending_.size() + newline > limits_.maxLineBytes) {
        fail("a line of the answer is too long");
        input = {};
        return false;
    }
    line.assign(pending_);
    line.append(input.substr(0, newline));
    pending_.clear();
    input.remove_prefix(newline + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Status, headers and headComplete_ are left as they are, so a failure in the body does not hide a
// head that was read.
void HttpResponseReader::fail(std::string why) {
    state_ = State::Failed;
    step_ = Step::Done;
    error_ = std::move(why);
    pending_.clear();
}

void HttpResponseReader::onStatusLine(const std::string& line) {
    // Blank lines are counted as well, one byte each, so a stream of nothing else still runs into
    // maxHeadBytes.
    headBytes_ += line.size() + 1;
    if (headBytes_ > limits_.maxHeadBytes) return fail("the answer's head is too large");
    // Blank lines before a status line are left over from an earlier answer; pass them over.
    if (line.empty()) return;

    std::string_view rest(line);
    if (rest.substr(0, 5) != "HTTP/") return fail("not an HTTP answer");
    rest.remove_prefix(5);
    std::size_t versionLength = 0;
    while (versionLength < rest.size() &&
           (ascii::isDigit(rest[versionLength]) || rest[versionLength] == '.'))
        ++versionLength;
    // "HTTP/1.1 200 OK" stops at the blank after "1.1". The version's value is not judged, but it
    // must be there and be followed by a blank.
    if (versionLength == 0 || versionLength >= rest.size() ||
        !ascii::isSpaceOrTab(rest[versionLength]))
        return fail("not an HTTP answer");
    rest = ascii::trimSpaceOrTab(rest.substr(versionLength));
    // Exactly three digits: "200" without a reason passes, "20" and "2000" do not.
    if (rest.size() < 3 || !ascii::isDigit(rest[0]) || !ascii::isDigit(rest[1]) ||
        !ascii::isDigit(rest[2]) || (rest.size() > 3 && !ascii::isSpaceOrTab(rest[3])))
        return fail("not an HTTP answer");
    const int status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    // Refusing 099 and below also keeps status_ == 0 free to mean that no status line has been
    // read.
    if (status < 100) return fail("not an HTTP answer");

    status_ = status;
    reason_ = std::string(ascii::trimSpaceOrTab(rest.substr(3)));
    headers_.clear();
    step_ = Step::HeaderLines;
}

void HttpResponseReader::onHeaderLine(const std::string& line) {
    headBytes_ += line.size() + 1;
    if (headBytes_ > limits_.maxHeadBytes) return fail("the answer's head is too large");
    if (line.empty()) return onHeadEnd();

    // Tested before the colon search, since a folded line may hold a colon of its own. "X: a"
    // followed by "  b" gives the value "a b"; a fold before the first header is dropped.
    if (ascii::isSpaceOrTab(line.front())) {
        // An old-style folded line continues the header before it.
        if (!headers_.empty()) {
            const auto more = ascii::trimSpaceOrTab(line);
            if (!more.empty()) {
                auto& value = headers_.back().second;
                if (!value.empty()) value.push_back(' ');
                value.append(more);
            }
        }
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;  // not a header; passed over
    const std::string_view name = std::string_view(line).substr(0, colon);
    // A blank in the name, as in "Content-Length : 5", makes the line count as no header.
    for (char c : name) {
        if (ascii::isSpaceOrTab(c)) return;
    }
    if (headers_.size() >= limits_.maxHeaders) return fail("the answer has too many headers");
    headers_.emplace_back(
        std::string(name),
        std::string(ascii::trimSpaceOrTab(std::string_view(line).substr(colon + 1))));
}

// Sorts interim from final answers, then settles the body's framing in a fixed order: statuses
// without a body, Transfer-Encoding, Content-Length, close. When both headers are present the
// length is not even parsed.
void HttpResponseReader::onHeadEnd() {
    // Done before the interim branch clears headers_, or the cookies of a 1xx answer would be
    // lost.
    for (auto& value : headerValues("Set-Cookie")) setCookies_.push_back(std::move(value));

    if (status_ < 200) {
        // With the default limit, 16 interim answers pass and the 17th fails.
        if (++interimAnswers_ > limits_.maxInterimAnswers) return fail("too many interim answers");
        status_ = 0;
        reason_.clear();
        headers_.clear();
        headBytes_ = 0;
        step_ = Step::StatusLine;
        return;
    }

    state_ = State::Body;
    // Set before the framing is examined, so an unreadable Content-Length fails the answer but
    // leaves its status usable.
    headComplete_ = true;
    if (status_ == 204 || status_ == 304) return completeAnswer();

    const auto codings = headerValues("Transfer-Encoding");
    // "gzip, chunked" is read as chunks, "chunked, gzip" up to the close.
    if (!codings.empty()) {
        // Chunked only when it is the last coding; any other framing runs to the close.
        std::string_view last(codings.back());
        if (const auto comma = last.rfind(','); comma != std::string_view::npos)
            last.remove_prefix(comma + 1);
        step_ = ascii::equalNoCase(ascii::trimSpaceOrTab(last), "chunked") ? Step::ChunkSize
                                                                           : Step::BodyToClose;
        return;
    }

    std::optional<std::uint64_t> length;
    // Repeated lengths must agree, or the end of the body would be ambiguous: "5, 5" gives 5,
    // while "5, 6" fails, and so does "5," for its empty last item.
    for (const auto& value : headerValues("Content-Length")) {
        std::string_view list(value);
        while (true) {
            const auto comma = list.find(',');
            const auto one = parseLength(list.substr(0, comma));
            if (!one || (length && *length != *one))
                return fail("the answer's Content-Length is not readable");
            length = one;
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    if (!length) {
        step_ = Step::BodyToClose;
    } else if (*length == 0) {
        completeAnswer();
    } else {
        remaining_ = *length;
        step_ = Step::FixedBody;
    }
}

void HttpResponseReader::onChunkSizeLine(const std::string& line) {
    std::string_view size(line);
    // Chunk extensions are cut off: "1A;x=y" gives 26.
    if (const auto end = size.find(';'); end != std::string_view::npos) size = size.substr(0, end);
    size = ascii::trimSpaceOrTab(size);
    // Fifteen hex digits are 60 bits, so the sum below cannot overflow.
    if (size.empty() || size.size() > 15) return fail("a chunk size of the answer is not readable");
    std::uint64_t value = 0;
    for (char c : size) {
        const int digit = ascii::hexValue(c);
        if (digit < 0) return fail("a chunk size of the answer is not readable");
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    if (value == 0) {
        // The trailer gets a head limit of its own, whatever the headers used up.
        headBytes_ = 0;
        step_ = Step::Trailers;
    } else {
        remaining_ = value;
        step_ = Step::ChunkData;
    }
}

void HttpResponseReader::completeAnswer() {
    state_ = State::Complete;
    step_ = Step::Done;
    pending_.clear();
}

}  // namespace sokuho
