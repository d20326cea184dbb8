// What is printed: pages of A4, and their measures.
#pragma once

#include <QSizeF>
#include <QString>

class QPainter;

namespace morvel::reports {

// Pages are measured in tenths of a point, fine enough for whole-numbered font sizes to be exact.
inline constexpr double kPoint = 10;
inline constexpr QSizeF kPortrait{595 * kPoint, 842 * kPoint};
inline constexpr QSizeF kLandscape{842 * kPoint, 595 * kPoint};
inline constexpr double kMargin = 36 * kPoint;

// Something laid out on A4 pages, any of which can be painted at any time, on screen or on paper alike.
class Document {
public:
    virtual ~Document() = default;

    // Names the print job or the file.
    virtual QString title() const = 0;
    virtual QSizeF pageSize() const = 0;
    virtual int pageCount() const = 0;
    // Pages count from 0. The painter is scaled to the page's units.
    virtual void paint(QPainter& painter, int page) const = 0;
};

}  // namespace morvel::reports
