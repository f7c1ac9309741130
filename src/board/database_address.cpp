/*
 * Turns the --database text into its parts, or into the first error found, and prints those parts
 * back for messages. The password takes a separate path, through readPasswordFile().
 */
#include "board/database_address.h"

#include <QUrl>

#include "board/private_file.h"

namespace sokuho::board {

QString DatabaseAddress::shown() const {
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty()) text += user + QLatin1Char('@');
    // QUrl gives an IPv6 host without brackets; they return here so its colons stay apart from the
    // port's: "[::1]:5432".
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return text + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + name;
}

std::variant<DatabaseAddress, DatabaseAddressError> parseDatabaseAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return DatabaseAddressError{
            QStringLiteral("--database wants postgresql://user@host:port/db")};
    // The errors are fixed texts that never quote the input, so a password typed here is not
    // repeated in a message.
    if (!url.password().isEmpty())
        return DatabaseAddressError{QStringLiteral(
            "--database must not hold a password; use PGPASSWORD or --database-password-file")};
    if (url.host().isEmpty())
        return DatabaseAddressError{QStringLiteral("--database names no host")};
    if (url.hasQuery() || url.hasFragment())
        return DatabaseAddressError{QStringLiteral("--database takes no options after the name")};
    DatabaseAddress address;
    address.user = url.userName();
    address.host = url.host();
    address.port = url.port(5432);
    if (address.port <= 0) return DatabaseAddressError{QStringLiteral("--database: bad port")};
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.contains(QLatin1Char('/')))
        return DatabaseAddressError{QStringLiteral("--database: bad database name")};
    // Without a name the user's is taken; with neither, the name stays empty.
    address.name = path.isEmpty() ? address.user : path;
    return address;
}

QString readPasswordFile(const QString& path) {
    QByteArray line = readPrivateFile(path, QStringLiteral("password file"), 4096);
    // Keeps the first line with its line end, which the loop then strips: "pw\r\nrest" becomes
    // "pw\r\n", then "pw". Blanks in the password stay.
    line.truncate(line.indexOf('\n') < 0 ? line.size() : line.indexOf('\n') + 1);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

}  // namespace sokuho::board
