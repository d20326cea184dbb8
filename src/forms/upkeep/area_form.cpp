/*
 * Offers the areas of the supervisor register beside a box for digits, and keeps the choice as a
 * setting that areaToDelete() hands back. The box is what counts: picking a row only copies its
 * digits there, and save() reads the box alone.
 */
#include "forms/upkeep/area_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/digit_box.h"
#include "forms/look.h"
#include "forms/pick_list.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

using survey::Level;

constexpr const char* kSetting = "deletionArea";

// Tests the length alone, not whether the area is registered: 33 or 3301 passes, while 330 or an
// empty string does not.
bool isArea(const QString& digits) {
    return std::ranges::any_of(
        std::array{Level::Province, Level::District, Level::County, Level::Township},
        [&digits](Level level) { return digits.size() == survey::significantDigits(level); });
}

}  // namespace

QString areaToDelete(survey::Session& session) {
    return session.setting(kSetting);
}

AreaForm::AreaForm(Desk& desk) : Form(desk, "省地县乡删除选择"), digits_(digitBox(survey::kCodeLength)) {
    QStringList areas;
    QStringList entries;
    for (const store::RecordView unit : desk.session().open(survey::supervisorRegister()).ordered()) {
        // Both lists grow together, so a row number of the list is also the index into areas.
        if (const QString area = survey::areaPrefix(unit.text("distcode")); isArea(area)) {
            areas << area;
            entries << unit.text("distcode") + "  " + unit.text("distname");
        }
    }
    auto* list = new PickList(entries, PickList::Mode::One);
    QLabel* digitsLabel = look::heading("或者输入代码的前几位");
    digitsLabel->setBuddy(digits_);
    body().addWidget(look::heading("请选择要删除数据的省、地、县或乡"));
    body().addWidget(list);
    body().addWidget(digitsLabel);
    body().addWidget(digits_);
    body().addWidget(look::hint("省 2 位，地市 4 位，县 6 位，乡 9 位。这里只是选择，并不删除。"));
    addMainButton("确定\\<Y", [this] { save(); });
    addExitButton();

    digits_->setText(areaToDelete(desk.session()));
    // Digits that were typed and are not in the register give -1 here. The signal is connected
    // only afterwards, so restoring the row does not write to the box.
    list->setCurrentRow(static_cast<int>(areas.indexOf(digits_->text())));
    connect(list, &PickList::itemSelectionChanged, this, [this, list, areas] {
        for (const int picked : list->picked()) {
            digits_->setText(areas[picked]);
        }
    });
}

void AreaForm::save() {
    const QString area = survey::typedPrefix(digits_->text());
    if (!isArea(area)) {
        desk().inform("请选择一个地区，或者输入它的 2、4、6 或 9 位代码！");
        return;
    }
    desk().session().setSetting(kSetting, area);
    leave();
}

}  // namespace morvel::forms
