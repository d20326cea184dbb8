/*
 * Turns focus, key and mouse events into queued runs of the action, no more than one of them
 * waiting at a time. The filter sits on the control, the form and its buttons: the control's own
 * events can make a run due, while a left click elsewhere settles it at once. trigger() sets due_
 * and queues runIfDue(), which clears due_ before it acts, so whichever of the queued call and
 * settle() comes first does the work and the other finds nothing.
 */
#include "forms/units/leave_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace morvel::forms {
namespace {

bool leaves(const QEvent& event) {
    if (event.type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
        return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
               reason != Qt::MenuBarFocusReason && !QApplication::activePopupWidget();
    }
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return false;
}

bool isKeyedOn(const QEvent& event) {
    if (event.type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    }
    return event.type() == QEvent::KeyPress;
}

bool isLeftClick(const QEvent& event) {
    return event.type() == QEvent::MouseButtonPress &&
           static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
}

}  // namespace

LeaveWatch::LeaveWatch(Form& form, QWidget& control, Form::Action action)
    : QObject(&form), form_(form), control_(control), action_(form.guarded(std::move(action))) {
    control.installEventFilter(this);
    form.installEventFilter(this);
    // An enabled button takes its mouse presses itself, so the form's filter would not see them.
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        button->installEventFilter(this);
    }
}

void LeaveWatch::trigger() {
    if (!running_ && !due_ && form_.isOpen()) {
        due_ = true;
        QMetaObject::invokeMethod(
            this, [this] { runIfDue(); }, Qt::QueuedConnection);
    }
}

bool LeaveWatch::settle() {
    if (control_.hasFocus() && !due_) {
        // A click or a button's key brings this run about, so the mark of an earlier Tab must not
        // linger.
        byKey_ = false;
        trigger();
    }
    return runIfDue();
}

void LeaveWatch::exempt(QWidget& wayOut) {
    wayOut.removeEventFilter(this);
    wayOut_ = &wayOut;
}

bool LeaveWatch::runIfDue() {
    if (!std::exchange(due_, false) || !form_.isOpen()) {
        return false;
    }
    // A message shown by the action takes the focus away; while running_ is set, trigger() ignores
    // that.
    const QScopedValueRollback running(running_, true);
    action_();
    return true;
}

bool LeaveWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &control_) {
        // Qt hands the focus on before it tells the control that it lost it.
        const bool goesOut =
            event->type() == QEvent::FocusOut && wayOut_ && QApplication::focusWidget() == wayOut_;
        if (leaves(*event) && !goesOut) {
            // Tab gives a key press and then a loss of focus; the first cause stands while the run
            // is due.
            byKey_ = due_ ? byKey_ : isKeyedOn(*event);
            trigger();
        }
        return false;
    }
    if (!isLeftClick(*event)) {
        return false;
    }
    // Read before settle(), because the action may enable or disable the button.
    QAbstractButton* pressed = watched == passedOn_ && passedOn_->isEnabled() ? passedOn_ : nullptr;
    if (!settle()) {
        return false;
    }
    if (pressed && form_.isOpen()) {
        // The press is swallowed below, so the button gets its click from here.
        QMetaObject::invokeMethod(pressed, &QAbstractButton::click, Qt::QueuedConnection);
    }
    return true;
}

}  // namespace morvel::forms
