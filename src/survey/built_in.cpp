/*
 * Reads files from the Qt resource system, whose paths begin with ":/"; callers pass and receive
 * paths without that prefix.
 */
#include "survey/built_in.h"

#include <QDirIterator>
#include <QFile>

#include "store/error.h"

namespace morvel::survey {

bool isBuiltIn(const QString& path) {
    return QFile::exists(":/" + path);
}

QByteArray builtInFile(const QString& path) {
    QFile file(":/" + path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error("程序中没有文件 " + path);
    }
    return file.readAll();
}

QStringList builtInFiles(const QString& folder) {
    QStringList paths;
    for (QDirIterator files(":/" + folder, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        // Drops the ":/" again, so that each path can be handed to builtInFile.
        paths << files.next().mid(2);
    }
    // QDirIterator promises no order.
    paths.sort();
    return paths;
}

}  // namespace morvel::survey
