// The files of data/, graphics/ and help/, which are built into the program. Paths are those of the source
// tree.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace morvel::survey {

bool isBuiltIn(const QString& path);

// Throws when there is no such file.
QByteArray builtInFile(const QString& path);

// The paths of all files in and below the folder, sorted.
QStringList builtInFiles(const QString& folder);

}  // namespace morvel::survey
