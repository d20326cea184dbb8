/*
 * Builds a control for each kind of pick, hands it to a PickForm on the stack with a function that
 * reads it, and waits for the form to close. A pick goes from the control through read() into
 * take(), which keeps it in picked_ and closes the form. The result is thus what the control held
 * at the accepting press, or nothing if the form closed in another way.
 */
#include "forms/pick.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "forms/form.h"
#include "forms/look.h"
#include "forms/option_group.h"
#include "forms/pick_list.h"

namespace morvel::forms {
namespace {

// A prompt, a control, and "确定", which refuses to close the form while nothing is picked.
class PickForm : public Form {
public:
    PickForm(Desk& desk, const Choice& choice, QWidget* control, std::function<QList<int>()> read)
        : Form(desk, choice.caption) {
        body().addWidget(look::heading(choice.prompt));
        body().addWidget(control);
        addMainButton("确定\\<Y", [this, read = std::move(read)] { take(read()); });
        addExitButton();
    }

    QList<int> ask() {
        desk().showAndWait(*this);
        return picked_;
    }

    // ask() runs first and fills picked_, so first() is reached only when there is something in
    // it.
    std::optional<int> askForOne() { return ask().isEmpty() ? std::nullopt : std::optional(picked_.first()); }

    void take(const QList<int>& picked) {
        if (picked.isEmpty()) {
            desk().inform("请先选择，再按[确定]。");
            return;
        }
        picked_ = picked;
        leave();
    }

private:
    QList<int> picked_;
};

}  // namespace

std::optional<int> pickOne(Desk& desk, const Choice& choice) {
    auto* list = new PickList(choice.entries, PickList::Mode::One);
    list->setCurrentRow(choice.preset);
    PickForm form(desk, choice, list, [list] { return list->picked(); });
    QObject::connect(list, &PickList::doubleClicked, &form, form.guarded([&] { form.take(list->picked()); }));
    return form.askForOne();
}

QList<int> pickMany(Desk& desk, const Choice& choice) {
    auto* list = new PickList(choice.entries, PickList::Mode::Many);
    // A preset other than kAll, the default 0 included, starts with no entry ticked.
    list->tickAll(choice.preset == Choice::kAll);
    PickForm form(desk, choice, list, [list] { return list->picked(); });
    // The constructor has already put in its own buttons, so these go in at 0 and 1 to stand
    // before them.
    form.buttonRow().insertWidget(0, form.addButton("全选\\<A", [list] { list->tickAll(true); }));
    form.buttonRow().insertWidget(1, form.addButton("全不选\\<N", [list] { list->tickAll(false); }));
    return form.ask();
}

std::optional<int> pickOption(Desk& desk, const Choice& choice) {
    auto* options = new OptionGroup(choice.entries);
    options->choose(choice.preset);
    PickForm form(desk, choice, options,
                  [options] { return options->chosen() < 0 ? QList<int>{} : QList<int>{options->chosen()}; });
    // With nothing chosen, max(-1, 0) gives the focus to the first option, so `entries` must not
    // be empty.
    options->option(std::max(options->chosen(), 0)).setFocus();
    return form.askForOne();
}

}  // namespace morvel::forms
