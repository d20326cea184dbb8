// How the operation in hand runs.
#pragma once

#include <QString>
#include <functional>

namespace morvel::forms {

// Runs an operation under guard, and a long one under a busy picture; says what it is doing meanwhile.
class Work {
public:
    virtual ~Work() = default;

    // Runs `action`; should it throw, `errhand` tells the user and gives back a working form or menu.
    // Exceptions must not cross Qt, so every slot that can fail goes through here: see Form::guarded().
    virtual void guard(const std::function<void()>& action) = 0;

    // Runs `work` under a busy picture ("cccc", or none), with the session's progress under it.
    virtual void longRun(const QString& picture, const std::function<void()>& work) = 0;

    // The wait window: painted at once, it stops nothing and goes at the next key or click, or with an empty
    // text.
    virtual void note(const QString& text) = 0;
};

}  // namespace morvel::forms
