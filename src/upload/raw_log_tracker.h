#pragma once
// Keeps the raw log view in step with the file without resetting it every tick: a log of
// 10 MB converted to Unicode and laid out again twice a second would stall the window, while
// the usual change between two reads is a few lines at the end, or nothing at all. The view is
// hidden unless the operator shows it; while hidden it is left as it is, and it is brought up to
// date once when shown, so that a window following a large log does not hold the whole text
// twice over (as bytes here and laid out in the view) for a view nobody looks at.

#include <QByteArray>

namespace sokuho {

class FollowerView;

class RawLogTracker {
public:
    enum class Change { Unchanged, Appended, Replaced };

    // Brings the view to `text`, the file's whole content of this read, by the cheapest of:
    // nothing, appending the new tail, or replacing everything. The first call always replaces.
    // The change is told whether or not the view is shown, and only written to it if shown.
    Change update(const QByteArray& text, FollowerView& view);

    // The view has just been shown: it gets the last text handed over, if it lacks it.
    void viewShown(FollowerView& view);

private:
    void replace(FollowerView& view);

    QByteArray shown_;  // the last text handed over; shares the caller's buffer: no copy
    bool valid_ = false;
    bool behind_ = false;  // the view does not hold shown_: changes came while it was hidden
};

// Whether a text may be continued by converting only what is added after it: it does not end
// between the CR and LF of a line break, nor between the two bytes of a CP932 character.
bool endsOnWholeCharacter(const QByteArray& text);

}  // namespace sokuho
