#pragma once
// The words of the uploader's protocol, spelled once for both ends: the uploader writes them into
// report URLs and cuts log lines at them, the board reads its requests by them. The timing
// application writes the same words into its web log, so none of them may change.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sokuho::wire {

// The server's scripts, each a name after the base URL.
inline constexpr std::string_view kStatusScript = "pravelon.php";        // reports, GET
inline constexpr std::string_view kDesignationScript = "settaikai.php";  // race and run, GET
inline constexpr std::string_view kMessageScript = "KivratTextMSG.php";  // text messages, POST

// The keys of a report's query.
inline constexpr std::string_view kRaceCodeKey = "tcode";
inline constexpr std::string_view kBibKey = "zek";
inline constexpr std::string_view kStatusKey = "status";
inline constexpr std::string_view kRunKey = "run";
inline constexpr std::string_view kFirstRunTimeKey = "st1";
inline constexpr std::string_view kSecondRunTimeKey = "st2";
inline constexpr std::string_view kTotalTimeKey = "ttime";
// The send stamp, the last pair of every report the uploader sends.
inline constexpr std::string_view kSendStampKey = "send";

// The form part of a text message that holds the message file.
inline constexpr std::string_view kMessagePart = "fl";

// The status values. Those ending in "-" take the run's digit after them ("DNFIN-2").
inline constexpr std::string_view kNextStarter = "NEXTSTN";
inline constexpr std::string_view kOnCourse = "START-";
inline constexpr std::string_view kDidNotStart = "DNSTT-";
inline constexpr std::string_view kDidNotFinish = "DNFIN-";
inline constexpr std::string_view kDisqualified = "DNQRF-";
inline constexpr std::string_view kFirstRunFinish = "FINISH1";
inline constexpr std::string_view kSecondRunFinish = "FINISH2";

namespace detail {

template <const std::string_view& key>
inline constexpr auto keyAndEquals = [] {
    std::array<char, key.size() + 1> bytes{};
    for (std::size_t i = 0; i < key.size(); ++i) bytes[i] = key[i];
    bytes[key.size()] = '=';
    return bytes;
}();

}  // namespace detail

// A report as it is sent: its URL (a log line, as the web log holds it), "&send=" and the send
// stamp.
inline std::string withSendStamp(std::string_view url, std::string_view stamp) {
    std::string sent;
    sent.reserve(url.size() + kSendStampKey.size() + stamp.size() + 2);
    sent.append(url).append(1, '&').append(kSendStampKey).append(1, '=').append(stamp);
    return sent;
}

// A key with its "=" ("tcode="), as a log line is searched for it: made from the key itself, so
// the key is still spelled once.
template <const std::string_view& key>
inline constexpr std::string_view keyIs{detail::keyAndEquals<key>.data(), key.size() + 1};

}  // namespace sokuho::wire
