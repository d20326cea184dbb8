// Reads back what was printed, through pdftotext.
#pragma once

#include <QStringList>

namespace morvel::support {

// One text for each page, its lines as they stand on the page, with single blanks between their words.
QStringList pdfPages(const QString& file);

}  // namespace morvel::support
