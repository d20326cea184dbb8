#include "shell/input_router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "forms/edit_menu.h"
#include "forms/form.h"
#include "shell/stage.h"

namespace morvel::shell {
namespace {

void press(const forms::Form& form, QAbstractButton& button) {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    if (!button.isEnabled()) {
        return;
    }
    // The control that loses the focus may refuse to let it go, or close the form.
    button.setFocus(Qt::ShortcutFocusReason);
    if (form.isOpen() && form.focusWidget() == &button) {
        button.click();
    }
}

}  // namespace

InputRouter::InputRouter(forms::Desk& desk, Stage& stage) : desk_(desk), stage_(stage) {
    qApp->installEventFilter(this);
}

bool InputRouter::eventFilter(QObject* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            stage_.hideNote();
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return receiver->isWidgetType() && routeKey(*static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu:
            return receiver->isWidgetType() &&
                   routeRightClick(*static_cast<QWidget*>(receiver), *static_cast<QContextMenuEvent*>(event));
        default:
            return false;
    }
}

bool InputRouter::routeKey(QKeyEvent& key) {
    const bool announced = key.type() == QEvent::ShortcutOverride;
    if (announced) {
        stage_.hideNote();
    }
    const bool help = key.keyCombination() == QKeyCombination(Qt::Key_F1);
    const forms::Form* form = QApplication::activeModalWidget() ? nullptr : stage_.top();
    QAbstractButton* button = form ? form->buttonFor(key) : nullptr;
    if (!help && !button) {
        return false;
    }
    // Accepting the announcement keeps the key from the menu bar, which holds on to those of skipped pads.
    key.accept();
    if (!announced && !key.isAutoRepeat()) {
        desk_.guard([&] { help ? desk_.showHelp() : press(*form, *button); });
    }
    return true;
}

bool InputRouter::routeRightClick(QWidget& clicked, const QContextMenuEvent& click) {
    const forms::Form* form = stage_.top();
    if (!form || !form->offersEditMenu() || !form->isAncestorOf(&clicked)) {
        return false;
    }
    // A part of the form that has no menu swallows the click, lest its controls show Qt's own.
    for (const QWidget* part = &clicked; part != form; part = part->parentWidget()) {
        if (part->contextMenuPolicy() == Qt::PreventContextMenu) {
            return true;
        }
    }
    desk_.guard([&click] { forms::showEditMenu(click.globalPos()); });
    return true;
}

}  // namespace morvel::shell
