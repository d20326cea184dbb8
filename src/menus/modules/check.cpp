// The check programs, the forms that choose what to check, and the completeness checks.
#include "forms/desk.h"
#include "forms/pick.h"
#include "forms/units/unit_picker.h"
#include "menus/modules.h"
#include "progs/check/completeness.h"
#include "progs/check/run.h"

namespace morvel::menus {
namespace {

using check::CompileOptions;
using check::Title;
using check::Units;
using survey::Family;
using survey::Kind;
using survey::TableDef;
using survey::TableList;

constexpr CompileOptions kWithoutOrganisationCodes{.organisationCodes = false};

Title titleOf(bool own) {
    return own ? Title::Own : Title::Callers;
}

// The two arguments of every check program: whether it starts the list, and whether it checks all units.
void runWithFlags(Desk& desk, const check::Program& program, const Args& args) {
    check::run(desk.session(), program, args.flag(1) ? Units::All : Units::HandedOver, titleOf(args.flag(0)));
}

Modules::Operation programFor(const TableDef& table, CompileOptions options = {}) {
    return [&table, options](Desk& desk, const Args& args) {
        runWithFlags(desk, check::compile(table, options), args);
    };
}

void addPrograms(Modules& modules, const Kind& kind) {
    for (const Family family : {Family::School, Family::County, Family::Comprehensive}) {
        for (const TableDef* table : survey::tablesWithRegister(kind, family)) {
            if (check::hasRules(*table)) {
                modules.add("chk" + table->code, programFor(*table));
                modules.add("bchk" + table->code, programFor(*table));
            }
        }
    }
    const TableDef& schools = survey::registerOf(kind, Family::School);
    modules.add("chk" + schools.code + "_nj", programFor(schools, kWithoutOrganisationCodes));
}

void addOtherPrograms(Modules& modules) {
    const auto runOn = [](Desk& desk, const QString& table, Units units, bool titled) {
        check::run(desk.session(), check::compile(survey::table(table)), units, titleOf(titled));
    };
    modules.add("chkxxjdm",
                [runOn](Desk& desk, const Args& args) { runOn(desk, "xxjdm", Units::All, args.flag(0)); });
    modules.add("bchkxxjdm", programFor(survey::supervisorRegister()));
    modules.add("chkjyjf", [runOn](Desk& desk, const Args& args) {
        runOn(desk, args.text(0), Units::All, args.flag(1));
    });
    for (const char* name : {"bchkxrk", "bchkprk"}) {
        modules.add(name, [runOn](Desk& desk, const Args& args) {
            runOn(desk, args.text(0), Units::HandedOver, true);
        });
    }
    modules.add("chkkk1",
                [](Desk& desk, const Args& args) { runWithFlags(desk, check::compileWalk("kk1"), args); });
}

QStringList captionsOf(const TableList& tables) {
    QStringList captions;
    for (const TableDef* table : tables) {
        captions << table->caption;
    }
    return captions;
}

void checkChosenTables(Desk& desk, const Kind& kind, Family family, const CompileOptions& options) {
    const TableList tables = check::checkedTables(kind, family);
    const QString caption = options.organisationCodes ? "全部数据校验" : "全部数据校验（不校验机构代码）";
    TableList chosen;
    for (const int at :
         forms::pickMany(desk, {caption, "请选择要校验的表：", captionsOf(tables), forms::Choice::kAll})) {
        chosen.push_back(tables[at]);
    }
    if (chosen.empty()) {
        return;
    }
    desk.longRun("cccc", [&] {
        desk.session().messages().start(check::kTitleIndent,
                                        "[" + check::familyTitle(kind, family) + "数据检测报告]");
        check::run(desk.session(), chosen, Units::All, options);
    });
    desk.run("xxerr1");
}

void checkOneTable(Desk& desk, const Kind& kind, Family family) {
    const TableList tables = check::checkedTables(kind, family);
    const bool ofSchool = family == Family::School;
    const QString unit = desk.session().xxdm1().text(ofSchool ? "chkxxdm" : "chkdist");
    const QString prompt = QString("%1[%2]，请选择要校验的表：").arg(ofSchool ? "学校" : "单位", unit);
    if (const std::optional<int> at = forms::pickOne(desk, {"基表单表校验", prompt, captionsOf(tables)})) {
        check::run(desk.session(), check::compile(*tables[*at]), Units::HandedOver, Title::Own);
        desk.run("xxerr1");
    }
}

void addForms(Modules& modules, const Kind& kind, Family family) {
    const QString letters = kind.prefix(family).first(2);
    const auto addChoice = [&](const QString& name, CompileOptions options) {
        modules.add(name, [&kind, family, options](Desk& desk, const Args&) {
            checkChosenTables(desk, kind, family, options);
        });
    };
    addChoice("check" + letters, {});
    if (family == Family::School) {
        addChoice("check" + letters + "_nj", kWithoutOrganisationCodes);
    }
    modules.add("chk1j" + letters,
                [&kind, family](Desk& desk, const Args&) { checkOneTable(desk, kind, family); });
    modules.add("chk" + letters + "int", [&kind, family](Desk& desk, const Args&) {
        check::checkCompleteness(desk.session(), kind, family);
    });
}

}  // namespace

void addCheckModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        addPrograms(modules, kind);
        addForms(modules, kind, Family::School);
        addForms(modules, kind, Family::County);
    }
    addOtherPrograms(modules);
    for (const char* name : {"dmcheckx", "dmchecxy", "dmcheckf"}) {
        modules.add(name, [](Desk& desk, const Args& args) {
            const TableDef& unitRegister = survey::table(args.text(0));
            desk.open<forms::UnitPicker>(unitRegister.hasSchools() ? "单一学校校验" : "单一单位校验",
                                         unitRegister);
        });
    }
}

}  // namespace morvel::menus
