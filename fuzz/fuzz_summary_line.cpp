// The result panel's line for one log line, over any bytes.
//
// Checked: no line when the bib text is "p:/" (so the line holds "p:/"); otherwise the bib
// label, a bib of at most 3 bytes taken from the line, one run label and a time taken from
// the line, each followed by a blank; nothing longer than the labels and the line itself.
// Then the input cut at NUL bytes into a bib and two run times and put into a finish line of the
// log's shape: the summary shows that bib (its first 3 bytes) and the second-run time when
// there is one, else the first-run time.

#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/cp932_text.h"
#include "upload/summary_line.h"

using namespace sokuho;

namespace {

const std::string bibLabel = text::cp932("ビブナンバー ");
const std::string firstRunLabel = text::cp932(" １本目タイム ");
const std::string secondRunLabel = text::cp932(" ２本目タイム ");

bool holdsKey(std::string_view value) {
    for (std::string_view key : {"zek=", "st1=", "st2=", "ttime="}) {
        if (value.find(key) != std::string_view::npos) return true;
    }
    return false;
}

void checkFinishLine(std::string_view bib, std::string_view firstRun, std::string_view secondRun) {
    if (holdsKey(bib) || holdsKey(firstRun) || holdsKey(secondRun)) return;
    std::string line = "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=";
    line.append(bib).append("&st1=").append(firstRun).append("&st2=").append(secondRun);
    line.append("&ttime=1:21.77&fl=F&run=1&status=FINISH1");

    const std::string shownBib = line.substr(line.find("zek=") + 4, 3);
    const std::optional<std::string> summary = summaryLine(line);
    if (shownBib == "p:/") {
        FUZZ_CHECK(!summary);
        return;
    }
    FUZZ_CHECK(summary);
    const std::string expected = bibLabel + shownBib + " " +
                                 (secondRun.empty() ? firstRunLabel + std::string(firstRun)
                                                    : secondRunLabel + std::string(secondRun)) +
                                 " ";
    FUZZ_CHECK(*summary == expected);
}

void checkAnyLine(std::string_view line) {
    const std::optional<std::string> summary = summaryLine(line);
    if (!summary) {
        FUZZ_CHECK(line.find("p:/") != std::string_view::npos);
        return;
    }
    const std::string_view s = *summary;
    FUZZ_CHECK(s.size() <= bibLabel.size() + 3 + 1 + secondRunLabel.size() + line.size() + 1);
    FUZZ_CHECK(s.starts_with(bibLabel));
    FUZZ_CHECK(s.ends_with(' '));

    // The bib ends at the first run label that follows it (a bib cannot hold a label: 3 bytes).
    const std::string_view rest = s.substr(bibLabel.size());
    std::size_t label = rest.find(firstRunLabel);
    std::string_view runLabel = firstRunLabel;
    const std::size_t second = rest.find(secondRunLabel);
    if (second != std::string_view::npos && (label == std::string_view::npos || second < label)) {
        label = second;
        runLabel = secondRunLabel;
    }
    FUZZ_CHECK(label != std::string_view::npos && label >= 1 && label <= 4);
    const std::string_view bib = rest.substr(0, label - 1);
    FUZZ_CHECK(rest[label - 1] == ' ');
    FUZZ_CHECK(line.find(bib) != std::string_view::npos);
    const std::string_view time =
        rest.substr(label + runLabel.size(), rest.size() - label - runLabel.size() - 1);
    FUZZ_CHECK(line.find(time) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::bytes(data, size);
    checkAnyLine(in);
    const auto f = fuzz::fields(in, 3);
    checkFinishLine(f[0], f[1], f[2]);
    return 0;
}
