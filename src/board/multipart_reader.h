#pragma once
// Qt parses the HTTP request but not a multipart/form-data body, so the board reads the text
// message's body itself. Its input comes from the network: every length is checked against the
// body and the number of parts is bounded, so no body can make it read out of bounds or grow
// without end.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sokuho::board {

struct FormPart {
    std::string name;         // the "name" parameter of Content-Disposition
    std::string fileName;     // the "filename" parameter; empty when absent
    std::string contentType;  // the part's Content-Type as written; empty when absent
    std::string data;         // the part's bytes, exactly as between its headers and the delimiter
};

struct MultipartError {
    std::string reason;  // readable, for the answer and the tests
};

inline constexpr std::size_t kMaxFormParts = 16;
inline constexpr std::size_t kMaxPartHeaderBytes = 4096;

// The boundary of a Content-Type header such as `multipart/form-data; boundary=XYZ` (the value
// may be quoted), or an error when the type is not multipart/form-data or the boundary is
// missing, empty or longer than 70 bytes.
std::variant<std::string, MultipartError> formBoundary(std::string_view contentType);

// The parts of a body delimited by `boundary`. The body must open with the first delimiter
// (a preamble before it is allowed) and end with the closing one; anything after that is
// ignored, as the format says.
std::variant<std::vector<FormPart>, MultipartError> readMultipart(std::string_view body,
                                                                  std::string_view boundary);

}  // namespace sokuho::board
