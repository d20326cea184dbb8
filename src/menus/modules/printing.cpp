// Print preparers, report layouts, and the forms that choose what is printed and where.
#include "forms/pick.h"
#include "forms/printing/listing_choice_form.h"
#include "forms/printing/print.h"
#include "forms/printing/printer_form.h"
#include "forms/units/unit_picker.h"
#include "menus/modules.h"
#include "reports/print_table.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using reports::printTableAt;
using reports::printTableOf;
using survey::Family;
using survey::Kind;
using survey::table;
using survey::TableDef;
using survey::TableList;

void addEach(Modules& modules, const QStringList& names, const Modules::Operation& operation) {
    for (const QString& name : names) {
        modules.add(name, operation);
    }
}

void addPreparers(Modules& modules) {
    addEach(modules, {"genprdax", "genprdatx", "genprdaf", "genprdfg"}, [](Desk& desk, const Args& args) {
        reports::prepareUnit(desk.session(), table(args.text(0)), printTableAt(args.text(1)), args.flag(2));
    });
    addEach(modules, {"genprdaz", "genprdagz"}, [](Desk& desk, const Args& args) {
        const TableDef& source = table(args.text(0));
        if (source.family == Family::Transcription) {
            reports::prepareSuperposition(desk.session(), source, printTableAt(args.text(1)));
        } else {
            reports::prepareWhole(desk.session(), source, printTableAt(args.text(1)), args.flag(2));
        }
    });
    addEach(modules, {"genpremp", "genprjep"}, [](Desk& desk, const Args& args) {
        reports::prepareEmptyForm(desk.session(), table(args.text(1)), printTableAt(args.text(0)));
    });
    addEach(
        modules, {"genprxdm", "genprydm", "genprtdm", "genpxxdm", "genprfdm", "genprxxj"},
        [](Desk& desk, const Args& args) { reports::prepareCodeList(desk.session(), table(args.text(0))); });
    modules.add("empty", [](Desk& desk, const Args& args) {
        reports::emptyPrintTable(desk.session(), printTableAt(args.text(0)));
    });

    const auto listing = [](const QString& how) {
        return [how](Desk& desk, const Args& args) {
            reports::prepareListing(desk.session(), table(args.text(0)), printTableAt(args.text(1)));
            desk.run(args.text(2), {how});
        };
    };
    modules.add("glprglqb", listing("print"));
    addEach(modules, {"glprglal", "glprglgd", "glprgljy"}, listing("preview"));
}

QStringList captionsOf(const TableList& tables) {
    QStringList captions;
    for (const TableDef* each : tables) {
        captions.append(each->caption);
    }
    return captions;
}

// The comprehensive tables that have a county table: all but the sum of the schools' supplementary table.
TableList countySums(const Kind& kind) {
    TableList tables = survey::tablesOf(kind, Family::Comprehensive);
    std::erase_if(tables, [](const TableDef* sum) { return table(sum->sourceCode).hasSchools(); });
    return tables;
}

void printChosen(Desk& desk, const QString& what, const TableList& tables, const QString& how) {
    const QString caption = what + (how == "print" ? "选定表直接打印" : "选定表预览打印");
    for (const int position : forms::pickMany(desk, {caption, "请选择要打印的表：", captionsOf(tables)})) {
        const TableDef& chosen = *tables[position];
        if (chosen.family == Family::Transcription) {
            reports::prepareListing(desk.session(), chosen, printTableOf(chosen));
        } else {
            reports::prepareWhole(desk.session(), chosen, printTableOf(chosen), position == 0);
        }
        for (const QString& layout : reports::countyLayoutsOf(chosen)) {
            desk.run(layout, {how});
        }
    }
}

void previewEmptyForm(Desk& desk, const TableList& tables) {
    const auto position = forms::pickOne(desk, {"空表单表预览打印", "请选择一张表：", captionsOf(tables)});
    if (!position) {
        return;
    }
    const TableDef& chosen = *tables[*position];
    if (!chosen.isRegister()) {
        reports::prepareEmptyForm(desk.session(), chosen, printTableOf(chosen));
    }
    for (const QString& layout :
         chosen.hasSchools() ? QStringList{"ep" + chosen.code} : reports::countyLayoutsOf(chosen)) {
        desk.run(layout, {"preview"});
    }
}

void addChoiceForms(Modules& modules, const Kind& kind) {
    const auto addPair = [&](const QString& straight, const QString& preview, const QString& what,
                             auto tables) {
        modules.add(straight, [=](Desk& desk, const Args&) { printChosen(desk, what, tables(), "print"); });
        modules.add(preview, [=](Desk& desk, const Args&) { printChosen(desk, what, tables(), "preview"); });
    };
    const QString& t = kind.letter;
    const QString& kf = kind.folder;
    addPair("prz1" + kf, "przy1" + kf, "综表",
            [&kind] { return survey::tablesOf(kind, Family::Comprehensive); });
    addPair("prz1" + kf + "f", "przy1" + kf + "f", "综表", [&kind] { return countySums(kind); });
    addPair("przgtabn" + t, "przgtabny" + t, "综表过录表",
            [&kind] { return survey::transcriptionsOf(kind, Family::Comprehensive); });

    modules.add("prjk1" + t + "x", [&kind](Desk& desk, const Args&) {
        previewEmptyForm(desk, survey::tablesWithRegister(kind, Family::School));
    });
    modules.add("prjk1" + t + "f", [&kind](Desk& desk, const Args&) {
        previewEmptyForm(desk, survey::tablesOf(kind, Family::County));
    });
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
        modules.add(layout.name, [&layout](Desk& desk, const Args& args) {
            args.text(0) == "print" ? forms::print(desk, layout) : forms::preview(desk, layout);
        });
    }
    addPreparers(modules);
    for (const Kind& kind : survey::kinds()) {
        addChoiceForms(modules, kind);
    }
    modules.add("glbh", [](Desk& desk, const Args&) {
        desk.open<forms::ListingChoiceForm>(TableList{&table("gljyjf")});
    });
    modules.add("commdlog", [](Desk& desk, const Args&) { desk.open<forms::PrinterForm>(); });
    addEach(modules, {"dmprdax", "dmprdaxy", "dmprdaf"}, [](Desk& desk, const Args& args) {
        const TableDef& units = table(args.text(0));
        desk.open<forms::UnitPicker>(units.hasSchools() ? "选择要打印的学校" : "选择要打印的单位", units);
    });
}

}  // namespace morvel::menus
