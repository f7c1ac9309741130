#pragma once
// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, started on a free
// loopback port with its socket in that folder, stopped when the object goes (and, should the
// test process die without running destructors, by a watchdog that outlives it). PostgreSQL
// refuses to run as root, so as root the cluster belongs to the `postgres` user.
//
// Logins over TCP need the password, as on a real server, so the boards' password path is
// what the tests use.

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace sokuho::test {

class TempPostgres {
public:
    static constexpr const char* kBinaries = "/usr/lib/postgresql/15/bin";

    TempPostgres() = default;
    ~TempPostgres() { stop(); }
    TempPostgres(const TempPostgres&) = delete;
    TempPostgres& operator=(const TempPostgres&) = delete;

    // Makes the cluster on the first call; starts it (again, on the same port). False with the
    // reason in `failure`.
    bool start() {
        if (!made_ && !make()) return false;
        if (port_ == 0) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) return fail("no free port");
            port_ = probe.serverPort();
        }
        const QString options =
            QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=on")
                .arg(dir_.path())
                .arg(port_);
        if (!run({tool("pg_ctl"), "-D", data(), "-l", dir_.filePath("log"), "-o", options, "-w",
                  "-t", "30", "start"}))
            return fail("pg_ctl start: " + output_);
        running_ = true;
        return true;
    }

    // Fast shutdown: sessions are ended, what was committed stays.
    void stop() {
        if (!running_) return;
        run({tool("pg_ctl"), "-D", data(), "-m", "fast", "-w", "-t", "30", "stop"});
        running_ = false;
    }

    quint16 port() const { return port_; }
    // The boards' --database and --database-password-file.
    QString address() const {
        return QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(port_);
    }
    QString passwordFile() const { return dir_.filePath("board-password"); }
    static QString password() { return QStringLiteral("throwaway-7f3a"); }

    QString failure;

private:
    bool make() {
        if (!dir_.isValid()) return fail("no temporary folder");
        const QString initPassword = dir_.filePath("init-password");
        if (!writeFile(initPassword, password()) || !writeFile(passwordFile(), password()))
            return fail("cannot write the password files");
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (!user) return fail("no postgres user");
            asPostgres_ = true;
            if (::chown(QFile::encodeName(dir_.path()).constData(), user->pw_uid, user->pw_gid) !=
                    0 ||
                ::chown(QFile::encodeName(initPassword).constData(), user->pw_uid, user->pw_gid) !=
                    0)
                return fail("cannot give the folder to postgres");
        }
        if (!run({tool("initdb"), "-D", data(), "-U", "postgres", "--auth-local=trust",
                  "--auth-host=scram-sha-256", "--pwfile=" + initPassword, "--no-sync"}))
            return fail("initdb: " + output_);
        startWatchdog();
        made_ = true;
        return true;
    }

    // Stops the cluster once this process is gone, however it went.
    void startWatchdog() {
        const QString stop = QStringLiteral("%1 %2 -D %3 -m immediate stop")
                                 .arg(asPostgres_ ? "runuser -u postgres --" : "")
                                 .arg(tool("pg_ctl"), data());
        QProcess::startDetached(
            "sh", {"-c", QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                        "[ -f %2/postmaster.pid ] && %3 >/dev/null 2>&1")
                             .arg(::getpid())
                             .arg(data(), stop)});
    }

    bool run(QStringList command) {
        if (asPostgres_) command = QStringList{"-u", "postgres", "--"} + command;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(asPostgres_ ? QStringLiteral("runuser") : command.takeFirst(), command);
        if (!p.waitForFinished(60'000)) {
            p.kill();
            p.waitForFinished();
            output_ = "timed out";
            return false;
        }
        output_ = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static bool writeFile(const QString& path, const QString& text) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return f.write(text.toUtf8() + '\n') > 0;
    }

    static QString tool(const char* name) { return QDir(kBinaries).filePath(name); }
    QString data() const { return dir_.filePath("data"); }
    bool fail(const QString& why) {
        failure = why;
        return false;
    }

    QTemporaryDir dir_;
    quint16 port_ = 0;
    bool made_ = false;
    bool running_ = false;
    bool asPostgres_ = false;
    QString output_;
};

}  // namespace sokuho::test
