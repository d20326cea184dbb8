/*
 * Shows a form that only says there are no such reports and leads back.
 */
#include "shell/adult_education_form.h"

#include <QBoxLayout>
#include <QLabel>

#include "forms/form.h"
#include "forms/look.h"

namespace morvel::shell {

void openAdultEducationForm(forms::Desk& desk) {
    auto form = std::make_unique<forms::Form>(desk, "成人基础教育");
    form->body().addWidget(forms::look::title("本系统中没有成人基础教育的报表"));
    form->body().addWidget(forms::look::hint("请返回封面，选择其他学校类别。"));
    // The reference outlives the move below, which hands over the pointer and leaves the form
    // where it is.
    form->addMainButton("返回\\<X", [&desk, &form = *form] {
        form.leave();
        desk.run("morvelhq");
    });
    desk.show(std::move(form));
}

}  // namespace morvel::shell
