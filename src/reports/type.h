// The fonts of printed pages, and their page numbers.
#pragma once

#include <QFont>

class QPainter;
class QSizeF;

// The type of printed pages. Sizes are in points, lengths in page units.
namespace morvel::reports::type {

QFont text(double size);
QFont bold(double size);
// Every character is as wide as its GBK bytes, half the size each.
QFont fixed(double size);

// Writes "第 n 页  共 m 页" into the bottom margin; `page` counts from 0.
void paintPageNumber(QPainter& painter, const QSizeF& pageSize, int page, int pageCount);

}  // namespace morvel::reports::type
