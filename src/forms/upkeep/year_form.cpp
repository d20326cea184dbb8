/*
 * Edits the first year of a pair and derives the second from it. Leaving the box and pressing the
 * button both end in store(), which writes the two years together and does nothing with a year
 * that hasYear() rejects.
 */
#include "forms/upkeep/year_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/digit_box.h"
#include "forms/look.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

QLineEdit* yearBox(survey::Session& session, const QString& field) {
    QLineEdit* box = digitBox(4);
    box->setText(session.year1().text(field).trimmed());
    box->setObjectName(field);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(72);
    return box;
}

}  // namespace

YearForm::YearForm(Desk& desk)
    : Form(desk, "调查年度设定"),
      year_(yearBox(desk.session(), "year1")),
      following_(yearBox(desk.session(), "year2")) {
    body().addWidget(look::title(caption()));

    auto* row = new QHBoxLayout;
    body().addLayout(row);
    row->addWidget(new QLabel("请输入调查年度："));
    row->addWidget(year_);
    row->addWidget(new QLabel("—"));
    row->addWidget(following_);
    row->addWidget(new QLabel("学年初"));
    row->addStretch();
    following_->setReadOnly(true);
    following_->setEnabled(false);

    connect(year_, &QLineEdit::editingFinished, this, guarded([this] { store(); }));
    addMainButton("确定\\<Y", [this, &desk] {
        if (hasYear()) {
            // store() works only while the form is open, so it has to come before leave().
            store();
            leave();
        } else {
            desk.inform("请输入四位数的调查年度！");
            year_->setFocus();
        }
    });
}

// 9999 is left out because the year after it would have five digits. An empty text becomes 0 in
// toInt() and is rejected as well.
bool YearForm::hasYear() const {
    const int year = year_->text().toInt();
    return year >= 1000 && year < 9999;
}

void YearForm::store() {
    if (isOpen() && hasYear()) {
        // The second year is always computed, never typed: 2024 gives 2025.
        following_->setText(QString::number(year_->text().toInt() + 1));
        desk().session().year1().set({{"year1", year_->text()}, {"year2", following_->text()}});
    }
}

}  // namespace morvel::forms
