/*
 * Moves a cursor over the cells of a FigureModel and takes figures through one editing box,
 * editor_, laid over the current cell. A key in the grid either changes the cell at once through
 * put() or opens the box with startTyping(). While typing_ is set, eventFilter() watches the box:
 * a key that ends typing stores the figure and is then handled again by the grid, which moves on.
 * A cell that is left has its totals added up, and the form is told through cellFocused_ which
 * cell has the focus.
 */
#include "forms/entry/figure_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "forms/desk.h"
#include "forms/digit_box.h"
#include "forms/entry/figure_model.h"
#include "forms/look.h"

namespace morvel::forms {
namespace {

const QRegularExpression& figureCharacters() {
    // This tests the characters alone: "1-2" passes here, and setData() decides whether a cell can
    // take it.
    static const QRegularExpression characters("^[-+.0-9]*$");
    return characters;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

FigureGrid::FigureGrid(Desk& desk, FigureModel& model, int paneWidth)
    : FrozenGrid(model, paneWidth), desk_(desk), model_(model) {
    editor_ = new QLineEdit(viewport());
    look::setRole(*editor_, "figure");
    editor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor_->setValidator(new FigureValidator(figureCharacters(), editor_));
    editor_->setAttribute(Qt::WA_InputMethodEnabled, false);
    editor_->setFocusPolicy(Qt::ClickFocus);
    editor_->installEventFilter(this);
    editor_->hide();
    setTabKeyNavigation(false);
    goHome();
}

bool FigureGrid::finishTyping() {
    if (!typing_) {
        return true;
    }
    // The hidden box keeps its text, so it can still be read below. With typing_ already cleared,
    // the change of focus cannot store the figure a second time.
    stopTyping();
    return put(editor_->text());
}

void FigureGrid::goHome() {
    setCurrentIndex({});
    step(1);
}

void FigureGrid::keyPressEvent(QKeyEvent* event) {
    if (isEnter(event->key())) {
        if (currentIndex().isValid()) {
            // Needed for the last column, which leaveCell() passes over.
            model_.addUp(currentIndex());
        }
        advance();
    } else if (!editBy(*event) && event->text().isEmpty()) {
        FrozenGrid::keyPressEvent(event);  // with a letter, it would search the grid for it
    }
}

bool FigureGrid::editBy(const QKeyEvent& key) {
    const QString shown = currentIndex().data().toString();
    // Copying comes before the test for editable cells, so the figure of a locked cell can be
    // copied too; Cut only copies there.
    if (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut)) {
        QApplication::clipboard()->setText(shown);
    }
    if (!(currentIndex().flags() & Qt::ItemIsEditable)) {
        return false;
    }
    if (key.matches(QKeySequence::Cut) || key.key() == Qt::Key_Delete ||
        key.keyCombination() == (Qt::CTRL | Qt::Key_D)) {
        put({});
    } else if (key.matches(QKeySequence::Paste)) {
        put(asciiFigures(QApplication::clipboard()->text().trimmed()));
    } else if (key.matches(QKeySequence::SelectAll)) {
        startTyping(shown, true);
        editor_->selectAll();
    } else if (key.key() == Qt::Key_Backspace) {
        // "12.5" opens as "12."; an empty cell opens an empty box.
        startTyping(shown.left(shown.size() - 1), true);
    } else {
        return typeIn(key.text());
    }
    return true;
}

bool FigureGrid::typeIn(const QString& text) {
    const QString figure = asciiFigures(text);
    // The pattern also matches an empty string, so a key without text must be turned away
    // separately.
    if (figure.isEmpty() || !figureCharacters().match(figure).hasMatch()) {
        return false;
    }
    startTyping(figure, false);
    return true;
}

// What an input method commits starts a figure as keys would.
void FigureGrid::inputMethodEvent(QInputMethodEvent* event) {
    if (currentIndex().flags() & Qt::ItemIsEditable && typeIn(event->commitString())) {
        event->accept();
    } else {
        event->ignore();
    }
}

void FigureGrid::mousePressEvent(QMouseEvent* event) {
    // A refused figure keeps the cursor on its cell, and a click on a disabled cell does not move
    // it.
    if (finishTyping() && indexAt(event->pos()).flags() & Qt::ItemIsEnabled) {
        setCurrentIndex(indexAt(event->pos()));
    }
}

void FigureGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (indexAt(event->pos()) == currentIndex() && currentIndex().flags() & Qt::ItemIsEditable) {
        startTyping(currentIndex().data().toString(), true);
    }
}

void FigureGrid::focusInEvent(QFocusEvent* event) {
    FrozenGrid::focusInEvent(event);
    enterCell();
}

void FigureGrid::enterCell() {
    // Qt turns the input method on for every editable cell, and a Chinese one would make "。" of the point.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    cellFocused_(currentIndex());
}

void FigureGrid::focusOutEvent(QFocusEvent* event) {
    FrozenGrid::focusOutEvent(event);
    noteFocusLeft(event->reason());
}

void FigureGrid::noteFocusLeft(Qt::FocusReason reason) {
    // A popup, a change of window, or a move between the grid and its box does not count as
    // leaving, so typing stays open.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        isAncestorOf(QApplication::focusWidget())) {
        return;
    }
    // A figure that does not fit stays in its box: a message now would swallow the click that took the focus.
    if (typing_ && model_.setData(currentIndex(), editor_->text(), Qt::EditRole)) {
        stopTyping();
    }
    leaveCell(currentIndex());
    cellFocused_({});
    repaintCells();
}

bool FigureGrid::focusNextPrevChild(bool next) {
    // True tells Qt that the key is used up: after a refused figure the focus stays here, and
    // otherwise Tab leaves the grid only when step() finds no further cell.
    return !finishTyping() || step(next ? 1 : -1) || FrozenGrid::focusNextPrevChild(next);
}

bool FigureGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_) {
        return FrozenGrid::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut) {
        noteFocusLeft(static_cast<QFocusEvent*>(event)->reason());
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        // Nothing is stored, so the cell keeps the figure it had.
        stopTyping();
        return true;
    }
    if (!endsTyping(key->key())) {
        return false;
    }
    // The grid handles the same key only once the figure is stored; after a refusal the cursor
    // stays.
    if (finishTyping()) {
        keyPressEvent(key);
    }
    return true;
}

bool FigureGrid::endsTyping(int key) const {
    // In a fresh figure the side arrows move to another cell; in a correction they move within the
    // text.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        return !correcting_;
    }
    return isEnter(key) || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

void FigureGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    FrozenGrid::currentChanged(current, previous);
    leaveCell(previous);
    // Without the focus the cell becomes current unannounced; focusInEvent() announces it later.
    if (hasFocus()) {
        enterCell();
    }
}

// The total that ends in the last column waits for Enter.
void FigureGrid::leaveCell(const QModelIndex& cell) {
    // With 12 columns, a cell in column 10 is added up here and one in column 11 is not.
    if (cell.isValid() && cell.column() + 1 < model_.columnCount()) {
        model_.addUp(cell);
    }
}

void FigureGrid::updateGeometries() {
    FrozenGrid::updateGeometries();
    if (typing_) {
        editor_->setGeometry(visualRect(currentIndex()));
    }
}

void FigureGrid::startTyping(const QString& text, bool correcting) {
    // The cell must be scrolled into view before visualRect() is asked where to put the box.
    scrollTo(currentIndex());
    typing_ = true;
    correcting_ = correcting;
    editor_->setText(text);
    editor_->setGeometry(visualRect(currentIndex()));
    editor_->show();
    editor_->setFocus();
}

void FigureGrid::stopTyping() {
    typing_ = false;
    // If another control has taken the focus, it is not pulled back.
    if (window()->focusWidget() == editor_) {
        setFocus();
    }
    editor_->hide();
}

bool FigureGrid::put(const QString& text) {
    if (model_.setData(currentIndex(), text, Qt::EditRole)) {
        return true;
    }
    setFocus();
    desk_.inform(
        QString("[%1]不能填入本格：不是数字、位数太多或小数位数不符，请重新输入！").arg(text.left(30)));
    return false;
}

// Enter goes on to the next cell, and from the last column to the next row: to its first cell, or to the same
// column where the table says so. From the last row it goes nowhere.
void FigureGrid::advance() {
    const QModelIndex from = currentIndex();
    const bool down = model_.table().form.rowAdvance == survey::FormOptions::RowAdvance::SameColumn;
    // With 10 columns, Enter at row 1, column 9 goes to row 2, column 9 for SameColumn, and
    // otherwise to the first enabled cell of row 2.
    if (!down || !from.isValid() || from.column() + 1 < model_.columnCount()) {
        step(1);
    } else if (from.row() + 1 < model_.rowCount()) {
        setCurrentIndex(model_.index(from.row() + 1, from.column()));
    }
}

// To the next or previous cell in reading order; false where there is none.
bool FigureGrid::step(int direction) {
    const int columns = model_.columnCount();
    const QModelIndex from = currentIndex();
    // Cells are numbered row by row: with 10 columns, row 2, column 9 is place 29, and the next is
    // 30, row 3, column 0. Label cells are disabled, so the search goes on to place 32 or beyond.
    // With no current cell it starts at place 1, which passes over nothing but a label.
    int place = (from.isValid() ? from.row() * columns + from.column() : 0) + direction;
    for (; place >= 0 && place < model_.rowCount() * columns; place += direction) {
        const QModelIndex cell = model_.index(place / columns, place % columns);
        if (cell.flags() & Qt::ItemIsEnabled) {
            setCurrentIndex(cell);
            return true;
        }
    }
    return false;
}

}  // namespace morvel::forms
