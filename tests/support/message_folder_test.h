#pragma once
// The base of the message tests: each test function runs in a fresh current folder, where the
// message file is written, and reads the file back from there. QtTest runs a base's init() and
// cleanup() around every test function of the class built on it.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QtTest>
#include <memory>

#include "support/temp_current_folder.h"

namespace sokuho::test {

class MessageFolderTest : public QObject {
    Q_OBJECT

protected:
    // The message file's bytes as they are now, or "<missing>" when there is none.
    static QByteArray messageFile() {
        QFile f(QStringLiteral("upfaileMG.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void init() {
        folder_ = std::make_unique<TempCurrentFolder>();
        QVERIFY(folder_->isValid());
    }
    void cleanup() { folder_.reset(); }

private:
    std::unique_ptr<TempCurrentFolder> folder_;
};

}  // namespace sokuho::test
