// The board's multipart reader over any Content-Type and body, and the text message read from
// them.
//
// Checked: a boundary taken from a Content-Type is 1 to 70 bytes; a body read into parts has
// at most kMaxFormParts, each part's bytes lie in the body and hold no delimiter; the parts
// written out again in the uploader's form read back the same; reading the message never fails,
// and gives a message or a reason.

#include <string>
#include <variant>

#include "board/ingest_report.h"
#include "board/multipart_reader.h"
#include "fuzz_check.h"

using namespace sokuho::board;

namespace {

bool plainName(const std::string& s) {
    for (const char c : s) {
        if (c == '"' || c == '\\' || c == '\r' || c == '\n') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fuzz::fields(fuzz::bytes(data, size), 2);
    const std::string_view contentType = f[0];
    const std::string_view body = f[1];

    const auto boundaryOr = formBoundary(contentType);
    std::string boundary = "b";
    if (const auto* b = std::get_if<std::string>(&boundaryOr)) {
        FUZZ_CHECK(!b->empty() && b->size() <= 70);
        boundary = *b;
    }
    const auto partsOr = readMultipart(body, boundary);
    if (const auto* parts = std::get_if<std::vector<FormPart>>(&partsOr)) {
        FUZZ_CHECK(parts->size() <= kMaxFormParts);
        std::string again;
        bool plain = true;
        for (const FormPart& p : *parts) {
            FUZZ_CHECK(body.find(p.data) != std::string_view::npos);
            FUZZ_CHECK(p.data.find("\r\n--" + boundary) == std::string::npos);
            plain = plain && plainName(p.name) && plainName(p.fileName) && plainName(p.contentType);
            again += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p.name +
                     "\"; filename=\"" + p.fileName + "\"\r\nContent-Type: " + p.contentType +
                     "\r\n\r\n" + p.data + "\r\n";
        }
        again += "--" + boundary + "--\r\n";
        // Header texts with quotes or line breaks cannot be written back as they were read.
        if (plain) {
            const auto back = readMultipart(again, boundary);
            const auto* list = std::get_if<std::vector<FormPart>>(&back);
            FUZZ_CHECK(list && list->size() == parts->size());
            for (std::size_t i = 0; i < list->size(); ++i) {
                FUZZ_CHECK((*list)[i].data == (*parts)[i].data);
                FUZZ_CHECK((*list)[i].name == (*parts)[i].name);
            }
        }
    }

    StoredRequest r;
    r.script = "KivratTextMSG.php";
    r.target = "/zefa/KivratTextMSG.php?send=9:05:07";
    r.contentType = std::string(contentType);
    r.body = std::string(body);
    const Report report = interpret(r);
    FUZZ_CHECK(report.kind == Report::Kind::Message || !report.reason.empty());
    const bool readable = std::holds_alternative<std::string>(boundaryOr) &&
                          std::holds_alternative<std::vector<FormPart>>(partsOr);
    FUZZ_CHECK(protocolFault(Script::Message, r.target, r.contentType, r.body).empty() == readable);
    return 0;
}
