// Whole files, for tests that spoil or compare them.
#pragma once

#include <QByteArray>
#include <QString>

namespace morvel::support {

// Empty if there is no such file.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// Gives every entry below `folder` its name in capitals, as a copy from a system that ignores letter case
// may. False if one cannot be renamed.
bool capitalise(const QString& folder);
// A folder made below `folder` whose path is `room` bytes short of the longest that the system takes.
QString deepFolder(const QString& folder, qsizetype room);

}  // namespace morvel::support
