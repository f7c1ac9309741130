#pragma once
// Putting what was written on the disk, for files that must survive a power cut whole (the
// settings file). Each call asks the system and ignores the outcome: there is nothing better to
// do than go on when the disk will not say.

#include <QString>

namespace sokuho {

// The file's written bytes, however they were written (any open of the file, or none left).
void syncFile(const QString& localPath);

// The file's bytes and its name: after a new file was renamed over the old one, so that the
// rename survives too and not just the bytes under a name that may still be the old file's.
void syncReplacedFile(const QString& localPath);

}  // namespace sokuho
