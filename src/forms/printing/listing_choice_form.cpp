/*
 * Shows the stored listing choice and writes it back when the user confirms. It is loaded and
 * saved through the first table of the set, while the row codes on offer reach as far as the table
 * with the most rows.
 */
#include "forms/printing/listing_choice_form.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <algorithm>

#include "forms/look.h"
#include "forms/option_group.h"
#include "reports/listing_choice.h"

namespace morvel::forms {

using reports::ListingChoice;

ListingChoiceForm::ListingChoiceForm(Desk& desk, const survey::TableList& listings)
    : Form(desk, "过录表打印编号设定与零值选择") {
    // The set must hold at least one table, as front() is taken without a test.
    const survey::TableDef& any = *listings.front();
    const ListingChoice stored = ListingChoice::load(desk.session(), any);

    auto* rowCode = new QComboBox;
    rowCode->addItem("全  部", QString());
    const int rows = std::ranges::max(listings, {}, &survey::TableDef::rowCount)->rowCount();
    for (int row = 1; row <= rows; ++row) {
        rowCode->addItem(survey::rowCode(row), survey::rowCode(row));
    }
    // findText() gives -1 for a code that is not on offer, and also for the empty one saved for "全
    // 部"; both end at entry 0.
    rowCode->setCurrentIndex(std::max(0, rowCode->findText(stored.rowCode)));
    auto* zeros = new OptionGroup({"打印零值行\\<A", "不打印零值行\\<B"}, 2);
    zeros->choose(stored.zeroRows ? 0 : 1);

    QLabel* prompt = look::heading("要打印的行编号：");
    prompt->setBuddy(rowCode);
    body().addWidget(prompt);
    body().addWidget(rowCode);
    body().addWidget(look::heading("各栏都是零的行："));
    body().addWidget(zeros);
    addMainButton("确定\\<Y", [=, this, &desk, &any] {
        ListingChoice{rowCode->currentData().toString(), zeros->chosen() == 0}.save(desk.session(), any);
        leave();
    });
    addExitButton();
}

}  // namespace morvel::forms
