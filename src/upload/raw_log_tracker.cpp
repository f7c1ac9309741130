#include "upload/raw_log_tracker.h"

#include <cstring>
#include <string_view>

#include "platform/cp932_text.h"
#include "upload/follower_view.h"
#include "upload/shown_line_cut.h"

namespace sokuho {

namespace {

std::string_view bytesOf(const QByteArray& a) {
    return {a.constData(), static_cast<size_t>(a.size())};
}

}  // namespace

bool endsOnWholeCharacter(const QByteArray& text) {
    if (text.isEmpty()) return true;
    if (text.back() == '\r') return false;
    // A trail byte can look like a lead byte, so the pairs are counted from a point where a
    // character surely begins: just after the last line break.
    qsizetype from = text.size();
    while (from > 0 && text[from - 1] != '\n' && text[from - 1] != '\r') --from;
    qsizetype at = from;
    while (at < text.size()) at += text::isLeadByte(text[at]) ? 2 : 1;
    return at == text.size();
}

RawLogTracker::Change RawLogTracker::update(const QByteArray& text, FollowerView& view) {
    const qsizetype old = shown_.size();
    // The old text compared whole is O(n) but costs far less than rebuilding the view; a
    // rewrite that kept the size or grew is caught here too. A caller handing back the buffer
    // shown (shared, so its bytes cannot have changed) skips the comparison.
    const bool sameStart =
        valid_ && text.size() >= old &&
        (text.constData() == shown_.constData() ||
         std::memcmp(text.constData(), shown_.constData(), static_cast<size_t>(old)) == 0);
    // The view shows long lines cut. A tail may be appended as it is only while the line it
    // continues, and every line it brings, stay short enough to be shown whole.
    const auto fromLastLine = [&] {
        const std::string_view all = bytesOf(text);
        const size_t lastBreak = bytesOf(shown_).find_last_of("\r\n");
        return all.substr(lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
    };
    Change change = Change::Replaced;
    if (sameStart && text.size() == old)
        change = Change::Unchanged;
    else if (sameStart && endsOnWholeCharacter(shown_) && !hasLongLine(fromLastLine()))
        change = Change::Appended;

    shown_ = text;
    valid_ = true;
    if (!view.rawLogShown()) {
        behind_ = behind_ || change != Change::Unchanged;
    } else if (behind_ || change == Change::Replaced) {
        replace(view);
    } else if (change == Change::Appended) {
        view.appendRawLog(bytesOf(text).substr(static_cast<size_t>(old)));
    }
    return change;
}

void RawLogTracker::viewShown(FollowerView& view) {
    if (behind_ && view.rawLogShown()) replace(view);
}

void RawLogTracker::replace(FollowerView& view) {
    if (hasLongLine(bytesOf(shown_)))
        view.setRawLog(cutLongLines(bytesOf(shown_)));
    else
        view.setRawLog(bytesOf(shown_));
    behind_ = false;
}

}  // namespace sokuho
