/*
 * Reads and writes whole files, and prepares folder trees with awkward names or path lengths. The
 * functions share no state, so each can be called alone.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace morvel::support {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool capitalise(const QString& folder) {
    QStringList paths;
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        paths << all.next();
    }
    // The entries of a folder before the folder.
    std::ranges::sort(paths, std::greater());
    // A path sorts after its own prefix, so the descending order puts `a/b` before `a`, and each
    // gathered path still holds when its turn comes. The first failure ends the run and leaves the
    // tree partly in capitals.
    return std::ranges::all_of(paths, [](const QString& path) {
        const QFileInfo entry(path);
        const QString name = entry.fileName();
        return name == name.toUpper() || QDir(entry.path()).rename(name, name.toUpper());
    });
}

QString deepFolder(const QString& folder, qsizetype room) {
    const qsizetype length = 4095 - room;
    QString deep = folder;
    // Each round adds 201 characters and the loop leaves 2 to 202, so the last name is never
    // empty. With 4070 to fill, 20 rounds leave 50: a slash and 49 letters.
    while (length - deep.size() > 202) {
        deep += '/' + QString(200, 'a');
    }
    deep += '/' + QString(length - deep.size() - 1, 'b');
    QDir().mkpath(deep);
    return deep;
}

}  // namespace morvel::support
