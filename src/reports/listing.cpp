/*
 * Folds text into page-wide lines once, at construction, and later cuts the stored lines into
 * equal pages. Counting and painting both use those folded lines, so they agree on where each page
 * starts.
 */
#include "reports/listing.h"

#include <QPainter>

#include "reports/type.h"

namespace morvel::reports {
namespace {

constexpr double kSize = 9;
constexpr double kLeading = 14 * kPoint;
constexpr int kLinesOnPage = static_cast<int>((kPortrait.height() - 2 * kMargin) / kLeading);
constexpr int kPlacesOnLine = static_cast<int>((kPortrait.width() - 2 * kMargin) / (kSize * kPoint / 2));

// Counts places rather than letters: a character below 0x80 takes one, any other two, a place
// being half the font size wide. An empty line still adds one empty entry, so blank lines stay.
void appendFolded(QStringList& lines, const QString& line) {
    qsizetype start = 0;
    int places = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const int width = line[at].unicode() < 0x80 ? 1 : 2;
        if (places + width > kPlacesOnLine) {
            lines.append(line.mid(start, at - start));
            start = at;
            places = 0;
        }
        places += width;
    }
    lines.append(line.mid(start));
}

}  // namespace

Listing::Listing(QString title, const QStringList& lines) : title_(std::move(title)) {
    for (const QString& line : lines) {
        appendFolded(lines_, line);
    }
}

int Listing::pageCount() const {
    // Rounds up, and gives an empty listing one page.
    return std::max(1, static_cast<int>((lines_.size() + kLinesOnPage - 1) / kLinesOnPage));
}

void Listing::paint(QPainter& painter, int page) const {
    painter.setFont(type::fixed(kSize));
    double baseline = kMargin + kSize * kPoint;
    for (const QString& line : lines_.mid(page * kLinesOnPage, kLinesOnPage)) {
        painter.drawText(QPointF(kMargin, baseline), line);
        baseline += kLeading;
    }
    type::paintPageNumber(painter, kPortrait, page, pageCount());
}

}  // namespace morvel::reports
