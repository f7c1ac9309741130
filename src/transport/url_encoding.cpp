/*
 * Splits an http or https URL into its parts and escapes text for use on a request line.
 * splitHttpUrl() throws on a bad scheme, host or port and leaves the target unescaped;
 * encodeRequestTarget() escapes it when a request is written, and also cleans the URLs quoted in
 * error texts. The HttpUrl methods join the parts again for the socket, the Host header and the
 * front of a URL, each with its own rule for brackets and port.
 */
#include "transport/url_encoding.h"

#include <QString>

#include "platform/ascii.h"
#include "platform/cp932_text.h"
#include "platform/error.h"

namespace sokuho {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isHexDigit(char c) {
    return ascii::hexValue(c) >= 0;
}

bool isControlOrBlank(unsigned char c) {
    return c == ' ' || ascii::isControl(static_cast<char>(c));
}

// '%' is missing here because encodeRequestTarget() decides on it by what follows. '#' is escaped,
// so a fragment is sent as part of the target. Bytes from 0x80 up are escaped singly, whatever
// their encoding.
bool needsEscape(unsigned char c) {
    if (isControlOrBlank(c) || c >= 0x80) return true;
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
        case '#':
            return true;
        default:
            return false;
    }
}

bool isAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The URL is escaped before it is quoted, which keeps line breaks and raw bytes out of the
// message. Futile, since the same text would fail again.
[[noreturn]] void notAUrl(std::string_view url, const char* why) {
    throw Error(QStringLiteral("not a URL: %1 (%2)")
                    .arg(text::toUnicode(encodeRequestTarget(url)), QLatin1String(why)),
                Error::Retry::Futile);
}

// An empty host passes, so the caller tests for that first.
bool validRegName(std::string_view host) {
    for (char c : host) {
        if (!(isAsciiAlpha(c) || ascii::isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'))
            return false;
    }
    return true;
}

// Looks at the characters, not at their grouping. A zone such as "%eth0" is refused for its '%'.
bool validIpv6Literal(std::string_view inner) {
    if (inner.empty()) return false;
    for (char c : inner) {
        if (!(isHexDigit(c) || c == ':' || c == '.')) return false;
    }
    return true;
}

}  // namespace

std::string encodeRequestTarget(std::string_view url) {
    std::string out;
    out.reserve(url.size() + url.size() / 4);
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == '%') {
            // An escape already present is kept, so encoding twice changes nothing more: "%20"
            // stays, while "100%" becomes "100%25" and stays so.
            if (i + 2 < url.size() && isHexDigit(url[i + 1]) && isHexDigit(url[i + 2])) {
                out.append(url.substr(i, 3));
                i += 2;
            } else {
                out.append("%25");
            }
        } else if (needsEscape(c)) {
            out.push_back('%');
            // High half first: 0xE3 gives "%E3".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The brackets of "[::1]" belong to URL syntax; the connection takes the bare "::1", while
// hostHeader() keeps them.
std::string HttpUrl::connectHost() const {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

// The port is left out only when it is the scheme's own: http on 80 gives "h", http on 443 gives
// "h:443".
std::string HttpUrl::hostHeader() const {
    const int defaultPort = scheme == "https" ? 443 : 80;
    if (port == defaultPort) return host;
    return host + ':' + std::to_string(port);
}

// Unlike hostHeader(), this repeats a port that the URL spelled out, even the default one.
std::string HttpUrl::authority() const {
    std::string out = scheme + "://";
    if (!userInfo.empty()) out += userInfo + '@';
    out += host;
    if (portGiven) out += ':' + std::to_string(port);
    return out;
}

HttpUrl splitHttpUrl(std::string_view url) {
    HttpUrl parts;

    const auto colon = url.find(':');
    if (colon == std::string_view::npos) notAUrl(url, "no scheme");
    for (char c : url.substr(0, colon)) parts.scheme.push_back(ascii::toLower(c));
    if (parts.scheme != "http" && parts.scheme != "https") notAUrl(url, "not http");
    // Also ensures that authorityStart lies within the text.
    if (url.substr(colon + 1, 2) != "//") notAUrl(url, "no host");

    const std::size_t authorityStart = colon + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);

    // The authority goes into the connection and the Host header as it is, so anything that
    // could split a request line or a header is refused here, not escaped.
    for (char c : authority) {
        if (isControlOrBlank(static_cast<unsigned char>(c))) {
            throw Error(QStringLiteral("refused: the server address holds blanks, line breaks "
                                       "or control characters: %1")
                            .arg(text::toUnicode(encodeRequestTarget(url))),
                        Error::Retry::Futile);
        }
    }

    // Cut off before the port search, because userInfo may hold a colon. The last '@' counts:
    // "a@b@h" has userInfo "a@b" and host "h".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        parts.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }

    std::string_view host;
    std::string_view port;
    bool hasPortColon = false;
    // Bracketed hosts are handled apart, as the colons inside them would be taken for the port's.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) notAUrl(url, "bad host");
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') notAUrl(url, "bad host");
            hasPortColon = true;
            port = rest.substr(1);
        }
        if (!validIpv6Literal(host.substr(1, host.size() - 2))) notAUrl(url, "bad host");
    } else {
        const auto portColon = authority.rfind(':');
        if (portColon != std::string_view::npos) {
            hasPortColon = true;
            port = authority.substr(portColon + 1);
            host = authority.substr(0, portColon);
        } else {
            host = authority;
        }
        if (host.empty()) notAUrl(url, "no host");
        // This also catches a surplus colon: "a:b:80" leaves the host "a:b", and ':' is not
        // allowed in a name.
        if (!validRegName(host)) notAUrl(url, "bad host");
    }
    parts.host = std::string(host);

    parts.port = parts.scheme == "https" ? 443 : 80;
    if (hasPortColon && !port.empty()) {
        // Five digits at most keep the value within int before the range is tested.
        if (port.size() > 5) notAUrl(url, "bad port");
        int value = 0;
        for (char c : port) {
            if (!ascii::isDigit(c)) notAUrl(url, "bad port");
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) notAUrl(url, "bad port");
        parts.port = value;
        parts.portGiven = true;
    }

    parts.target = std::string(url.substr(authorityEnd));
    if (parts.target.empty() || parts.target.front() != '/') parts.target.insert(0, 1, '/');
    return parts;
}

}  // namespace sokuho
