/*
 * Lays a sheet out on pages and paints them one at a time. The constructor does the reckoning: the
 * grid plan cuts the columns into strips that fit across a page, and breakRows() cuts the rows
 * into pages down. Both cuts are kept, so paint() only looks up its strip and its rows and can
 * take the pages in any order. What is painted must come out as high as what was measured, which
 * is why both passes go through the same height methods.
 */
#include "reports/table_report.h"

#include <QPainter>
#include <algorithm>
#include <numeric>

#include "reports/type.h"

namespace morvel::reports {
namespace {

using Type = Sheet::Column::Type;

constexpr double kGap = 5 * kPoint;
constexpr double kMarkLine = 14 * kPoint;
constexpr double kFaceLine = 22 * kPoint;
constexpr double kFaceLabel = 88 * kPoint;
constexpr double kLabelRoom = 150 * kPoint;  // for the table number, beside the unit line
// A short table gets tall rows; lower ones are tried before a table is let run over.
constexpr double kRowHeights[] = {22 * kPoint, 18 * kPoint, 15.5 * kPoint, 13.5 * kPoint};
constexpr QColor kHeaderShade{0xf2, 0xf2, 0xf2};
constexpr QColor kLockedShade{0xe2, 0xe2, 0xe2};

QPen thinRule() {
    return {Qt::black, 0.4 * kPoint};
}

QPen frameRule() {
    return {Qt::black, 1.1 * kPoint, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin};
}

QRectF padded(const QRectF& box) {
    return box.adjusted(kCellPadding, 0, -kCellPadding, 0);
}

// The runs of neighbours on a strip that belong to one group: the place of the first on it and one past the
// last.
std::vector<std::pair<std::size_t, std::size_t>> groupRuns(const Sheet& sheet, const Strip& strip) {
    // A run ends where the group changes, so the groups "", A, A, B give (1, 3) and (3, 4);
    // columns without a group yield no run. A group cut by the end of a strip has a run of its own
    // on the next one.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t first = 0, end = 0; first < strip.columns.size(); first = end) {
        const QString& group = sheet.columns[strip.columns[first]].group;
        for (end = first + 1;
             end < strip.columns.size() && sheet.columns[strip.columns[end]].group == group;) {
            ++end;
        }
        if (!group.isEmpty()) {
            runs.emplace_back(first, end);
        }
    }
    return runs;
}

double widthOf(const Strip& strip, std::size_t first, std::size_t end) {
    return std::reduce(strip.widths.begin() + first, strip.widths.begin() + end);
}

Qt::Alignment alignmentOf(Type type) {
    return type == Type::Name ? Qt::AlignLeft : type == Type::Code ? Qt::AlignHCenter : Qt::AlignRight;
}

}  // namespace

// The initialisers rely on the order of the members in the class: the plan needs the sheet and the
// cell type, and room() reads the page size from the plan, so narrowest_ must come after plan_.
TableReport::TableReport(Sheet sheet, const std::function<void(double)>& report)
    : sheet_(std::move(sheet)),
      titleType_(type::bold(15)),
      lineType_(type::text(9.5)),
      cellType_(type::text(8.5)),
      plan_(planGrid(sheet_, cellType_,
                     [&report](double done) {
                         // Planning is the first half of the progress. An empty std::function
                         // throws when called, hence the test.
                         if (report) {
                             report(done / 2);
                         }
                     })),
      narrowest_(sheet_.columns.size(), room()) {
    // A column repeated on several strips can have another width on each. Heights are measured by
    // the least, less the padding, so a row or a header is equally high on the pages that lie side
    // by side.
    for (const Strip& strip : plan_.strips) {
        for (std::size_t at = 0; at < strip.columns.size(); ++at) {
            double& width = narrowest_[strip.columns[at]];
            width = std::min(width, strip.widths[at] - 2 * kCellPadding);
        }
    }
    // headerHeight() reads the band, so it must be set before breakRows() asks for the header's
    // height.
    band_ = bandHeight();
    for (const double height : kRowHeights) {
        leastRowHeight_ = height;
        // The product leaves out headings and wrapped cells, so it only spares hopeless tries: on
        // a page 800 points high, 40 rows skip 22 points (880) and try 18 (720). The lowest height
        // is tried whatever the count, which leaves firstRows_ filled and in step with
        // leastRowHeight_.
        if (sheet_.rowCount * height < pageSize().height() || height == std::ranges::min(kRowHeights)) {
            breakRows(report);
            if (firstRows_.size() == 2) {
                break;
            }
        }
    }
}

QString TableReport::title() const {
    return QStringList{sheet_.label, sheet_.title, sheet_.unitName}.join(' ').simplified();
}

int TableReport::pageCount() const {
    // With first rows {0, 30, 60, 75} and two strips, three pages down by two across make 6.
    return static_cast<int>((firstRows_.size() - 1) * plan_.strips.size());
}

// The second half of the layout's report, where a sheet is long enough to matter.
void TableReport::breakRows(const std::function<void(double)>& report) {
    constexpr int kRowsPerReport = 4096;
    // Measured with the longer title of a continued page, which needs at least the height of the
    // first page's title, so one grid top does for both.
    const double gridTop = heading(nullptr, kMargin, true) + headerHeight();
    const double bottom = pageSize().height() - kMargin - signatures(nullptr, 0);
    firstRows_ = {0};
    // Only the first page down keeps room for the face. The pages beside it repeat its rows
    // without the face, and so end higher up.
    double top = face(nullptr, gridTop);
    for (int row = 0; row < sheet_.rowCount; ++row) {
        if (report && row % kRowsPerReport == 0) {
            report(0.5 + 0.5 * row / sheet_.rowCount);
        }
        const bool atTop = row == firstRows_.back();
        top += rowHeight(row, atTop);
        // A row too high for a page stays if it is at the top already; moving it would only leave
        // an empty page behind. A row that does move is measured again, as it then shows its group
        // and may need more lines.
        if (top > bottom && !atTop) {
            firstRows_.push_back(row);
            top = gridTop + rowHeight(row, true);
        }
    }
    // The closing entry lets paint() use firstRows_[down + 1] as the end on the last page too. A
    // sheet without rows gets {0, 0}, which is still one page.
    firstRows_.push_back(sheet_.rowCount);
}

bool TableReport::opensGroup(int row) const {
    return row == 0 || sheet_.cell(row, 0).text != sheet_.cell(row - 1, 0).text;
}

double TableReport::rowHeight(int row, bool atTop) const {
    // The height is taken over the columns of the whole sheet, not of one strip, so that the page
    // breaks hold for every strip. There must be at least one column. Figures never add to the
    // height, and a grouped column counts only where its text is shown.
    const bool groupShown = sheet_.columns[0].grouped && (atTop || opensGroup(row));
    double height = leastRowHeight_;
    for (int index = 0; index < std::ssize(sheet_.columns); ++index) {
        const Sheet::Column& column = sheet_.columns[index];
        if (column.type != Type::Figure && (!column.grouped || groupShown)) {
            // A column whose widest cell fits on one line needs none of its cells read.
            const double room = narrowest_[index];
            const double text = plan_.widestCells[index] <= room
                                    ? cellType_.leading()
                                    : cellType_.height(sheet_.cell(row, index).text, room);
            height = std::max(height, text + 2 * kPoint);
        }
    }
    return height;
}

double TableReport::headerHeight() const {
    double height = 0;
    for (std::size_t index = 0; index < sheet_.columns.size(); ++index) {
        const Sheet::Column& column = sheet_.columns[index];
        height = std::max(height, cellType_.height(column.header, narrowest_[index]) + 2 * kGap +
                                      (column.group.isEmpty() ? 0 : band_));
    }
    // The last column speaks for the whole sheet. paintHeader() makes the same test, and the two
    // must agree.
    const bool marked = !sheet_.columns.empty() && !sheet_.columns.back().mark.isEmpty();
    return height + (marked ? kMarkLine : 0);
}

// Of the band of group headings above the headers of their columns; 0 where there is none.
double TableReport::bandHeight() const {
    double height = 0;
    for (const Strip& strip : plan_.strips) {
        for (const auto& [first, end] : groupRuns(sheet_, strip)) {
            const QString& group = sheet_.columns[strip.columns[first]].group;
            // A group divided between strips has less width on each and may wrap to more lines, so
            // it is measured run by run and the highest counts.
            height = std::max(height,
                              cellType_.height(group, widthOf(strip, first, end) - 2 * kCellPadding) + kGap);
        }
    }
    return height;
}

double TableReport::heading(QPainter* painter, double top, bool continued) const {
    const QString title = sheet_.title + (continued ? "（续）" : "");
    const QString number = "表号：" + sheet_.label;
    const QRectF titleBox(kMargin, top, room(), titleType_.height(title, room()) + kGap);
    const QRectF periodBox(kMargin, titleBox.bottom(), room(), lineType_.leading() + kGap);
    const double numberRoom = std::min(kLabelRoom, lineType_.width(number));
    const double unitRoom = room() - numberRoom - 2 * kGap;
    const double lineHeight =
        std::max(lineType_.height(sheet_.unitLine, unitRoom), lineType_.height(number, numberRoom));
    const QRectF unitBox(kMargin, periodBox.bottom(), unitRoom, lineHeight + kGap);
    if (painter) {
        titleType_.write(*painter, titleBox, title, Qt::AlignHCenter);
        lineType_.write(*painter, periodBox, sheet_.period, Qt::AlignHCenter);
        lineType_.write(*painter, unitBox, sheet_.unitLine, Qt::AlignLeft);
        lineType_.write(*painter,
                        {kMargin + room() - numberRoom, unitBox.top(), numberRoom, unitBox.height()}, number,
                        Qt::AlignRight);
    }
    return unitBox.bottom();
}

double TableReport::face(QPainter* painter, double top) const {
    if (sheet_.face.empty()) {
        return top;
    }
    // Alone on its page, the face is a form to be filled in by hand and needs room.
    const bool alone = sheet_.columns.empty();
    const std::size_t across = alone ? 1 : pageSize() == kLandscape ? 4 : 2;
    const double pairWidth = room() / across;
    const double valueRoom = pairWidth - kFaceLabel - 2 * kCellPadding;
    double bottom = top;
    for (std::size_t first = 0; first < sheet_.face.size(); first += across) {
        const std::size_t count = std::min(across, sheet_.face.size() - first);
        double height = alone ? 1.5 * kFaceLine : kFaceLine;
        for (std::size_t at = 0; at < count; ++at) {
            const Sheet::Detail& detail = sheet_.face[first + at];
            height = std::max({height, cellType_.height(detail.value, valueRoom) + kGap,
                               cellType_.height(detail.label, kFaceLabel - 2 * kCellPadding) + kGap});
        }
        for (std::size_t at = 0; painter && at < count; ++at) {
            const QRectF label(kMargin + at * pairWidth, bottom, kFaceLabel, height);
            // The last pair of a line reaches to the margin: of five details set in fours, the
            // fifth has a line to itself. Its height was measured by the narrower room, so the
            // wider box is high enough.
            const double right = at + 1 == count ? kMargin + room() : label.left() + pairWidth;
            const QRectF value(label.topRight(), QPointF(right, label.bottom()));
            painter->fillRect(label, kHeaderShade);
            painter->setPen(thinRule());
            painter->drawRects({label, value});
            cellType_.write(*painter, padded(label), sheet_.face[first + at].label, Qt::AlignHCenter);
            cellType_.write(*painter, padded(value), sheet_.face[first + at].value, Qt::AlignLeft);
        }
        bottom += height;
    }
    if (painter) {
        painter->setPen(frameRule());
        painter->drawRect(QRectF(kMargin, top, room(), bottom - top));
    }
    return bottom + (alone ? 0 : 2 * kGap);
}

double TableReport::signatures(QPainter* painter, double top) const {
    const std::size_t count = sheet_.signatures.size();
    // Without signatures the height is 0 and the loop does not run, so nothing is divided by the
    // count.
    const double height = count ? 2 * lineType_.leading() + kGap : 0;
    for (std::size_t at = 0; painter && at < count; ++at) {
        const Sheet::Detail& signature = sheet_.signatures[at];
        lineType_.write(*painter, {kMargin + at * room() / count, top, room() / count, height},
                        signature.label + "：" + signature.value,
                        at + 1 == count ? Qt::AlignRight : Qt::AlignLeft);
    }
    return top + height;
}

double TableReport::paintHeader(QPainter& painter, double top, const Strip& strip) const {
    const QRectF header(kMargin, top, room(), headerHeight());
    const double marks = header.bottom() - (sheet_.columns.back().mark.isEmpty() ? 0 : kMarkLine);
    painter.fillRect(header, kHeaderShade);
    double left = kMargin;
    for (std::size_t at = 0; at < strip.columns.size(); ++at) {
        const Sheet::Column& column = sheet_.columns[strip.columns[at]];
        const double width = strip.widths[at];
        const double below = column.group.isEmpty() ? top : top + band_;
        cellType_.write(painter, padded({left, below, width, marks - below}), column.header,
                        Qt::AlignHCenter);
        cellType_.write(painter, {left, marks, width, kMarkLine}, column.mark, Qt::AlignHCenter);
        left += width;
    }
    // paintRow() and paintRules() draw their thin lines with the pen set here; after a face the
    // painter would still hold the frame's.
    painter.setPen(thinRule());
    painter.drawLine(QLineF(header.left(), marks, header.right(), marks));
    for (const auto& [first, end] : groupRuns(sheet_, strip)) {
        const QRectF box(kMargin + widthOf(strip, 0, first), top, widthOf(strip, first, end), band_);
        cellType_.write(painter, padded(box), sheet_.columns[strip.columns[first]].group, Qt::AlignHCenter);
        painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
    return header.bottom();
}

double TableReport::paintRow(QPainter& painter, double top, const Strip& strip, int row, bool atTop) const {
    const bool groupShown = atTop || opensGroup(row);
    // `atTop` must be what breakRows() used for this row, or the rows would not end where the page
    // was reckoned to.
    QRectF box(kMargin, top, 0, rowHeight(row, atTop));
    double ruleFrom = kMargin;
    for (std::size_t at = 0; at < strip.columns.size(); ++at) {
        const Sheet::Column& column = sheet_.columns[strip.columns[at]];
        box = {box.right(), top, strip.widths[at], box.height()};
        if (column.grouped && !groupShown) {
            // The rule above the row starts after the cells left blank, so that the cells of a
            // group read as one tall cell. This needs the grouped columns to stand first on the
            // strip.
            ruleFrom = box.right();
            continue;
        }
        const Sheet::Cell cell = sheet_.cell(row, strip.columns[at]);
        if (cell.locked) {
            painter.fillRect(box, kLockedShade);
        }
        const bool struckOut = cell.locked && cell.text.isEmpty();
        cellType_.write(painter, padded(box), struckOut ? "—" : cell.text,
                        struckOut ? Qt::AlignHCenter : alignmentOf(column.type));
    }
    // Drawn after the cells, whose shade would cover it. The row draws no rule beneath itself: the
    // next row's, or the frame, closes it.
    painter.drawLine(QLineF(ruleFrom, top, box.right(), top));
    return box.bottom();
}

// Within a group, the rules between its columns begin under its heading.
void TableReport::paintRules(QPainter& painter, double top, double bottom, const Strip& strip) const {
    double left = kMargin;
    for (std::size_t at = 0; at < strip.columns.size(); ++at) {
        const QString& group = sheet_.columns[strip.columns[at]].group;
        const bool inGroup =
            at > 0 && !group.isEmpty() && sheet_.columns[strip.columns[at - 1]].group == group;
        painter.drawLine(QLineF(left, inGroup ? top + band_ : top, left, bottom));
        left += strip.widths[at];
    }
    painter.setPen(frameRule());
    painter.drawRect(QRectF(kMargin, top, room(), bottom - top));
}

void TableReport::paint(QPainter& painter, int page) const {
    // Pages go across first: with three strips, page 4 is strip 1 of the second page down. The
    // plan must hold at least one strip, even for a sheet without columns, as both lines divide by
    // their number.
    const Strip& strip = plan_.strips[page % plan_.strips.size()];
    const std::size_t down = page / plan_.strips.size();
    painter.setPen(thinRule());
    double top = heading(&painter, kMargin, page > 0);
    if (page == 0) {
        top = face(&painter, top);
    }
    if (!sheet_.columns.empty()) {
        const double gridTop = top;
        top = paintHeader(painter, top, strip);
        for (int row = firstRows_[down]; row < firstRows_[down + 1]; ++row) {
            top = paintRow(painter, top, strip, row, row == firstRows_[down]);
        }
        paintRules(painter, gridTop, top, strip);
    }
    signatures(&painter, top);
    type::paintPageNumber(painter, pageSize(), page, pageCount());
}

}  // namespace morvel::reports
