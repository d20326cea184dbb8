// The base of every form.
#pragma once

#include <QFrame>
#include <QHash>
#include <functional>

#include "forms/desk.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace morvel::forms {

class Caption;

// A captioned panel in the middle of the main window, with a body and a row of buttons. It is left only
// through its own controls. Enter moves on from a field, as Tab does.
//
//     YearForm::YearForm(Desk& desk) : Form(desk, "调查年度设定") {
//         body().addWidget(year_);
//         addButton("确定\\<Y", [this] { save(); leave(); });
//     }
class Form : public QFrame {
public:
    using Action = std::function<void()>;

    enum class Size {
        Fit,   // as large as its contents ask, and never larger than the window
        Full,  // fills the window: for grids and pages
    };

    Form(Desk& desk, const QString& caption, Size size = Size::Fit);

    Desk& desk() const { return desk_; }
    QString caption() const;
    void setCaption(const QString& caption);
    bool fillsWindow() const { return size_ == Size::Full; }

    // Where the controls go.
    QVBoxLayout& body() const { return *body_; }
    // Keeps a part of the body, such as a grid or a page, whole in sight however low the window: the body
    // scrolls the rest, and where the window is too low for the part and the buttons, a form that fills the
    // window scrolls its buttons too.
    void keepWhole(QWidget& part);
    // The row of buttons, which keep to the right; widgets inserted at 0 keep to the left.
    QHBoxLayout& buttonRow() const { return *buttonRow_; }

    // Adds a button to the row. `\<` in the caption marks the access key; the action is guarded.
    QPushButton* addButton(const QString& caption, Action action);
    // The same, in the accent colour: for the one thing that the form is there to do.
    QPushButton* addMainButton(const QString& caption, Action action);
    // Adds "退出", which leaves the form and does nothing else.
    QPushButton* addExitButton();
    // Makes a function key give the focus to `button`, so that a value being typed is taken, and press it.
    void bindKey(Qt::Key key, QAbstractButton* button);
    // The button that a function key, or Alt with an access key, stands for; or null.
    QAbstractButton* buttonFor(const QKeyEvent& key) const;

    // Makes a right click anywhere on the form, its grid and fields included, show the edit menu `short1`.
    void offerEditMenu() { offersEditMenu_ = true; }
    bool offersEditMenu() const { return offersEditMenu_; }

    // Closes the form. It lives on until the event in hand is over, so that its code can go on to open the
    // next form; if none is opened, the desk clears the busy flag.
    void leave();
    // False once leave() has been called. Closing moves the focus: handlers of lost focus test this.
    bool isOpen() const { return open_; }

    // Called when the form is on the screen and its first control has the focus.
    virtual void opened() {}

    // Wraps a slot so that `errhand` gets what it throws: `connect(box, &Box::changed, this, guarded(...))`.
    Action guarded(Action action) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Desk& desk_;
    Size size_;
    Caption* caption_;
    QVBoxLayout* body_;
    QScrollArea* scroller_;  // of the body
    QHBoxLayout* buttonRow_;
    QHash<int, QAbstractButton*> keys_;
    bool offersEditMenu_ = false;
    bool open_ = true;
};

}  // namespace morvel::forms
