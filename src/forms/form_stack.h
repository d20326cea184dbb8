// The forms on the screen, one above another.
#pragma once

#include <QString>
#include <memory>

#include "forms/args.h"

namespace morvel::forms {

class Form;

// Opens forms, by their module names or as objects, and takes them off the screen again.
class FormStack {
public:
    virtual ~FormStack() = default;

    // Opens a form or runs a program by its module name, bare or a full path, in any letter case.
    virtual void run(const QString& module, const Args& args = {}) = 0;

    // Puts a form on top of the open ones and returns at once. A form without an object name is named after
    // the module that is running.
    virtual void show(std::unique_ptr<Form> form) = 0;

    // Shows a form that the caller owns, and returns when it has been left.
    virtual void showAndWait(Form& form) = 0;

    // Takes a form off the screen; see Form::leave().
    virtual void remove(Form& form) = 0;
};

}  // namespace morvel::forms
