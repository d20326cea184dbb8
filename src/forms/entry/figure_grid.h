// The grid of an entry form.
#pragma once

#include <functional>

#include "forms/entry/frozen_grid.h"

class QLineEdit;

namespace morvel::forms {

class Desk;
class FigureModel;

// The grid into which figures are keyed. Typing replaces the cell, Backspace or a double click corrects it,
// and Enter, Tab and the arrows take the figure and move on. A figure that its cell cannot hold is refused
// with a message, never cut or rounded.
class FigureGrid : public FrozenGrid {
public:
    FigureGrid(Desk& desk, FigureModel& model, int paneWidth);

    // Takes the figure that is being typed. False if it was refused.
    bool finishTyping();

    // Puts the cursor on the first cell that can have it.
    void goHome();

    // Called with the cell that has the focus, or with none when the focus leaves the grid.
    void onCellFocused(std::function<void(const QModelIndex&)> action) { cellFocused_ = std::move(action); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

private:
    bool editBy(const QKeyEvent& key);
    bool typeIn(const QString& text);
    bool endsTyping(int key) const;
    void startTyping(const QString& text, bool correcting);
    void stopTyping();
    bool put(const QString& text);
    void enterCell();
    void leaveCell(const QModelIndex& cell);
    void noteFocusLeft(Qt::FocusReason reason);
    bool step(int direction);
    void advance();

    Desk& desk_;
    FigureModel& model_;
    QLineEdit* editor_ = nullptr;
    bool typing_ = false;
    bool correcting_ = false;  // the side arrows move within the figure
    std::function<void(const QModelIndex&)> cellFocused_ = [](const QModelIndex&) {};
};

}  // namespace morvel::forms
