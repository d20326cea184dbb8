/*
 * Lays out one row for each main total of the kind, with a label, a box and a percent sign, and
 * writes the boxes back to the session from the main button. Totals, stored values and boxes are
 * matched by position alone, so load and save must both keep the order of totalsOf().
 */
#include "forms/compare/warning_values_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/digit_box.h"
#include "forms/look.h"
#include "progs/compare/totals.h"

namespace morvel::forms {

WarningValuesForm::WarningValuesForm(Desk& desk, const survey::Kind& kind)
    : Form(desk, "输入增长率警示值"), kind_(kind) {
    const compare::WarningValues stored = compare::warningValues(desk.session(), kind);
    // The whole pattern is optional, so an empty box passes. Otherwise it takes 1 to 4 digits with
    // up to 2 decimals: 1234.56 passes, .5 does not.
    const auto* percentage = new FigureValidator(QRegularExpression(R"(([0-9]{1,4}(\.[0-9]{0,2})?)?)"), this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(look::kGap);
    body().addLayout(grid);
    for (int row = 0; const compare::Total& total : compare::totalsOf(kind)) {
        auto* value = values_.emplace_back(new QLineEdit(stored[row] ? stored[row]->toString() : QString()));
        value->setValidator(percentage);
        value->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(total.name);
        label->setBuddy(value);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(value, row, 1);
        grid->addWidget(new QLabel("%"), row++, 2);
    }
    body().addWidget(look::hint("增减幅度超过此值即警示；不填则不警示该项。"));

    addMainButton("确定\\<Y", [this] { save(); });
    addExitButton();
}

void WarningValuesForm::save() {
    compare::WarningValues values;
    for (const QLineEdit* value : values_) {
        values.push_back(value->text().isEmpty() ? std::nullopt : Decimal::parse(value->text()));
    }
    compare::setWarningValues(desk().session(), kind_, values);
    leave();
}

}  // namespace morvel::forms
