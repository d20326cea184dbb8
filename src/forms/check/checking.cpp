/*
 * Runs the checks that a user asks for, on several tables for all units or on one table for one
 * unit, then opens xxerr1 on the messages they left.
 */
#include "forms/check/checking.h"

#include "forms/pick.h"
#include "forms/pick_table.h"
#include "progs/check/run.h"
#include "progs/entry/current_unit.h"

namespace morvel::forms {

void checkChosenTables(Desk& desk, const survey::Kind& kind, survey::Family family,
                       const check::CompileOptions& options) {
    const QString caption = options.organisationCodes ? "全部数据校验" : "全部数据校验（不校验机构代码）";
    const survey::TableList chosen =
        pickTables(desk, caption, "请选择要校验的表：", check::checkedTables(kind, family), Choice::kAll);
    // Leaves before start(), so that the earlier messages stay when nothing is chosen.
    if (chosen.empty()) {
        return;
    }
    desk.longRun("cccc", [&] {
        // Started once, before the run, so that the findings of all chosen tables come under one
        // title.
        desk.session().messages().start(survey::kTitleIndent,
                                        "[" + kind.title + survey::familyName(family) + "数据检测报告]");
        check::run(desk.session(), chosen, check::Units::All, options);
    });
    desk.run("xxerr1");
}

void checkOneTable(Desk& desk, const survey::Kind& kind, survey::Family family) {
    const survey::TableDef& units = survey::registerOf(kind, family);
    const QString code = entry::CurrentUnit(desk.session(), units).toCheck();
    const QString prompt = QString("%1[%2]，请选择要校验的表：").arg(units.noun(), code);
    // Null when no table was picked. No title is started here: Title::Own leaves that to the
    // check.
    if (const auto* table = pickTable(desk, "基表单表校验", prompt, check::checkedTables(kind, family))) {
        check::run(desk.session(), check::compile(*table), check::Units::HandedOver, check::Title::Own);
        desk.run("xxerr1");
    }
}

}  // namespace morvel::forms
