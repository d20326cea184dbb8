#include "driver/screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTableView>

#include "forms/form.h"
#include "forms/grid_roles.h"
#include "shell/main_window.h"
#include "shell/stage.h"
#include "survey/session.h"

namespace morvel::test {
namespace {

constexpr int kRowsRead = 200;

void readGrid(const QTableView& grid, Screen& screen) {
    const QAbstractItemModel& model = *grid.model();
    const auto* typing = grid.viewport()->findChild<QLineEdit*>({}, Qt::FindDirectChildrenOnly);
    const QModelIndex typedInto =
        typing && typing->isVisible() ? grid.indexAt(typing->geometry().center()) : QModelIndex();
    screen.hasGrid = true;
    const int columns = model.columnCount();
    for (int column = 0; column < columns; ++column) {
        screen.headers.append(model.headerData(column, Qt::Horizontal).toString());
        screen.groups.append(model.headerData(column, Qt::Horizontal, forms::kGroupRole).toString());
    }
    for (int row = 0; row < std::min(model.rowCount(), kRowsRead); ++row) {
        QStringList& cells = screen.rows.emplace_back();
        for (int column = 0; column < columns; ++column) {
            const QModelIndex cell = model.index(row, column);
            cells.append(cell == typedInto ? typing->text() : cell.data().toString());
            if (const QVariantList lock = cell.data(forms::kLockedRole).toList(); !lock.isEmpty()) {
                screen.locked.append({lock[0].toString(), lock[1].toInt()});
            }
        }
    }
}

// The widget through which the control is seen: the view of the scroll area that it lies in, where scrolling
// brings it into sight; or the control itself.
const QWidget& seenThrough(const QWidget& control) {
    for (const QWidget* inner = &control; inner->parentWidget(); inner = inner->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(inner->parentWidget());
            area && area->viewport() == inner) {
            return *inner;
        }
    }
    return control;
}

// Whether all of the widget is on the screen's free area and inside every widget that it lies in.
bool isInSight(const QWidget& widget) {
    const QRect whole(widget.mapToGlobal(QPoint()), widget.size());
    QRect seen = whole & widget.screen()->availableGeometry();
    for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
        seen &= QRect(outer->mapToGlobal(QPoint()), outer->size());
    }
    return seen == whole;
}

void readCut(const shell::MainWindow& window, const forms::Form& form, Screen& screen) {
    if (!isOnTheScreen(window)) {
        screen.cut.append(window.windowTitle());
    }
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->window() == &window &&
            (button->width() < button->sizeHint().width() || !isInSight(seenThrough(*button)))) {
            screen.cut.append(button->text().isEmpty() ? button->objectName() : button->text());
        }
    }
    for (const QLineEdit* box : form.findChildren<QLineEdit*>()) {
        constexpr int kFrameAndMargins = 12;
        if (box->isVisible() && box->isReadOnly() &&
            box->fontMetrics().horizontalAdvance(box->text()) + kFrameAndMargins > box->width()) {
            screen.cut.append(box->text());
        }
    }
}

// Whether the box shows the whole of its text, on the screen: where the text does not fold, its lines are
// as wide as they need; where it folds, no word is wider than the text, and its lines are as high as they
// need, but for the pixel that the rounding of the box to whole pixels at a scale may take.
bool showsAllOf(const QMessageBox& box) {
    const auto* text = box.findChild<const QLabel*>("qt_msgbox_label");
    if (!text || !isOnTheScreen(box)) {
        return false;
    }
    if (!text->wordWrap()) {
        return text->sizeHint().width() <= text->width();
    }
    return text->minimumSizeHint().width() <= text->width() &&
           text->heightForWidth(text->width()) <= text->height() + 1;
}

}  // namespace

bool isOnTheScreen(const QWidget& window) {
    // At a scale, each edge of the frame is rounded to a whole pixel.
    return window.screen()->availableGeometry().marginsAdded({1, 1, 1, 1}).contains(window.frameGeometry());
}

Screen readScreen(shell::MainWindow& window) {
    Screen screen{
        .title = window.windowTitle(), .busy = window.session().busy(), .note = window.stage().note()};
    if (const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // A box may fold a long word at breaks that take no room, which the user does not see.
        screen.box = QString(box->text()).remove(QChar(0x200b));
        if (!showsAllOf(*box)) {
            screen.cut.append(*screen.box);
        }
    }
    if (const forms::Form* form = window.stage().top()) {
        screen.form = form->objectName();
        screen.caption = form->caption();
        readCut(window, *form, screen);
        for (const QTableView* grid : form->findChildren<QTableView*>()) {
            if (grid->isVisible() && grid->window() == &window && grid->model()) {
                readGrid(*grid, screen);
                break;
            }
        }
    }
    return screen;
}

QImage photograph(shell::MainWindow& window) {
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    for (QWidget* other : window.findChildren<QWidget*>()) {
        if (other->isWindow() && other->isVisible()) {
            const QRect place(window.mapFromGlobal(other->mapToGlobal(QPoint())), other->size());
            painter.fillRect(place.adjusted(-1, -1, 1, 1), QColor(23, 45, 75, 110));
            painter.drawPixmap(place, other->grab());
        }
    }
    painter.end();
    return image;
}

}  // namespace morvel::test
