// Clearing and deletion. The forms for a whole family are given its prefix, words for the kind, and its
// folder.
#include "forms/upkeep/area_form.h"
#include "forms/upkeep/deleting.h"
#include "menus/modules.h"
#include "progs/registers/unit_data.h"
#include "progs/upkeep/surplus.h"

namespace morvel::menus {
namespace {

using survey::Family;
using survey::TableDef;

void clearData(Desk& desk, const Args& args) {
    // The arguments are the family's prefix and the words for the message. The tables are found
    // through the register of that prefix when the bar is clicked.
    forms::clear(desk, args.text(1) + "的全部基表数据（保留代码）",
                 registers::tablesUnder(desk.session(), survey::registerOfPrefix(args.text(0))));
}

// In the county menus the bar's prompt speaks of data alone.
void clearDataAndCodes(Desk& desk, const Args& args) {
    // A register of schools is cleared along with its tables. For other registers clearData()
    // takes over, with its own wording, and the codes stay.
    if (const TableDef& codes = survey::registerOfPrefix(args.text(0)); codes.hasSchools()) {
        forms::clear(desk, args.text(1) + "的全部基表数据和代码",
                     registers::registerAndTables(desk.session(), codes));
    } else {
        clearData(desk, args);
    }
}

void addClearing(Modules& modules) {
    // These two differ only where the register holds schools; elsewhere both keep the codes.
    modules.add("delall", {Arg::Family, Arg::Free}, clearDataAndCodes);
    modules.add("delalli", {Arg::Family, Arg::Free}, clearData);
    modules.add("deltabn", {Arg::Table, Arg::Free}, [](Desk& desk, const Args& args) {
        forms::clear(desk, args.text(1) + "的全部记录", {&survey::table(args.text(0))});
    });
    // The school menus add the prefix of their own family, whose transcription tables then go too.
    modules.addEach({"delzallx", "delzallf"}, {Arg::Family, Arg::Free}, [](Desk& desk, const Args& args) {
        // text(3) is the fourth argument, behind the prefix, the words and the folder. Only
        // whether it is empty counts, and the signature, which covers two arguments, does not try
        // it on loading.
        forms::clearResults(desk, *survey::registerOfPrefix(args.text(0)).kind, args.text(1),
                            !args.text(3).isEmpty());
    });
    modules.add("delalljy", [](Desk& desk, const Args&) { forms::clearOtherPersonnel(desk); });
}

void addDeletion(Modules& modules) {
    // Three names for one operation; the register passed decides which of the two captions is
    // shown.
    modules.addEach({"delxxdm", "delxxdmy", "deldist"}, kUnitPicker,
                    unitPicker("删除一所学校", "删除一个单位"));
    modules.add("del1all", {Arg::Family, Arg::Free}, [](Desk& desk, const Args& args) {
        // The register says which units there are, and the tables under it are the ones handed to
        // deleteUnit(). "del1tabn" below goes the same way with a single table.
        const TableDef& units = survey::registerOfPrefix(args.text(0));
        forms::deleteUnit(desk, units, registers::tablesUnder(desk.session(), units),
                          args.text(1) + "全部基表");
    });
    modules.add("del1tabn", {Arg::Table, Arg::Free}, [](Desk& desk, const Args& args) {
        const TableDef& table = survey::table(args.text(0));
        // The menu names only the table, so registerOf() supplies the register that belongs to it.
        forms::deleteUnit(desk, survey::registerOf(table), {&table}, args.text(1));
    });
    modules.add("del1kall", {Arg::Family, Arg::Free}, [](Desk& desk, const Args& args) {
        forms::deleteUncoded(desk, survey::registerOfPrefix(args.text(0)), args.text(1));
    });
    modules.add("delsdxx", [](Desk& desk, const Args&) { desk.open<forms::AreaForm>(); });
    modules.add("delsdxx1", {Arg::Family, Arg::Free}, [](Desk& desk, const Args& args) {
        forms::deleteArea(desk, survey::registerOfPrefix(args.text(0)), args.text(1));
    });
    modules.add("delbswzd", [](Desk& desk, const Args&) { forms::deleteOtherProvinces(desk); });
}

}  // namespace

void addDeletionModules(Modules& modules) {
    addClearing(modules);
    addDeletion(modules);
    for (const survey::Kind& kind : survey::kinds()) {
        // A reference to the definition itself, which the operations below hold on to. A copy made
        // here would end with the loop's turn and leave them with a dangling reference.
        const TableDef& schools = survey::registerOf(kind, Family::School);
        // For the folder "xx" the names are "chkxxddm", which detects the surplus codes, and
        // "xxddm", which shows them.
        modules.add("chk" + kind.folder + "ddm", [&schools](Desk& desk, const Args&) {
            upkeep::detectSurplusCodes(desk.session(), schools);
        });
        modules.add(kind.folder + "ddm",
                    [&schools](Desk& desk, const Args&) { forms::showSurplus(desk, schools); });
    }
}

}  // namespace morvel::menus
