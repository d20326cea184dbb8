// Print preparers, report layouts, and the forms that choose what is printed and where.
#include "forms/printing/listing_choice_form.h"
#include "forms/printing/print.h"
#include "forms/printing/printer_form.h"
#include "forms/printing/table_prints.h"
#include "menus/modules.h"
#include "progs/sum/generators.h"
#include "reports/print_table.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using reports::printTableAt;
using survey::Family;
using survey::Kind;
using survey::table;
using survey::TableDef;
using survey::TableList;

void addPreparers(Modules& modules) {
    // Beyond the table and the print table named in the signature, a third argument is read as a
    // flag and handed to prepareUnit().
    modules.addEach({"genprdax", "genprdatx", "genprdaf", "genprdfg"}, {Arg::Table, Arg::PrintTable},
                    [](Desk& desk, const Args& args) {
                        reports::prepareUnit(desk.session(), table(args.text(0)), printTableAt(args.text(1)),
                                             args.flag(2));
                    });
    modules.addEach(
        {"genprdaz", "genprdagz"}, {Arg::Table, Arg::PrintTable}, [](Desk& desk, const Args& args) {
            const TableDef& source = table(args.text(0));
            // The family of the source decides how the print table is filled. For a transcription
            // table the flag in the third argument is not looked at; for the others it is passed
            // to prepareWhole().
            if (source.family == Family::Transcription) {
                reports::prepareSuperposition(desk.session(), source, printTableAt(args.text(1)));
            } else {
                reports::prepareWhole(desk.session(), source, printTableAt(args.text(1)), args.flag(2));
            }
        });
    // Here the print table comes first and the survey table second, the reverse of the preparers
    // above, so the two indexes are swapped in the call.
    modules.addEach(
        {"genpremp", "genprjep"}, {Arg::PrintTable, Arg::Table}, [](Desk& desk, const Args& args) {
            reports::prepareEmptyForm(desk.session(), table(args.text(1)), printTableAt(args.text(0)));
        });
    modules.addEach(
        {"genprxdm", "genprydm", "genprtdm", "genpxxdm", "genprfdm", "genprxxj"}, {Arg::Table},
        [](Desk& desk, const Args& args) { reports::prepareCodeList(desk.session(), table(args.text(0))); });
    modules.add("empty", {Arg::PrintTable}, [](Desk& desk, const Args& args) {
        reports::emptyPrintTable(desk.session(), printTableAt(args.text(0)));
    });

    // Makes an operation that fills the print table and then runs the module named by the third
    // argument. That module gets "print" or "preview" as its first argument, the word the layout
    // modules in addPrintingModules() test for. The filling has to come first, as the layout is
    // run straight after it.
    const auto listing = [](const QString& how) {
        return [how](Desk& desk, const Args& args) {
            reports::prepareListing(desk.session(), table(args.text(0)), printTableAt(args.text(1)));
            desk.run(args.text(2), {how});
        };
    };
    const Signature listed{Arg::Table, Arg::PrintTable, Arg::Module};
    modules.addEach({"glprglqb", "glprgljy"}, listed, listing("print"));
    modules.add("glprglal", listed, listing("preview"));
    // Chooses between the two at each call: a true fifth argument previews, otherwise the listing
    // is printed.
    modules.add("glprglgd", listed, [listing](Desk& desk, const Args& args) {
        listing(args.flag(4) ? "preview" : "print")(desk, args);
    });
}

void addChoiceForms(Modules& modules, const Kind& kind) {
    // Adds a printing and a previewing module over the same choice of tables. `tables` is a
    // function that both modules copy and call when they run, so the list is made afresh each time
    // and not at registration.
    const auto addPair = [&](const QString& straight, const QString& preview, const QString& what,
                             auto tables) {
        modules.add(straight,
                    [=](Desk& desk, const Args&) { forms::printChosen(desk, what, tables(), "print"); });
        modules.add(preview,
                    [=](Desk& desk, const Args&) { forms::printChosen(desk, what, tables(), "preview"); });
    };
    const QString& t = kind.letter;
    const QString& kf = kind.folder;
    // For folder "ye" this gives "prz1ye" and "przy1ye"; the next pair adds an "f" and offers the
    // tables that sum::transcribedTables() names. The third pair goes by the kind's letter instead
    // of its folder.
    addPair("prz1" + kf, "przy1" + kf, "综表",
            [&kind] { return survey::tablesOf(kind, Family::Comprehensive); });
    addPair("prz1" + kf + "f", "przy1" + kf + "f", "综表", [&kind] { return sum::transcribedTables(kind); });
    addPair("przgtabn" + t, "przgtabny" + t, "综表过录表",
            [&kind] { return survey::transcriptionsOf(kind, Family::Comprehensive); });

    modules.add("prjk1" + t + "x", [&kind](Desk& desk, const Args&) {
        forms::previewEmptyForm(desk, survey::tablesWithRegister(kind, Family::School));
    });
    modules.add("prjk1" + t + "f", [&kind](Desk& desk, const Args&) {
        forms::previewEmptyForm(desk, survey::tablesOf(kind, Family::County));
    });
    // The letter before the kind's own tells the two listing forms apart: "z" offers
    // transcriptions of comprehensive tables, "j" those of school tables.
    modules.add("glbhz" + t, [&kind](Desk& desk, const Args&) {
        desk.open<forms::ListingChoiceForm>(survey::transcriptionsOf(kind, Family::Comprehensive));
    });
    modules.add("glbhj" + t, [&kind](Desk& desk, const Args&) {
        desk.open<forms::ListingChoiceForm>(survey::transcriptionsOf(kind, Family::School));
    });
}

}  // namespace

void addPrintingModules(Modules& modules) {
    for (const reports::Layout& layout : reports::allLayouts()) {
        // Each layout is a module under its own name, holding the layout by reference, so
        // allLayouts() must outlive the modules.
        modules.add(layout.name, [&layout](Desk& desk, const Args& args) {
            // Just the exact word "print" goes to the printer; whatever else comes as first
            // argument leads to the preview.
            args.text(0) == "print" ? forms::print(desk, layout) : forms::preview(desk, layout);
        });
    }
    addPreparers(modules);
    for (const Kind& kind : survey::kinds()) {
        addChoiceForms(modules, kind);
    }
    // This form belongs to no kind, so it is added once, outside the loop, with a list of one
    // table.
    modules.add("glbh", [](Desk& desk, const Args&) {
        desk.open<forms::ListingChoiceForm>(TableList{&table("gljyjf")});
    });
    modules.add("commdlog", [](Desk& desk, const Args&) { desk.open<forms::PrinterForm>(); });
    // The two questions are for picking a school and for picking another unit; the signature
    // kUnitPicker belongs to unitPicker() and has to be used with it.
    modules.addEach({"dmprdax", "dmprdaxy", "dmprdaf"}, kUnitPicker,
                    unitPicker("选择要打印的学校", "选择要打印的单位"));
}

}  // namespace morvel::menus
