#pragma once
// Keeps the raw log view in step with the file without resetting it every tick: a log of
// 10 MB converted to Unicode and laid out again twice a second would stall the window, while
// the usual change between two reads is a few lines at the end, or nothing at all.

#include <QByteArray>

namespace sokuho {

class FollowerView;

class RawLogTracker {
public:
    enum class Change { Unchanged, Appended, Replaced };

    // Brings the view to `text`, the file's whole content of this read, by the cheapest of:
    // nothing, appending the new tail, or replacing everything. The first call always replaces.
    Change update(const QByteArray& text, FollowerView& view);

private:
    QByteArray shown_;  // shares the caller's buffer: keeping it costs no copy
    bool valid_ = false;
};

// Whether a text may be continued by converting only what is added after it: it does not end
// between the CR and LF of a line break, nor between the two bytes of a CP932 character.
bool endsOnWholeCharacter(const QByteArray& text);

}  // namespace sokuho
