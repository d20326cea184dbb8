/*
 * Shows the editing menu and turns the chosen entry into a key press for the control that had the
 * focus.
 */
#include "forms/edit_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace morvel::forms {
namespace {

void command(QWidget& control, int key) {
    // Ctrl+D means something else to a text box, and nothing to a grid.
    const bool clear = key == Qt::Key_D;
    const auto* box = qobject_cast<QLineEdit*>(&control);
    // Without a selection, Delete would take the character after the cursor.
    if (clear && box && !box->hasSelectedText()) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, clear ? Qt::Key_Delete : key,
                    clear ? Qt::NoModifier : Qt::ControlModifier);
    QApplication::sendEvent(&control, &press);
}

}  // namespace

void showEditMenu(const QPoint& where) {
    // Taken before the menu opens. The guarded pointer becomes null if the control is destroyed
    // while the menu runs its event loop, and the command is then dropped.
    const QPointer<QWidget> control = QApplication::focusWidget();
    QMenu menu(QApplication::activeWindow());
    menu.setObjectName("short1");
    const auto add = [&menu](const QString& prompt, Qt::Key key) {
        menu.addAction(prompt + "\tCTRL+" + QChar(key))->setData(key);
    };
    add("撤消", Qt::Key_Z);
    menu.addSeparator();
    add("剪切", Qt::Key_X);
    add("复制", Qt::Key_C);
    add("粘贴", Qt::Key_V);
    add("清除", Qt::Key_D);
    add("全部选定", Qt::Key_A);

    const QAction* chosen = menu.exec(where);
    if (chosen && control) {
        command(*control, chosen->data().toInt());
    }
}

}  // namespace morvel::forms
