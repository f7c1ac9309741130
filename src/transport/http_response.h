#pragma once
// Reads an HTTP/1.x answer from bytes as they arrive, in pieces of any size. Pure: no sockets,
// no clocks, so it can be driven by any byte stream. Interim 1xx answers are skipped, the body
// is counted and dropped (by Content-Length, chunked, or up to the close). Every input ends in
// a definite state: lines and headers are bounded, nothing is buffered without limit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sokuho {

class HttpResponseReader {
public:
    enum class State {
        Head,      // status line and headers still coming
        Body,      // headers read, body still coming
        Complete,  // the whole answer is in; later bytes are ignored
        Failed,    // not a readable answer; see error()
    };

    struct Limits {
        std::size_t maxLineBytes = 8 * 1024;
        std::size_t maxHeadBytes = 64 * 1024;  // status line and headers of one answer
        std::size_t maxHeaders = 100;
        int maxInterimAnswers = 16;
    };

    HttpResponseReader() = default;
    explicit HttpResponseReader(Limits limits) : limits_(limits) {}

    // Takes the next bytes of the stream. Returns the state after them.
    State feed(std::string_view bytes);
    // The peer closed the stream: completes a body read up to the close, fails anything else
    // that is still open.
    State finish();

    State state() const { return state_; }
    bool complete() const { return state_ == State::Complete; }
    bool failed() const { return state_ == State::Failed; }
    // The final answer's status line and headers are in, whatever the body did after them.
    bool headComplete() const { return headComplete_; }
    const std::string& error() const { return error_; }

    // Status and headers of the final answer (valid from Body on).
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    // In arrival order; names as sent, values with surrounding blanks removed.
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    // First value of a header, name compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> headerValues(std::string_view name) const;
    // Set-Cookie values met in every answer, interim ones included, in order.
    const std::vector<std::string>& setCookies() const { return setCookies_; }
    std::uint64_t bodyBytes() const { return bodyBytes_; }

private:
    enum class Step {
        StatusLine,
        HeaderLines,
        FixedBody,
        BodyToClose,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailers,
        Done,
    };

    // Takes one line out of pending_ + input; false when no whole line is there yet.
    bool takeLine(std::string_view& input, std::string& line);
    void fail(std::string why);
    void onStatusLine(const std::string& line);
    void onHeaderLine(const std::string& line);
    void onHeadEnd();
    void onChunkSizeLine(const std::string& line);
    void completeAnswer();

    Limits limits_;
    State state_ = State::Head;
    Step step_ = Step::StatusLine;
    std::string error_;
    std::string pending_;  // a line begun in an earlier piece
    std::size_t headBytes_ = 0;
    int interimAnswers_ = 0;

    bool headComplete_ = false;
    int status_ = 0;
    std::string reason_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<std::string> setCookies_;
    std::uint64_t remaining_ = 0;
    std::uint64_t bodyBytes_ = 0;
};

}  // namespace sokuho
