// The check programs, the forms that choose what to check, and the completeness checks.
#include "forms/check/checking.h"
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

// For the modules whose names end in "_nj"; the other options keep their defaults.
constexpr CompileOptions kWithoutOrganisationCodes{.organisationCodes = false};

Title titleOf(bool own) {
    return own ? Title::Own : Title::Callers;
}

// The two arguments of every check program: whether it starts the list, and whether it checks all units.
void runWithFlags(Desk& desk, const check::Program& program, const Args& args) {
    // The flags stand in the other order than run() takes them: flag(0) picks the title, flag(1)
    // the units.
    check::run(desk.session(), program, args.flag(1) ? Units::All : Units::HandedOver, titleOf(args.flag(0)));
}

Modules::Operation programFor(const TableDef& table, CompileOptions options = {}) {
    // Only a reference to the table is kept, so the definition must live as long as the modules.
    // Compiling waits until the program runs; adding it compiles nothing.
    return [&table, options](Desk& desk, const Args& args) {
        runWithFlags(desk, check::compile(table, options), args);
    };
}

void addPrograms(Modules& modules, const Kind& kind) {
    for (const Family family : {Family::School, Family::County, Family::Comprehensive}) {
        for (const TableDef* table : survey::tablesWithRegister(kind, family)) {
            // A table without rules gets no program here, so a menu cannot run one for it by
            // mistake.
            if (check::hasRules(*table)) {
                // Both names run the same program: the code "pxj2" gives "chkpxj2" and "bchkpxj2".
                modules.add("chk" + table->code, programFor(*table));
                modules.add("bchk" + table->code, programFor(*table));
            }
        }
    }
    const TableDef& schools = survey::registerOf(kind, Family::School);
    modules.add("chk" + schools.code + "_nj", programFor(schools, kWithoutOrganisationCodes));
}

void addOtherPrograms(Modules& modules) {
    // Copied into the operations below, which outlive this function. The table is looked up on
    // each run.
    const auto runOn = [](Desk& desk, const QString& table, Units units, bool titled) {
        check::run(desk.session(), check::compile(survey::table(table)), units, titleOf(titled));
    };
    // The register holds the supervisors too, which the user need not keep.
    modules.add("chkxxjdm", [runOn](Desk& desk, const Args& args) {
        runOn(desk, "xxjdm", Units::UsersArea, args.flag(0));
    });
    modules.add("bchkxxjdm", programFor(survey::supervisorRegister()));
    // The first argument is the table here, so the flag for the title moves to position 1. There
    // is no flag for the units: all are checked.
    modules.add("chkjyjf", {Arg::Table, Arg::Free}, [runOn](Desk& desk, const Args& args) {
        runOn(desk, args.text(0), Units::All, args.flag(1));
    });
    // These take no flags: the list gets its own title, and only the units handed over are
    // checked.
    modules.addEach({"bchkxrk", "bchkprk"}, {Arg::Table}, [runOn](Desk& desk, const Args& args) {
        runOn(desk, args.text(0), Units::HandedOver, true);
    });
    modules.add("chkkk1",
                [](Desk& desk, const Args& args) { runWithFlags(desk, check::compileWalk("kk1"), args); });
}

void addForms(Modules& modules, const Kind& kind, Family family) {
    // A prefix such as "pxj" gives "px", and so "checkpx", "chk1jpx" and "chkpxint". first(2)
    // needs a prefix of at least two letters.
    const QString letters = kind.prefix(family).first(2);
    const auto addChoice = [&](const QString& name, CompileOptions options) {
        // `kind` is held by reference and must outlive the modules; `family` and `options` are
        // copied, as they end with this call.
        modules.add(name, [&kind, family, options](Desk& desk, const Args&) {
            desk.session().lookFor(survey::tablesWithRegister(kind, family));
            forms::checkChosenTables(desk, kind, family, options);
        });
    };
    addChoice("check" + letters, {});
    if (family == Family::School) {
        addChoice("check" + letters + "_nj", kWithoutOrganisationCodes);
    }
    modules.add("chk1j" + letters, [&kind, family](Desk& desk, const Args&) {
        desk.session().lookFor(survey::tablesWithRegister(kind, family));
        forms::checkOneTable(desk, kind, family);
    });
    modules.add("chk" + letters + "int", [&kind, family](Desk& desk, const Args&) {
        check::checkCompleteness(desk.session(), kind, family);
    });
}

}  // namespace

void addCheckModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        addPrograms(modules, kind);
        // The forms exist for schools and counties only; comprehensive tables get just their
        // programs from addPrograms().
        addForms(modules, kind, Family::School);
        addForms(modules, kind, Family::County);
    }
    addOtherPrograms(modules);
    modules.addEach({"dmcheckx", "dmchecxy", "dmcheckf"}, kUnitPicker,
                    unitPicker("单一学校校验", "单一单位校验"));
}

}  // namespace morvel::menus
