#pragma once
// Where the board keeps its requests when it shares them with other boards: a PostgreSQL
// database named as "postgresql://user@host:port/db". The password never travels in this
// address (a command line is visible to every user of the machine and ends up in shell
// histories and logs); it comes from PGPASSWORD or from a file of its own.

#include <QString>
#include <variant>

namespace sokuho::board {

struct DatabaseAddress {
    QString user;
    QString host;
    int port = 5432;
    QString name;

    // The address as shown in messages: the same form, without any password.
    QString shown() const;
};

struct DatabaseAddressError {
    QString text;
};

// Takes "postgresql://" and "postgres://"; the user, the port and the database name may be
// left out (libpq's defaults: the login name, 5432, the user's name). A password in the
// address is refused rather than used.
std::variant<DatabaseAddress, DatabaseAddressError> parseDatabaseAddress(const QString& text);

// The password from a file (first line, without its line end). The file must be readable by
// its owner only, as libpq asks of a password file. Throws sokuho::Error.
QString readPasswordFile(const QString& path);

}  // namespace sokuho::board
