// Measuring and folding the text of printed pages.
#pragma once

#include <QFont>
#include <QStringList>
#include <array>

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

// Marks a further place where a text may fold, as a table's definition gives it; it is never written.
inline constexpr QChar kSoftBreak = u'\u200b';

// The text as it is written: without its soft breaks.
QString shown(QString text);

// Where the shown text may fold between words, counted in letters of the shown text: after the number that
// opens it ("12."), after a closing bracket or a mark of punctuation, before an opening bracket, before and
// after "其中", and at a soft break. In ascending order, each inside the text.
QList<qsizetype> foldPoints(QStringView text);

// A row name as it is shown: the pairs of blanks that mark its depth are too narrow to be seen in most
// fonts.
QString indented(QString rowName);

}  // namespace morvel::reports
