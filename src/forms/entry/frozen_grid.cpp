#include "forms/entry/frozen_grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "forms/entry/figure_model.h"
#include "forms/grid_roles.h"
#include "forms/look.h"
#include "reports/ruler.h"

namespace morvel::forms {
namespace {

constexpr int kPadding = 8;
constexpr int kCodeColumnWidth = 48;
constexpr int kLeastColumnWidth = 68;
constexpr int kRoomyColumnWidth = 190;
constexpr int kHeaderPadding = 6;
constexpr int kMostHeaderLines = 4;
constexpr int kLeastRowsInSight = 3;  // the current row and one on each side

// Of "12.学前班", "12."; 0 for a header without a number.
qsizetype numberLength(const QString& header) {
    static const QRegularExpression number(R"(^\d+\.)");
    return number.match(header).capturedLength();
}

// A header with the soft breaks that its model gives it.
QString foldingHeader(const QAbstractItemModel& model, int column) {
    const QVariant folding = model.headerData(column, Qt::Horizontal, kFoldingRole);
    return (folding.isValid() ? folding : model.headerData(column, Qt::Horizontal)).toString();
}

// Breaks a header that is too wide for its column after its number, and folds the name between words only if
// it is still too wide, so that all headers of a grid break in one way. The name of a group of columns stands
// in a band above their headers.
class FoldingHeader : public QHeaderView {
public:
    FoldingHeader() : QHeaderView(Qt::Horizontal) {}

    QStringList lines(int column) const {
        const QString header = foldingHeader(*model(), column);
        const int room = sectionSize(column) - 2 * kHeaderPadding;
        const reports::Ruler ruler(font());
        const qsizetype name = numberLength(header);
        if (ruler.width(header) <= room || name == 0) {
            return ruler.fold(header, room);
        }
        return QStringList{header.left(name)} + ruler.fold(header.mid(name), room);
    }

    QString group(int column) const {
        return model()->headerData(column, Qt::Horizontal, kGroupRole).toString();
    }

    // The columns from `first` on that share its group.
    int runFrom(int first) const {
        int last = first;
        while (last + 1 < count() && group(last + 1) == group(first)) {
            ++last;
        }
        return last;
    }

    int runWidth(int first, int last) const {
        return sectionPosition(last) + sectionSize(last) - sectionPosition(first);
    }

    QStringList groupLines(int first, int last) const {
        const QVariant folding = model()->headerData(first, Qt::Horizontal, kGroupFoldingRole);
        return reports::Ruler(font()).fold((folding.isValid() ? folding : group(first)).toString(),
                                           runWidth(first, last) - 2 * kHeaderPadding);
    }

    QStringList groupLines(int column) const {
        int first = column;
        while (first > 0 && group(first - 1) == group(column)) {
            --first;
        }
        return group(column).isEmpty() ? QStringList() : groupLines(first, runFrom(first));
    }

    // Lines in the band of group names; none where no column has a group.
    qsizetype bandLines() const {
        qsizetype most = 0;
        for (int first = 0, last = 0; first < count(); first = last + 1) {
            last = runFrom(first);
            if (!group(first).isEmpty()) {
                most = std::max(most, groupLines(first, last).size());
            }
        }
        return most;
    }

    void setBandHeight(int height) { band_ = height; }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int column) const override {
        QHeaderView::initStyleOptionForIndex(option, column);
        option->text = lines(column).join('\n');
    }

    void paintSection(QPainter* painter, const QRect& rect, int column) const override {
        const bool grouped = !group(column).isEmpty();
        QHeaderView::paintSection(painter, grouped ? rect.adjusted(0, band_, 0, 0) : rect, column);
    }

    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        QPainter painter(viewport());
        for (int first = 0, last = 0; band_ > 0 && first < count(); first = last + 1) {
            last = runFrom(first);
            if (group(first).isEmpty() || isSectionHidden(first)) {
                continue;
            }
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.rect = {sectionViewportPosition(first), 0, runWidth(first, last), band_};
            option.section = first;
            option.textAlignment = Qt::AlignCenter;
            // The name stands in the middle of the part of the group that is in view, where it fits there.
            const QStringList lines = groupLines(first, last);
            const QRect shown =
                option.rect.intersected({paneWidth(), 0, viewport()->width() - paneWidth(), band_});
            if (shown != option.rect && widest(lines) + 2 * kHeaderPadding <= shown.width()) {
                style()->drawControl(QStyle::CE_Header, &option, &painter, this);
                option.rect = shown;
            }
            option.text = lines.join('\n');
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    // The label columns, over which the pane of row names and codes stands, as FrozenGrid::labelsWidth.
    int paneWidth() const { return sectionPosition(kLabelColumns); }

    int widest(const QStringList& lines) const {
        const reports::Ruler ruler(font());
        int most = 0;
        for (const QString& line : lines) {
            most = std::max(most, static_cast<int>(ruler.width(line)));
        }
        return most;
    }

    int band_ = 0;
};

// Paints a cell of the grid: locked cells grey, the current row tinted and the current cell framed.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(QTableView& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool active = grid_.isAncestorOf(grid_.window()->focusWidget());
        const bool inCurrentRow = active && index.row() == grid_.currentIndex().row();
        const Qt::Alignment side = index.column() == 0              ? Qt::AlignLeft
                                   : index.column() < kLabelColumns ? Qt::AlignHCenter
                                                                    : Qt::AlignRight;
        painter->save();
        painter->fillRect(option.rect, background(index, inCurrentRow));
        painter->setPen(look::kInk);
        painter->drawText(option.rect.adjusted(kPadding, 0, -kPadding, 0), side | Qt::AlignVCenter,
                          reports::indented(index.data().toString()));
        if (active && index == grid_.currentIndex()) {
            painter->setPen(QPen(look::kAccent, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

private:
    QColor background(const QModelIndex& index, bool inCurrentRow) const {
        if (!grid_.isEnabled() || index.data(kLockedRole).isValid()) {
            return look::kLocked;
        }
        if (inCurrentRow) {
            return look::kAccentTint;
        }
        return index.column() < kLabelColumns ? look::kHeader : QColor(Qt::white);
    }

    QTableView& grid_;
};

int sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

void dress(QTableView& view, QAbstractItemModel& model, QAbstractItemDelegate* cells) {
    view.setHorizontalHeader(new FoldingHeader);
    view.setModel(&model);
    view.setItemDelegate(cells);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.verticalHeader()->hide();
    view.verticalHeader()->setMinimumSectionSize(0);
    view.verticalHeader()->setDefaultSectionSize(look::kRowHeight);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setSectionsClickable(false);
}

}  // namespace

FrozenGrid::FrozenGrid(QAbstractItemModel& model, int paneWidth)
    : paneWidth_(paneWidth), pane_(new QTableView(this)) {
    auto* cells = new CellPainter(*this);
    dress(*this, model, cells);
    dress(*pane_, model, cells);
    // The grid's own header came after the pane and would cover the pane's.
    pane_->raise();
    look::setRole(*pane_, "pane");
    pane_->setFocusPolicy(Qt::NoFocus);
    pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane_->horizontalScrollBar()->setEnabled(false);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, pane_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(pane_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int offset) { horizontalScrollBar()->setValue(snapped(offset)); });
    connect(&model, &QAbstractItemModel::modelReset, this, &FrozenGrid::fitColumns);
    connect(&model, &QAbstractItemModel::dataChanged, this, &FrozenGrid::fitColumns);
}

void FrozenGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    const int hidden = labelsWidth() - visualRect(index).left();
    if (index.column() >= kLabelColumns && hidden > 0) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
}

// However low the window, the grid shows its header and the current row with the rows round it.
QSize FrozenGrid::minimumSizeHint() const {
    const QHeaderView& header = *horizontalHeader();
    const int headerHeight =
        std::clamp(header.sizeHint().height(), header.minimumHeight(), header.maximumHeight());
    const int rows = std::min(model()->rowCount(), kLeastRowsInSight);
    return {QTableView::minimumSizeHint().width(), 2 * frameWidth() + headerHeight + rows * look::kRowHeight +
                                                       horizontalScrollBar()->sizeHint().height()};
}

// The grid scrolls by whole columns, so that a column in view never begins under the pane.
void FrozenGrid::updateGeometries() {
    QTableView::updateGeometries();
    QScrollBar& bar = *horizontalScrollBar();
    bar.setMaximum(snapped(bar.maximum()));
    bar.setValue(snapped(bar.value()));  // Qt may have kept it within the narrower range
}

// The least offset from `offset` on at which a figure column begins where the pane ends.
int FrozenGrid::snapped(int offset) const {
    for (int column = kLabelColumns; column < horizontalHeader()->count(); ++column) {
        const int start = horizontalHeader()->sectionPosition(column) - labelsWidth();
        if (start >= offset) {
            return start;
        }
    }
    return offset;
}

QStringList FrozenGrid::headerLines(int column) const {
    return static_cast<const FoldingHeader*>(horizontalHeader())->lines(column);
}

QStringList FrozenGrid::groupLines(int column) const {
    return static_cast<const FoldingHeader*>(horizontalHeader())->groupLines(column);
}

void FrozenGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

// A scroll bar that goes while the grid is still hidden widens it without a resize event.
void FrozenGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    fitColumns();
}

// A header or a scroll bar that comes or goes changes the room for rows without a resize of the grid.
bool FrozenGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        fitRows();
    }
    return QTableView::viewportEvent(event);
}

void FrozenGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    repaintCells();
}

void FrozenGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    repaintCells();
}

void FrozenGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    repaintCells();
}

void FrozenGrid::repaintCells() {
    viewport()->update();
    pane_->viewport()->update();
}

int FrozenGrid::widestText(int column) const {
    int width = 0;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QString text = reports::indented(model()->index(row, column).data().toString());
        width = std::max(width, fontMetrics().horizontalAdvance(text));
    }
    return width + 2 * kPadding + 2;
}

// With more than one line, the number of a header has the first to itself. A header that cannot fold
// between words into so many lines takes fewer. `texts` holds the widest text of each column.
std::vector<int> FrozenGrid::leastWidths(int headerLines, const std::vector<int>& texts) const {
    std::vector<int> widths{std::max(texts[0], paneWidth_ - kCodeColumnWidth), kCodeColumnWidth};
    const reports::Ruler ruler(horizontalHeader()->font());
    for (int column = kLabelColumns; column < model()->columnCount(); ++column) {
        const QString header = foldingHeader(*model(), column);
        const qsizetype number = headerLines > 1 ? numberLength(header) : 0;
        const qsizetype nameLines = number > 0 ? headerLines - 1 : headerLines;
        const double name =
            std::max(ruler.width(header.left(number)), ruler.leastRoom(header.mid(number), nameLines));
        const int line = static_cast<int>(std::ceil(name)) + 2 * kPadding + 2;
        widths.push_back(std::max({kLeastColumnWidth, line, texts[column]}));
    }
    return widths;
}

// Headers wrap only if the table is too wide without that: after their numbers, and between the words of
// their names too, in as few lines as make the table fit; a table that will not fit anyway keeps the lower
// header and the rows in view. What is left over goes to the narrowest columns of figures, up to a roomy
// width.
void FrozenGrid::fitColumns() {
    std::vector<int> texts;
    for (int column = 0; column < model()->columnCount(); ++column) {
        texts.push_back(widestText(column));
    }
    std::vector<int> widths = leastWidths(1, texts);
    for (int lines = 2; lines <= kMostHeaderLines && sum(widths) > viewport()->width(); ++lines) {
        if (std::vector<int> narrower = leastWidths(lines, texts);
            lines == 2 || sum(narrower) <= viewport()->width()) {
            widths = std::move(narrower);
        }
    }
    // Once every column of figures is roomy, what is left stays at the right of the table: given to the row
    // names, it would stand their figures far off from them.
    int spare = viewport()->width() - sum(widths);
    for (const auto figures = std::span(widths).subspan(kLabelColumns); spare > 0 && !figures.empty();
         --spare) {
        int& narrowest = *std::ranges::min_element(figures);
        if (narrowest >= kRoomyColumnWidth) {
            break;
        }
        ++narrowest;
    }
    for (int column = 0; column < model()->columnCount(); ++column) {
        setColumnWidth(column, widths[column]);
        pane_->setColumnWidth(column, widths[column]);
        pane_->setColumnHidden(column, column >= kLabelColumns);
    }
    fitHeader();
}

void FrozenGrid::fitHeader() {
    auto* header = static_cast<FoldingHeader*>(horizontalHeader());
    qsizetype lines = 1;
    for (int column = 0; column < model()->columnCount(); ++column) {
        lines = std::max(lines, header->lines(column).size());
    }
    const auto heightOf = [&](qsizetype count) {
        return count ? static_cast<int>(count) * fontMetrics().height() + kPadding + 2 : 0;
    };
    const int band = heightOf(header->bandLines());
    const int height = band + heightOf(lines);
    // The pane shows only the label columns, which have no group.
    header->setBandHeight(band);
    if (horizontalHeader()->maximumHeight() != height) {
        horizontalHeader()->setFixedHeight(height);
        pane_->horizontalHeader()->setFixedHeight(height);
        updateGeometries();
        updateGeometry();
    }
    pane_->setGeometry(frameWidth(), frameWidth(), labelsWidth(), height + viewport()->height());
    fitRows();
}

// Rows close up, down to what their text needs, where that brings every row into view; a longer table keeps
// its rows as they are.
void FrozenGrid::fitRows() {
    const int rows = std::max(model()->rowCount(), 1);
    const int least = std::min(fontMetrics().height() + 2, look::kRowHeight);
    // Reckoned with the horizontal scroll bar, whether it shows or not.
    const QScrollBar& bar = *horizontalScrollBar();
    const int room = (viewport()->height() - (bar.isVisible() ? 0 : bar.sizeHint().height())) / rows;
    const int height = room >= least ? std::min(room, look::kRowHeight) : look::kRowHeight;
    for (QTableView* each : {static_cast<QTableView*>(this), pane_}) {
        if (each->verticalHeader()->defaultSectionSize() != height) {
            each->verticalHeader()->setDefaultSectionSize(height);
        }
    }
}

int FrozenGrid::labelsWidth() const {
    return columnWidth(0) + columnWidth(1);
}

}  // namespace morvel::forms
