/*
 * Edits the stored condition that limits which units are summed: a prefix of the unit code and one
 * answer for each attribute. The constructor fills the widgets from the stored choices, and save
 * writes them back as a whole before the form closes.
 */
#include "forms/sum/condition_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/digit_box.h"
#include "forms/look.h"
#include "progs/sum/choices.h"

namespace morvel::forms {
namespace {

const QStringList kFlags{"国家级贫困县", "民族自治县", "边疆县", "第四位", "第五位",
                         "第六位",       "第七位",     "第八位", "第九位", "第十位"};
const QStringList kAnswers{"不限", "是", "否"};
// Runs parallel to kAnswers: the position of a character here is the index of its answer in the
// combo, so "是" is stored as 1 and "否" as 0.
const QString kAnswerCodes = QString(QChar(sum::UnitCondition::kAny)) + "10";

}  // namespace

ConditionForm::ConditionForm(Desk& desk) : Form(desk, "选择汇总条件"), area_(digitBox(survey::kCodeLength)) {
    const sum::UnitCondition condition = sum::Choices(desk.session()).condition();
    area_->setText(condition.areaPrefix);
    body().addWidget(look::heading("单位代码的前几位"));
    body().addWidget(area_);
    body().addWidget(look::hint("省 2 位，地市 4 位，县 6 位；不填则不限地区。"));

    body().addWidget(look::heading("属性代码"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(look::kGap);
    body().addLayout(grid);
    const int rows = static_cast<int>(kFlags.size()) / 2;
    for (int flag = 0; flag < kFlags.size(); ++flag) {
        auto* answer = flags_.emplace_back(new QComboBox);
        answer->addItems(kAnswers);
        // An unknown character gives -1, which is raised to 0, and a place beyond the end of the
        // stored text gives 0 as well; both show "不限".
        answer->setCurrentIndex(std::max<int>(0, kAnswerCodes.indexOf(condition.attributes.mid(flag, 1))));
        // With ten flags there are five rows, so flag 7 stands in row 2, its label in column 2 and
        // its combo in column 3.
        grid->addWidget(new QLabel(kFlags[flag]), flag % rows, flag / rows * 2, Qt::AlignRight);
        grid->addWidget(answer, flag % rows, flag / rows * 2 + 1);
        grid->setColumnStretch(flag / rows * 2 + 1, 1);
    }

    addMainButton("确定\\<Y", [this] { save(); });
    addExitButton();
}

void ConditionForm::save() {
    sum::UnitCondition condition{survey::typedPrefix(area_->text()), {}};
    for (const QComboBox* answer : flags_) {
        condition.attributes += kAnswerCodes[answer->currentIndex()];
    }
    sum::Choices(desk().session()).setCondition(condition);
    leave();
}

}  // namespace morvel::forms
