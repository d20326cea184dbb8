/*
 * Points the PATH of the whole test process at a folder of scripts, and puts back the value that
 * realPath_ took before the constructor's body ran.
 */
#include "support/fake_programs.h"

#include <QFile>
#include <QThread>

#include "support/files.h"

namespace morvel::support {

FakePrograms::FakePrograms() {
    qputenv("PATH", QFile::encodeName(folder_.path()));
}

FakePrograms::~FakePrograms() {
    qputenv("PATH", realPath_);
}

void FakePrograms::keepRealOnes() {
    qputenv("PATH", QFile::encodeName(folder_.path()) + ":" + realPath_);
}

void FakePrograms::add(const QString& name, const QByteArray& shellCommands) {
    writeFile(folder_.filePath(name), "#!/bin/sh\n" + shellCommands + "\n");
    QFile::setPermissions(folder_.filePath(name), QFile::ReadOwner | QFile::ExeOwner);
}

void FakePrograms::addRecorder(const QString& name) {
    add(name, R"(echo "$@" > "$0.arguments")");
}

QString FakePrograms::takeArguments(const QString& name) {
    const QString record = folder_.filePath(name + ".arguments");
    // Gives a program started in the background up to 4000 times 5 ms, 20 seconds. The record is
    // removed afterwards, so the next call waits for a new run.
    for (int waited = 0; readFile(record).isEmpty() && waited < 4000; ++waited) {
        QThread::msleep(5);
    }
    const QString arguments = readFile(record).trimmed();
    QFile::remove(record);
    return arguments;
}

}  // namespace morvel::support
