/*
 * Lays out the columns of one record as input cells, spread over bands that stand one above the
 * other. Each band is a table view on the same one-row model, hides the columns of the other bands
 * and carries its cells as index widgets. A changed text goes through textChanged into the model
 * and to changed_. showEntry() fills the cells from an entry, and passTo() carries a text into
 * one. cells_ and texts_ run parallel to def_.columns, so one number serves for all three.
 */
#include "forms/registers/record_grid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <numeric>

#include "forms/look.h"
#include "forms/width_validator.h"
#include "progs/registers/register_entry.h"

namespace morvel::forms {
namespace {

constexpr int kBandWidth = 960;
constexpr int kCellHeight = 34;
constexpr int kPadding = 20;
constexpr int kArrowWidth = 26;
constexpr int kMostBytesShown = 44;
constexpr int kMarkWidth = 28;

}  // namespace

RecordGrid::RecordGrid(const survey::RegisterDef& def, Use use)
    : def_(def), model_(new QStandardItemModel(1, static_cast<int>(def.columns.size()), this)) {
    auto* bands = new QVBoxLayout(this);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(look::kGap);
    const bool chooser = use == Use::Chooser;
    const bool plain = chooser && def.chooserPlain;
    if (plain || !def.gridMenu) {
        setContextMenuPolicy(Qt::PreventContextMenu);
    }
    model_->setHeaderData(0, Qt::Vertical, QString(u'▶'));  // the record mark, where a band shows it

    // All cells and widths come first: the division into bands needs the total, and addBand()
    // takes the cells by number.
    std::vector<int> widths;
    for (const survey::RegisterColumn& column : def.columns) {
        const int position = static_cast<int>(widths.size());
        model_->setHeaderData(position, Qt::Horizontal, chooser ? column.chooserHeader : column.header);
        widths.push_back(wantedWidth(column));
        addCell(column, plain);
    }
    // The fewest bands that hold the columns, about equally full.
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    // Widths of 300, 300 and 400 make 1000 / 960 + 1 = 2 bands with a share of 500. The second
    // column joins the first band, as its middle, 450, lies before 500; the third has its middle
    // at 800 and opens the next band.
    const int share = total / (total / kBandWidth + 1);
    for (int first = 0, end = 0, placed = 0; first < model_->columnCount(); first = end) {
        const int limit = share * (bands->count() + 1);
        // A band takes at least one column, however wide, so the outer loop moves on each time.
        do {
            placed += widths[end++];
        } while (end < model_->columnCount() && placed + widths[end] / 2 < limit);
        addBand(first, end, widths, first == 0 && !chooser && def.recordMark);
    }
}

void RecordGrid::setText(int column, const QString& text) {
    // An equal text is left alone, or the cursor would jump to the start while the user types.
    if (texts_[column]->text() != text) {
        texts_[column]->setText(text);
        texts_[column]->setCursorPosition(0);
    }
}

void RecordGrid::showEntry(const registers::RegisterEntry& entry) {
    for (int column = 0; column < std::ssize(def_.columns); ++column) {
        // QLineEdit does not own its validator, and the grid, as its parent, would keep every old
        // one until the grid itself goes.
        delete texts_[column]->validator();
        const survey::RegisterColumn& held = def_.columns[column];
        const auto holds = held.takesFigures() ? WidthValidator::Holds::Codes : WidthValidator::Holds::Text;
        texts_[column]->setValidator(new WidthValidator(entry.width(column), this, holds));
        setText(column, entry.text(column));
        cell(column).setEnabled(entry.applies(column));
    }
}

void RecordGrid::passTo(registers::RegisterEntry& entry, int column, const QString& text) {
    // The entry takes the text first, so that applies() below answers by the new state.
    entry.setText(column, text);
    for (int other = 0; other < std::ssize(def_.columns); ++other) {
        if (def_.columns[other].unlessColumn == def_.columns[column].field) {
            cell(other).setEnabled(entry.applies(other));
            // A column that no longer applies is emptied, and through textChanged the empty text
            // reaches changed_ as well.
            if (!entry.applies(other)) {
                setText(other, {});
            }
        }
    }
}

// A text longer than its cell shows its beginning once the cursor has gone on, as when the cell opened,
// rather than its end behind half a character.
bool RecordGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // When a popup opens or another window becomes active, the user is likely to come back to
        // the cell, so the cursor stays where it is.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            static_cast<QLineEdit*>(watched)->setCursorPosition(0);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecordGrid::addCell(const survey::RegisterColumn& column, bool plain) {
    auto* text = new QLineEdit;
    text->installEventFilter(this);
    QWidget* cell = text;
    if (column.isList() && !plain) {
        auto* combo = new QComboBox;
        combo->setLineEdit(text);
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(column.items);
        // Filling an empty combo box makes its first item current, so this takes the choice back.
        // The signal is connected only afterwards, and changed_ hears of neither step.
        combo->setCurrentIndex(-1);
        cell = combo;
    }
    cell->setObjectName(column.field);
    cell->setAccessibleName(column.header);
    look::setRole(*cell, "cell");
    connect(text, &QLineEdit::textChanged, this,
            [this, position = static_cast<int>(cells_.size())](const QString& now) {
                model_->setData(model_->index(0, position), now);
                changed_(position, now);
            });
    cells_.push_back(cell);
    texts_.push_back(text);
}

int RecordGrid::wantedWidth(const survey::RegisterColumn& column) const {
    const auto width = [this](const QString& text) { return fontMetrics().horizontalAdvance(text); };
    // Two bytes are reckoned as one wide character: a width of 10 measures five of them, and
    // anything over 44 bytes measures 22. List columns go by their longest item instead.
    int contents =
        column.isList() ? 0 : width(QString(std::min(column.width, kMostBytesShown) / 2, QChar(u'校')));
    for (const QString& item : column.items) {
        contents = std::max(contents, width(item) + kArrowWidth);
    }
    return std::max({contents, width(column.header), width(column.chooserHeader)}) + kPadding;
}

void RecordGrid::addBand(int first, int end, const std::vector<int>& widths, bool marked) {
    auto* band = new QTableView;
    layout()->addWidget(band);
    band->setModel(model_);
    band->setFocusPolicy(Qt::NoFocus);
    band->setTabKeyNavigation(false);
    band->setSelectionMode(QAbstractItemView::NoSelection);
    band->setEditTriggers(QAbstractItemView::NoEditTriggers);
    band->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    band->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    band->verticalHeader()->setVisible(marked);
    band->verticalHeader()->setFixedWidth(kMarkWidth);
    band->verticalHeader()->setSectionsClickable(false);
    band->verticalHeader()->setDefaultSectionSize(kCellHeight);
    band->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    band->horizontalHeader()->setSectionsClickable(false);
    band->horizontalHeader()->setStretchLastSection(true);
    band->horizontalHeader()->setFixedHeight(look::kRowHeight);
    band->setFixedSize(kBandWidth + 2, look::kRowHeight + kCellHeight + 1);

    const int wanted = std::accumulate(widths.begin() + first, widths.begin() + end, 0);
    const int room = kBandWidth - (marked ? kMarkWidth : 0);
    for (int column = 0; column < model_->columnCount(); ++column) {
        if (column < first || column >= end) {
            band->hideColumn(column);
        } else {
            // The columns are scaled to fill the band: 300 out of 600 wanted gets 480 of 960
            // pixels, or 466 of the 932 that the record mark leaves. Pixels lost in rounding go to
            // the stretched last section.
            band->setColumnWidth(column, widths[column] * room / wanted);
            // The view takes ownership of the cell. Bands do not overlap, so each cell is placed
            // once.
            band->setIndexWidget(model_->index(0, column), cells_[column]);
        }
    }
}

}  // namespace morvel::forms
