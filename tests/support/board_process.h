#pragma once
// The real sokuho-board, started by a test or a benchmark on 127.0.0.1 with a port the system
// picks and a data folder of the caller's own, and read through its API. Waits only for the
// program's own output and answers, never for a fixed time. The including program names the
// board's executable in SOKUHO_BOARD_EXE.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTimer>
#include <string>

#include "support/stop_request.h"

namespace sokuho::test {

class BoardProcess {
public:
    explicit BoardProcess(QString dataDir) : dataDir_(std::move(dataDir)) {
        network_.setProxy(QNetworkProxy::NoProxy);
    }
    ~BoardProcess() { stop(); }

    // Starts the board and reads its first lines; false (with the reason in `failure`) when it
    // does not say it listens within 20 s.
    bool start(const QStringList& extra = {}) {
        stop();
        process_.setProgram(QStringLiteral(SOKUHO_BOARD_EXE));
        process_.setArguments(QStringList{"--listen", listen_, "--data", dataDir_} + extra);
        process_.start();
        const bool secret = extra.contains(QStringLiteral("--ingest-secret"));
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (clock.elapsed() < 20'000) {
            if (process_.state() == QProcess::NotRunning) break;
            process_.waitForReadyRead(500);
            out += process_.readAllStandardOutput();
            if (out.contains("listening on") && (!secret || out.count('\n') >= 2)) break;
        }
        const QList<QByteArray> lines = out.split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("listening on http://127.0.0.1:")) {
                port_ = quint16(line.mid(30).split('/').first().toUInt());
                scheme_ = "http";
            } else if (line.startsWith("listening on https://127.0.0.1:")) {
                port_ = quint16(line.mid(31).split('/').first().toUInt());
                scheme_ = "https";
            }
        }
        firstOutput_ = out;
        // The board writes UTF-8 on both systems (a Windows console is switched to it).
        if (port_ == 0)
            failure = QString::fromUtf8(out + process_.readAllStandardOutput() +
                                        process_.readAllStandardError());
        return port_ != 0;
    }

    // SIGKILL: no chance to close anything.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10'000);
    }
    // SIGTERM (where canRequestStop()); the exit code, or -1 when it did not end in time.
    int terminate() {
        requestStop(process_);
        if (!process_.waitForFinished(10'000)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            if (!canRequestStop()) {
                kill();
            } else {
                requestStop(process_);
                if (!process_.waitForFinished(10'000)) kill();
            }
        }
        port_ = 0;
    }

    QProcess& process() { return process_; }
    quint16 port() const { return port_; }
    void setListen(const QString& listen) { listen_ = listen; }
    // What its own reads trust when the board serves TLS.
    void setTls(const QSslConfiguration& tls) { tls_ = tls; }
    std::string origin() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
    std::string base() const { return origin() + "/zefa/"; }
    // The uploader's base URL with the secret, as the operator asks the program for it
    // (--show-uploader-url); empty when it does not give one.
    std::string uploaderUrl() const {
        QProcess show;
        show.start(QStringLiteral(SOKUHO_BOARD_EXE),
                   {"--show-uploader-url", "--data", dataDir_, "--listen",
                    QStringLiteral("127.0.0.1:%1").arg(port_)});
        if (!show.waitForFinished(20'000) || show.exitCode() != 0) return {};
        return show.readAllStandardOutput().trimmed().toStdString();
    }
    // What the program printed when it started (standard output).
    const QByteArray& firstOutput() const { return firstOutput_; }

    // A GET of the board's own; the body, with the status in `status`.
    QByteArray get(const QString& path, int* status = nullptr, const QByteArray& ifNoneMatch = {},
                   QByteArray* etag = nullptr) {
        QNetworkRequest request(QUrl(QString::fromStdString(origin()) + path));
        if (!ifNoneMatch.isEmpty()) request.setRawHeader("If-None-Match", ifNoneMatch);
        if (scheme_ == "https") request.setSslConfiguration(tls_);
        QNetworkReply* reply = network_.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
        if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (etag) *etag = reply->rawHeader("ETag");
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    // A PUT of the board's own; the body, with the status in `status`.
    QByteArray put(const QString& path, const QByteArray& body, int* status = nullptr) {
        QNetworkRequest request(QUrl(QString::fromStdString(origin()) + path));
        QNetworkReply* reply = network_.put(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
        if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    QJsonObject json(const QString& path) { return QJsonDocument::fromJson(get(path)).object(); }

    // The request targets of the board's feed as they arrived (encoded), oldest first; the
    // feed itself lists the newest first.
    QStringList feed() {
        QStringList targets;
        const QJsonArray feed = json(QStringLiteral("/api/feed")).value("feed").toArray();
        for (auto it = feed.end(); it != feed.begin();) {
            --it;
            targets << it->toObject().value("target").toString();
        }
        return targets;
    }

    QString failure;

private:
    QString dataDir_;
    QString listen_ = QStringLiteral("127.0.0.1:0");
    QProcess process_;
    quint16 port_ = 0;
    std::string scheme_ = "http";
    QSslConfiguration tls_ = QSslConfiguration::defaultConfiguration();
    QByteArray firstOutput_;
    QNetworkAccessManager network_;
};

}  // namespace sokuho::test
