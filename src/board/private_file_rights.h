#pragma once
// The system's own part of the private-file rule (board/private_file.h): whether anyone but the
// file's owner has rights to it.

#include <QFile>
#include <QString>

namespace sokuho::board {

// Empty when only the owner (and the system's own administrators) may use the open `file`;
// else how to make it private, as a short imperative ("chmod 600 it"). When the rights cannot be
// read, the file counts as readable by others: a secret is used only when it is known to be one.
QString othersRightsMending(QFile& file);

}  // namespace sokuho::board
