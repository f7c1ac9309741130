#pragma once
// Report URLs arrive as CP932 bytes with their values inserted unescaped (the server expects
// them so). Before they go on the wire they are split, their authority is checked, and the
// request target gets the few escapes a request line cannot do without.

#include <string>
#include <string_view>

namespace sokuho {

// Percent-encodes the bytes a request target cannot carry: controls 0x00-0x1F and 0x7F, space,
// bytes from 0x80 up, and " < > \ ^ ` { | } #. A valid %XX escape is kept as it is; a "%" not
// followed by two hex digits becomes %25. Hex digits are upper case. Everything else is kept,
// so a target that needs no escape comes out byte for byte as it went in.
std::string encodeRequestTarget(std::string_view cp932Url);

struct HttpUrl {
    std::string scheme;    // "http" or "https", lower case
    std::string userInfo;  // before "@" in the authority; empty when absent
    std::string host;      // as written; an IPv6 address keeps its brackets
    int port = 80;         // the given port, else the scheme's default (80 or 443)
    bool portGiven = false;
    std::string target;  // path and query as written (not encoded), at least "/"

    // The host without IPv6 brackets, for connecting.
    std::string connectHost() const;
    // Host for a "Host" header: host, plus ":" and the port unless it is the scheme's default.
    std::string hostHeader() const;
    // scheme://[userinfo@]host[:port] as written; ready for the wire.
    std::string authority() const;
};

// Splits an http or https URL. Throws sokuho::Error when it is not one ("not a URL: ...") or
// when its scheme, host or port hold control characters, blanks or line breaks: such a URL is
// refused whole rather than written into a request line or header. Path and query may hold
// anything; they are encoded with encodeRequestTarget before they are sent.
HttpUrl splitHttpUrl(std::string_view cp932Url);

}  // namespace sokuho
