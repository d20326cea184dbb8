// Where a caption may fold between words, whatever draws it: a grid, a printed page or a workbook.
#pragma once

#include <QList>
#include <QString>

namespace morvel::survey {

// Marks a further place where a caption may fold, as a table's definition gives it (`|`); it is never shown.
// A zero-width space.
inline constexpr QChar kSoftBreak = u'\u200b';

// The text as it is shown: without its soft breaks.
QString shown(QString text);

// Whether a line may not begin with the letter, a closing bracket or a mark of punctuation; or end with it,
// an opening bracket.
bool closes(QChar letter);
bool opens(QChar letter);

// Of "12.学前班", the 3 letters of "12."; 0 for a text without a number.
qsizetype numberLength(QStringView text);

// Where the shown text may fold between words, counted in letters of the shown text: after the number that
// opens it ("12."), after a closing bracket or a mark of punctuation, before an opening bracket, before and
// after "其中", and at a soft break; but not round a bracket that follows the first letter of a word, as in
// "农(林)场". In ascending order, each inside the text.
QList<qsizetype> foldPoints(QStringView text);

}  // namespace morvel::survey
