// A form with a fixed set of buttons.
#pragma once

#include <QMap>
#include <QPushButton>

#include "forms/form.h"

namespace morvel::forms {

// A form whose buttons are a fixed set, `Button`, by which its code finds them, and which all go to
// press(). The one that saves, Button::Save, is the main button. The table forms and the register forms
// are such forms.
//
//     add(Button::Save, " 保存\\<S|F7", "保存，功能键F7或ALT+S");
//     buttons_[Button::Save]->setDisabled(true);
template <class Button>
class ButtonForm : public Form {
protected:
    using Form::Form;

    virtual void press(Button button) = 0;

    // Adds the button to the row, with its tip.
    void add(Button button, const QString& caption, const QString& tip) {
        const Action action = [this, button] { press(button); };
        buttons_[button] =
            button == Button::Save ? addMainButton(caption, action) : addButton(caption, action);
        buttons_[button]->setToolTip(tip);
    }

    QMap<Button, QPushButton*> buttons_;
};

}  // namespace morvel::forms
