// Measuring and folding the text of printed pages.
#pragma once

#include <QFont>
#include <QStringList>
#include <array>

#include "survey/folding.h"

class QPainter;
class QRectF;

namespace morvel::reports {

// Measures, folds and writes text in one font. What it has folded to a width it writes within that width, so
// nothing is ever clipped; and it measures by table, quickly enough for a million cells.
class Ruler {
public:
    explicit Ruler(const QFont& font);

    double width(const QString& text) const;
    double em() const { return font_.pixelSize(); }
    double leading() const { return 1.3 * em(); }

    // At least one line, folded where foldPoints() allows; only a word wider than the room is folded between
    // its letters, where punctuation stays with its letter and a last letter is not left alone on its line.
    QStringList fold(const QString& text, double room) const;
    double height(const QString& text, double room) const;
    // The least room in which the text folds into at most `lines` lines, or its widest word where it cannot.
    double leastRoom(const QString& text, qsizetype lines) const;

    // Writes the text, folded, in the vertical middle of `box`.
    void write(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment) const;

private:
    double advance(QChar letter) const;

    QFont font_;
    std::array<double, 128> asciiAdvances_{};
};

// Where a text may fold (survey/folding.h), as printed pages and grids fold it.
using survey::foldPoints;
using survey::kSoftBreak;
using survey::shown;

// A row name as it is shown: the pairs of blanks that mark its depth are too narrow to be seen in most
// fonts.
QString indented(QString rowName);

}  // namespace morvel::reports
