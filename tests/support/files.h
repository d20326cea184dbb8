// Whole files, for tests that spoil or compare them.
#pragma once

#include <QByteArray>
#include <QString>

namespace morvel::support {

// Empty if there is no such file.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace morvel::support
