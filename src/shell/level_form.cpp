/*
 * Builds the form that records the user's level, the kind of tables and the own area, and then
 * loads a menu. The supervisor register is read once into areas_, before the controls exist, and
 * the three area combos draw their lists from it: districts by the province's code, counties by
 * the district's. A choice goes straight into flag1, so there is no separate step that stores
 * them. enter() looks at the two option groups again, and refuses to go on while something it
 * needs is unset.
 */
#include "shell/level_form.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QLabel>
#include <algorithm>

#include "forms/look.h"
#include "forms/option_group.h"
#include "shell/runtime_files.h"
#include "store/error.h"
#include "survey/session.h"
#include "survey/system_title.h"

namespace morvel::shell {
namespace {

namespace look = forms::look;
using survey::Level;

// Positions in the two groups; flag1 counts them from 1.
constexpr int kSchoolLevel = 5;
constexpr int kCountyTables = 0;

// A register that cannot be read must not bar the way to the menus, where it can be repaired or received.
std::vector<Area> readAreas(forms::Desk& desk) {
    // Declared outside the try, so the rows read before a failure are still offered.
    std::vector<Area> areas;
    try {
        const store::Table units = desk.session().open(survey::supervisorRegister());
        const store::Field& code = units.field("distcode");
        const store::Field& name = units.field("distname");
        for (const store::RecordView unit : units) {
            // Towns and schools are left out by the code's last six digits: 110101000000 is kept,
            // 110101001000 is not.
            if (unit.bytes(code).ends_with("000000")) {
                areas.push_back({unit.text(code), unit.text(name)});
            }
        }
    } catch (const Error& error) {
        desk.informAfterwards(error.message());
    }
    return areas;
}

}  // namespace

LevelForm::LevelForm(forms::Desk& desk)
    : Form(desk, {}),
      areas_(readAreas(desk)),
      level_(new forms::OptionGroup({"国家级使用\\<A", "省级使用\\<B", "地级使用\\<C", "县级使用\\<D",
                                     "乡级使用\\<E", "学校级使用\\<F"},
                                    3)),
      tables_(new forms::OptionGroup({"县（乡）基表\\<G", "学校基表\\<H"}, 3)) {
    const survey::Kind* kind = survey::findKind(desk.session().flag1().text("schooltype"));
    QLabel* title = look::title(kind ? kind->title : survey::kSystemTitle);
    title->setMinimumWidth(500);
    body().addWidget(title);
    addGroup("请选择使用单位级别:", level_, "level1");
    addGroup("请选择基表类型:", tables_, "level2");

    auto* rows = new QFormLayout;
    rows->setContentsMargins(0, look::kGap, 0, 0);
    rows->setSpacing(look::kGap);
    body().addLayout(rows);
    const auto* province =
        addArea(*rows, "省级设定：", "dist1", [this] { return areasIn({}, Level::Province); });
    const auto* district = addArea(*rows, "地级设定：", "dist2", [this, province] {
        // Cut to two characters, 110000000000 gives the prefix 11. An empty code is padded to two
        // blanks instead, because an empty prefix would match the districts of the whole register.
        return areasIn(province->code().leftJustified(2, ' ', true), Level::District);
    });
    addArea(*rows, "县级设定：", "dist3", [this, district] {
        return areasIn(district->code().leftJustified(4, ' ', true), Level::County);
    });

    QLabel* hint = look::hint("直接按[确定]保留上次设定值");
    hint->setWordWrap(false);
    buttonRow().insertWidget(0, hint);
    addMainButton("确定\\<Y", [this] { enter(); });
    addButton("返回\\<X", [this, &desk] {
        leave();
        desk.run("morvelhq");
    });

    keepOptionsApart();
    // Stage::push() asks the form for its focus widget and prefers that to the first control.
    if (tables_->chosen() >= 0) {
        tables_->option(tables_->chosen()).setFocus();
    }
}

void LevelForm::addGroup(const QString& prompt, forms::OptionGroup* group, const QString& field) {
    body().addWidget(look::heading(prompt));
    body().addWidget(group);
    // A stored "3" picks position 2. Empty or unreadable text converts to 0 and so gives -1, which
    // the rest of the form takes as nothing chosen.
    group->choose(desk().session().flag1().text(field).toInt() - 1);
    group->onClick(guarded([this, group, field] {
        keepOptionsApart();
        desk().session().flag1().set(field, QString::number(group->chosen() + 1));
    }));
}

AreaCombo* LevelForm::addArea(QFormLayout& rows, const QString& label, const QString& field,
                              AreaCombo::Lister list) {
    const QString code = desk().session().flag1().text(field);
    const auto stored = std::ranges::find(areas_, code, &Area::code);
    // A stored code that the register lacks is kept without a name, so opening the form does not
    // lose it.
    auto* combo = new AreaCombo(stored == areas_.end() ? Area{code, {}} : *stored, std::move(list));
    combo->setObjectName(field);
    // Qt sends this signal for a choice by the user, not for a change made in code, so filling the
    // combo does not write to flag1.
    connect(combo, &QComboBox::activated, this,
            guarded([this, combo, field] { desk().session().flag1().set(field, combo->code()); }));
    rows.addRow(label, combo);
    return combo;
}

std::vector<Area> LevelForm::areasIn(const QString& prefix, Level level) const {
    std::vector<Area> found;
    std::ranges::copy_if(areas_, std::back_inserter(found), [&](const Area& area) {
        // The country's own code ends in ten zeros too, and so stands among the provinces.
        return area.code.startsWith(prefix) && std::max(survey::levelOf(area.code), Level::Province) == level;
    });
    if (level != Level::Province) {
        // Provinces keep the order of the register; the lower levels are sorted by code.
        std::ranges::stable_sort(found, {}, &Area::code);
    }
    return found;
}

// A school has no county tables.
void LevelForm::keepOptionsApart() {
    tables_->option(kCountyTables).setEnabled(level_->chosen() != kSchoolLevel);
    level_->option(kSchoolLevel).setEnabled(tables_->chosen() != kCountyTables);
}

void LevelForm::enter() {
    survey::Session& session = desk().session();
    const survey::Kind* kind = survey::findKind(session.flag1().text("schooltype"));
    const bool isSchool = level_->chosen() == kSchoolLevel;
    if (!kind) {
        desk().inform("尚未选择学校类别，请按[返回]后在封面上选择！");
        return;
    }
    // A school needs no table kind here, since it gets the school tables below in any case.
    if (!isSchool && tables_->chosen() < 0) {
        desk().inform("请选择基表类型！");
        return;
    }
    // The form is off the stage from here on, but the window keeps the object until its next
    // rest(), so desk() can still be used.
    leave();
    // Guarded on its own: a folder that cannot be made is reported, and the menu still loads.
    desk().guard([&session] { session.root().makeWorkingFolders(); });
    restoreRuntimeFiles(desk());
    session.setBusy(false);

    // The school level wins even if a stored choice still names the county tables.
    const bool county = !isSchool && tables_->chosen() == kCountyTables;
    const QString tables = survey::familyName(county ? survey::Family::County : survey::Family::School);
    desk().setTitle(QString("%1  [%2 %3]   ").arg(survey::kSystemTitle, kind->title, tables));
    desk().loadMenu(kind->folder + (county ? "nschoo" : "school"));
}

}  // namespace morvel::shell
