// Whether a caption, as it is shown, folds only between words.
#pragma once

#include <QStringList>
#include <string>

#include "reports/ruler.h"

namespace morvel::test {

// The lines, joined by "|", where they do not make up the caption or part somewhere that its words do not
// allow (reports::foldPoints); empty where every fold is allowed.
inline std::string foldInsideAWord(const QString& folding, const QStringList& lines) {
    const QList<qsizetype> points = reports::foldPoints(folding);
    qsizetype at = 0;
    bool allowed = lines.join("") == reports::shown(folding);
    for (qsizetype line = 0; allowed && line + 1 < lines.size(); ++line) {
        at += lines[line].size();
        allowed = points.contains(at);
    }
    return allowed ? std::string() : lines.join('|').toStdString();
}

}  // namespace morvel::test
