// The watch on a control that the user leaves.
#pragma once

#include <QObject>

class QAbstractButton;

#include "forms/form.h"

namespace morvel::forms {

// Runs an action when the user leaves a control: by Tab, Enter or a click elsewhere in the form, even if
// there is nowhere for the focus to go. It does not when a list, menu or message box opens, or another
// window comes up.
//
// The action runs after the event that caused it, so it may show a message or close the form. A click that
// leaves the control for a button does not also press that button.
class LeaveWatch : public QObject {
public:
    // The form must have all its buttons by now.
    LeaveWatch(Form& form, QWidget& control, Form::Action action);

    // Counts the control as left, as by a pick from its list.
    void trigger();

    // For a button pressed by its key: runs the action now if it is due or the control has the focus, and
    // tells whether it did.
    bool settle();

    // Whether the action in hand is due to Tab or Enter, which move the focus on without the user choosing
    // where to, rather than to a click or a button's key.
    bool leftByKey() const { return byKey_; }

    // A way out of the form, such as its exit: going there by click or key does not count as leaving the
    // control.
    void exempt(QWidget& wayOut);

    // A button that a click still presses once the action has run and left the form open, as its key does,
    // if the button took clicks when the click came.
    void passOn(QAbstractButton& button) { passedOn_ = &button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool runIfDue();

    Form& form_;
    QWidget& control_;
    Form::Action action_;
    QWidget* wayOut_ = nullptr;
    QAbstractButton* passedOn_ = nullptr;
    bool due_ = false;
    bool running_ = false;
    bool byKey_ = false;
};

}  // namespace morvel::forms
