// The desk: the program as its forms and bars see it.
#pragma once

#include <memory>

#include "forms/boxes.h"
#include "forms/desktop.h"
#include "forms/form_stack.h"
#include "forms/frame.h"
#include "forms/work.h"

namespace morvel::survey {
class Session;
}

namespace morvel::forms {

// All that a form or a bar may ask of the program around it: the session, and one class for each job.
//
// The desk keeps the busy flag right: whenever an event has been handled and no form is left open, the flag
// is cleared. So an operation may run from top to bottom, and return or throw at any point:
//
//     if (!desk.confirm("确实要删除吗？")) return;
//     desk.note("正在删除,请稍候...");
//     desk.longRun("cccc", [&] { deleteUnit(desk.session(), code); });
//     desk.run("xxerr1");
class Desk : public FormStack, public Boxes, public Work, public Frame, public Desktop {
public:
    virtual survey::Session& session() = 0;

    // Constructs `F(desk, arguments...)` and shows it.
    template <class F, class... Arguments>
    F& open(Arguments&&... arguments) {
        auto form = std::make_unique<F>(*this, std::forward<Arguments>(arguments)...);
        F& opened = *form;
        show(std::move(form));
        return opened;
    }
};

}  // namespace morvel::forms
