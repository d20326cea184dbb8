/*
 * Takes an old and a new code and hands them to a Recoding, which is committed only after the user
 * agrees. The old code comes from a combo or a box; oldCode_ hides which, so that replace() reads
 * both alike. The choice of Old settles the number of digits, the wording and the kind of
 * Recoding.
 */
#include "forms/upkeep/code_replacement_form.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/digit_box.h"
#include "forms/look.h"
#include "forms/units/unit_combo.h"
#include "forms/upkeep/agreement.h"
#include "progs/upkeep/recoding.h"

namespace morvel::forms {

CodeReplacementForm::CodeReplacementForm(Desk& desk, const QString& caption,
                                         const survey::TableDef& unitRegister, Old old)
    : Form(desk, caption), register_(unitRegister), old_(old) {
    // A prefix is shorter than a whole code, so its boxes take one digit less.
    const int digits = old == Old::Prefix ? survey::kCodeLength - 1 : survey::kCodeLength;
    const QString what = old == Old::Prefix ? "前几位" : unitRegister.noun() + "代码";
    auto* rows = new QFormLayout;
    rows->setSpacing(look::kGap);
    body().addLayout(rows);
    rows->addRow("原" + what, makeOldControl(digits));
    newCode_ = digitBox(digits);
    rows->addRow("新" + what, newCode_);
    body().addWidget(look::hint(old == Old::Prefix ? "省 2 位，地市 4 位，县 6 位，乡 9 位；新旧位数要相同。"
                                                   : "代码表和各表中的数据一同置换。"));

    addMainButton("置换\\<Y", [this] { replace(); });
    addExitButton();
}

QWidget* CodeReplacementForm::makeOldControl(int digits) {
    if (old_ != Old::Picked) {
        QLineEdit* box = digitBox(digits);
        oldCode_ = [box] { return box->text(); };
        return box;
    }
    auto* combo = new UnitCombo(*this, register_);
    // The constructor sets newCode_ only after this method returns, so it must be read at the pick
    // and not here.
    combo->onPicked([this] { newCode_->setFocus(); });
    oldCode_ = [combo] { return combo->code(); };
    return combo;
}

void CodeReplacementForm::replace() {
    using upkeep::Recoding;
    survey::Session& session = desk().session();
    const QString from = oldCode_();
    const QString to = newCode_->text();
    const QString noun = register_.noun();
    Recoding recoding = old_ == Old::Prefix ? Recoding::ofPrefix(session, register_, from, to)
                                            : Recoding::ofUnit(session, register_, from, to);
    // The multi-argument arg() fills all places in one pass, so a percent sign in a unit's name is
    // not taken for a place.
    const QString object =
        old_ == Old::Prefix
            ? QString("所有以 %1 开头的%2代码，改为以 %3 开头").arg(from, noun, to)
            : QString("%1%2的代码，改为 %3").arg(noun, describeUnit(session, register_, from), to);
    // The reference to the local recoding holds because commitIfAgreed() calls back before it
    // returns.
    if (commitIfAgreed(desk(), "置换", object, recoding.tally(), [&recoding] { recoding.commit(); })) {
        leave();
    }
}

}  // namespace morvel::forms
