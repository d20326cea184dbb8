/*
 * Asks whether to leave the program: one button quits through the desk, the other only leaves the
 * form.
 */
#include "shell/exit_form.h"

#include <QBoxLayout>
#include <QLabel>

#include "forms/form.h"
#include "forms/look.h"
#include "survey/system_title.h"

namespace morvel::shell {

void openExitForm(forms::Desk& desk) {
    auto form = std::make_unique<forms::Form>(desk, survey::kSystemTitle);
    form->body().addWidget(forms::look::title("退出系统吗？"));
    form->addMainButton("确定[\\<Y]", [&desk] { desk.quit(); });
    // The form is captured by reference, since `form` is moved from below.
    form->addButton("放弃[\\<N]", [&form = *form] { form.leave(); });
    desk.show(std::move(form));
}

}  // namespace morvel::shell
