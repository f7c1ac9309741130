/*
 * Reads a multipart body in one forward pass. formBoundary takes the boundary from the
 * Content-Type header, and readMultipart uses it to walk from delimiter to delimiter, copying each
 * part's data and the headers it knows. Both read quoted parameters through headerParameters. The
 * first error ends the reading, and the parts gathered so far are dropped.
 */
#include "board/multipart_reader.h"

#include <algorithm>

#include "platform/ascii.h"

namespace sokuho::board {

namespace {

// `; name=value` parameters of a header value after its first token, in order. A quoted value
// ends at the next quote (a backslash escapes the character after it).
std::vector<std::pair<std::string, std::string>> headerParameters(std::string_view value) {
    std::vector<std::pair<std::string, std::string>> params;
    auto semi = value.find(';');
    while (semi != std::string_view::npos) {
        value.remove_prefix(semi + 1);
        const auto eq = value.find('=');
        if (eq == std::string_view::npos) break;
        std::string name(ascii::trimSpaceOrTab(value.substr(0, eq)));
        // Names are lowered here, so callers compare them with lower-case text. Values keep their
        // case.
        std::transform(name.begin(), name.end(), name.begin(), ascii::toLower);
        value.remove_prefix(eq + 1);
        value = ascii::trimSpaceOrTab(value);
        std::string v;
        if (!value.empty() && value.front() == '"') {
            std::size_t i = 1;
            // The closing quote is found before the next semicolon is looked for, so name="a;b"
            // gives the value a;b in one piece.
            for (; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                v.push_back(value[i]);
            }
            // Without a closing quote i stops at the end of the value, and i + 1 would lie beyond
            // it; remove_prefix must not go that far.
            value.remove_prefix(std::min(value.size(), i + 1));
            semi = value.find(';');
        } else {
            semi = value.find(';');
            v = std::string(ascii::trimSpaceOrTab(value.substr(0, semi)));
        }
        params.emplace_back(std::move(name), std::move(v));
    }
    return params;
}

// The first parameter of that name wins. An absent one and an empty one both give the empty text.
std::string parameter(std::string_view headerValue, std::string_view name) {
    for (auto& [n, v] : headerParameters(headerValue)) {
        if (n == name) return v;
    }
    return {};
}

MultipartError error(std::string reason) {
    return MultipartError{std::move(reason)};
}

}  // namespace

std::variant<std::string, MultipartError> formBoundary(std::string_view contentType) {
    contentType = ascii::trimSpaceOrTab(contentType);
    const std::string_view type =
        ascii::trimSpaceOrTab(contentType.substr(0, contentType.find(';')));
    if (!ascii::equalNoCase(type, "multipart/form-data")) return error("not multipart/form-data");
    bool found = false;
    std::string boundary;
    for (auto& [n, v] : headerParameters(contentType)) {
        if (n == "boundary") {
            found = true;
            boundary = v;
            break;
        }
    }
    if (!found || boundary.empty()) return error("no boundary");
    if (boundary.size() > 70) return error("boundary longer than 70 bytes");
    return boundary;
}

std::variant<std::vector<FormPart>, MultipartError> readMultipart(std::string_view body,
                                                                  std::string_view boundary) {
    if (boundary.empty()) return error("no boundary");
    const std::string delimiter = "--" + std::string(boundary);
    // The CR LF before a delimiter belongs to the delimiter, so it is not counted as part data.
    const std::string nextDelimiter = "\r\n" + delimiter;

    std::size_t pos;
    // At the very start of the body no CR LF precedes the delimiter, so this case is tested apart.
    if (body.substr(0, delimiter.size()) == delimiter) {
        pos = delimiter.size();
    } else {
        const auto first = body.find(nextDelimiter);
        if (first == std::string_view::npos) return error("no opening boundary");
        pos = first + nextDelimiter.size();
    }

    std::vector<FormPart> parts;
    for (;;) {
        // After a delimiter: "--" closes the body; otherwise optional blanks and CR LF.
        if (body.substr(pos, 2) == "--") return parts;
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        // Text that merely begins with the delimiter also lands here: with the boundary X, a line
        // "--XY" is an error and not data.
        if (body.substr(pos, 2) != "\r\n") return error("boundary line not ended by CR LF");
        pos += 2;
        // Tested after the closing "--", so a body of exactly kMaxFormParts parts is still
        // accepted.
        if (parts.size() == kMaxFormParts) return error("too many parts");

        const auto headersEnd = body.find("\r\n\r\n", pos);
        // A part without headers starts straight with the empty line.
        const bool noHeaders = body.substr(pos, 2) == "\r\n";
        // For a part without headers, headersEnd may have matched an empty line inside the data,
        // so it is ignored.
        const std::size_t headerBlockEnd = noHeaders ? pos : headersEnd;
        if (!noHeaders && headersEnd == std::string_view::npos)
            return error("part headers not ended");
        // Must follow the npos test above, or the subtraction would give a huge length for unended
        // headers.
        if (headerBlockEnd - pos > kMaxPartHeaderBytes) return error("part headers too long");

        FormPart part;
        std::string_view headers = body.substr(pos, headerBlockEnd - pos);
        while (!headers.empty()) {
            const auto eol = headers.find("\r\n");
            const std::string_view line = headers.substr(0, eol);
            // The block excludes its final CR LF, so the last header line has no line end and
            // empties the view.
            headers = eol == std::string_view::npos ? std::string_view{} : headers.substr(eol + 2);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) return error("part header without colon");
            const std::string_view name = ascii::trimSpaceOrTab(line.substr(0, colon));
            const std::string_view value = ascii::trimSpaceOrTab(line.substr(colon + 1));
            if (ascii::equalNoCase(name, "Content-Disposition")) {
                part.name = parameter(value, "name");
                part.fileName = parameter(value, "filename");
            } else if (ascii::equalNoCase(name, "Content-Type")) {
                part.contentType = std::string(value);
            }
        }
        // Skips CR LF twice after headers, once without. For "--X\r\n\r\n\r\n--X--", pos is 5 and
        // the data starts at 7, where the next delimiter is found at once: the part is empty, and
        // pos moves to 12, at the closing "--".
        const std::size_t dataStart = headerBlockEnd + (noHeaders ? 2 : 4);
        const auto dataEnd = body.find(nextDelimiter, dataStart);
        if (dataEnd == std::string_view::npos) return error("part not closed by a boundary");
        part.data = std::string(body.substr(dataStart, dataEnd - dataStart));
        parts.push_back(std::move(part));
        pos = dataEnd + nextDelimiter.size();
    }
}

}  // namespace sokuho::board
