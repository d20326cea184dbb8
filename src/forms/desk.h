// The desk: the program as its forms and bars see it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "forms/args.h"

namespace morvel::survey {
class Session;
}

namespace morvel::forms {

class Form;

enum class Answer { Yes, No, Cancel };

// All that a form or a bar may ask of the program around it.
//
// The desk keeps the busy flag right: whenever an event has been handled and no form is left open, the flag
// is cleared. So an operation may run from top to bottom, and return or throw at any point:
//
//     if (!desk.confirm("确实要删除吗？")) return;
//     desk.note("正在删除,请稍候...");
//     desk.longRun("cccc", [&] { deleteUnit(desk.session(), code); });
//     desk.run("xxerr1");
class Desk {
public:
    virtual ~Desk() = default;

    virtual survey::Session& session() = 0;

    // Opens a form or runs a program by its module name, bare or a full path, in any letter case.
    virtual void run(const QString& module, const Args& args = {}) = 0;

    // Puts a form on top of the open ones and returns at once. A form without an object name is named after
    // the module that is running.
    virtual void show(std::unique_ptr<Form> form) = 0;

    // Constructs `F(desk, arguments...)` and shows it.
    template <class F, class... Arguments>
    F& open(Arguments&&... arguments) {
        auto form = std::make_unique<F>(*this, std::forward<Arguments>(arguments)...);
        F& opened = *form;
        show(std::move(form));
        return opened;
    }

    // Shows a form that the caller owns, and returns when it has been left.
    virtual void showAndWait(Form& form) = 0;

    // Takes a form off the screen; see Form::leave().
    virtual void remove(Form& form) = 0;

    // Boxes titled "信息窗口". They return when the user has answered.
    virtual void inform(const QString& text) = 0;
    virtual void warn(const QString& text, const QString& title = "信息窗口") = 0;
    // OK or Cancel; a preset of Yes makes OK the default.
    virtual bool confirm(const QString& text, Answer preset = Answer::Cancel) = 0;
    // Yes or No.
    virtual bool ask(const QString& text, Answer preset = Answer::No) = 0;
    // Yes, No or Cancel, No being the default.
    virtual Answer askOrCancel(const QString& text) = 0;
    // Keeps a text for the one box that follows the operation in hand. However often it is given, a text is
    // shown once, with the `item`s of all those calls listed under it.
    virtual void informAfterwards(const QString& text, const QString& item = {}) = 0;

    // The wait window: painted at once, it stops nothing and goes at the next key or click, or with an empty
    // text.
    virtual void note(const QString& text) = 0;

    // Runs `work` under a busy picture ("cccc", or none), with the session's progress under it.
    virtual void longRun(const QString& picture, const std::function<void()>& work) = 0;

    // Runs `action`; should it throw, `errhand` tells the user and gives back a working form or menu.
    // Exceptions must not cross Qt, so every slot that can fail goes through here: see Form::guarded().
    virtual void guard(const std::function<void()>& action) = 0;

    virtual void setTitle(const QString& title) = 0;
    virtual void loadMenu(const QString& menu) = 0;
    virtual void showHelp() = 0;
    // Starts an outside program, without a shell and without waiting. False when there is none of that name.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {}) = 0;
    // Hands a file, folder or address to the desktop, which opens it with the program that the user has for
    // it. False when the desktop has no opener or says that it could not open it.
    virtual bool openOnDesktop(const QString& target) = 0;
    // Ends the event loop, and with it the program.
    virtual void quit() = 0;
};

}  // namespace morvel::forms
