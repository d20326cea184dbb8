// Spreadsheets: exports, imports, the basic-situation lists and the start of the spreadsheet program.

#include "forms/pick_table.h"
#include "forms/printing/table_prints.h"
#include "forms/sheets/export_form.h"
#include "forms/sheets/importing.h"
#include "forms/sheets/spreadsheet_program.h"
#include "menus/modules.h"
#include "progs/sum/situation_list.h"
#include "sheets/export.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using forms::ExportForm;
using sheets::Heading;
using survey::Family;
using survey::Kind;
using survey::TableDef;
using survey::TableList;
using survey::transcriptionsOf;

// A prefix names a kind and a family at once; the register found by it supplies both, and the
// result is that family's tables together with the register.
TableList tablesNamed(const QString& prefix) {
    const TableDef& first = survey::registerOfPrefix(prefix);
    return survey::tablesWithRegister(*first.kind, first.family);
}

// Builds what the export form needs: two texts made from the title, and the work to do once a path
// is known. With captions the title "基表" gives "基表数据" and "基表(带表头)"; with field names the second
// text is the bare title.
ExportForm::Job exportJob(Desk& desk, const QString& title, const TableList& tables, Heading heading) {
    // The work copies the table list, because it is called later with the path, when the caller's
    // list may be gone.
    return {title + "数据", heading == Heading::Captions ? title + "(带表头)" : title,
            [&desk, tables, heading](const QString& path) {
                sheets::exportTables(desk.session(), tables, path, heading);
            }};
}

// Both parameters are references, often to temporaries, so [=] is needed to store copies of the
// title and the list. The list is thus fixed at registration.
Modules::Operation captionedExport(const QString& title, const TableList& tables) {
    return [=](Desk& desk, const Args&) {
        desk.open<ExportForm>(exportJob(desk, title, tables, Heading::Captions));
    };
}

// The three forms with headings: all tables, all tables and their prints, one table.
void addCaptionedExports(Modules& modules, const QStringList& names, const QString& title,
                         const TableList& tables) {
    // `names` must hold three entries in this order: export, export with prints, single table.
    modules.add(names[0], captionedExport(title, tables));
    modules.add(names[1], [=](Desk& desk, const Args&) {
        ExportForm::Job job = exportJob(desk, title, tables, Heading::Captions);
        // Setting `print` is what sets this form apart from the first; it prints the same tables
        // that are exported.
        job.print = [&desk, tables] { forms::printFilled(desk, tables); };
        desk.open<ExportForm>(job);
    });
    modules.add(names[2], [=](Desk& desk, const Args& args) {
        // A null result means that no table was picked, and then nothing is opened.
        if (const TableDef* table = forms::pickTable(desk, title + "单表传送到EXCEL", "请选择表：", tables)) {
            // Makes the export operation for the one table, under that table's own label, and runs
            // it at once.
            captionedExport(table->label(), {table})(desk, args);
        }
    });
}

void addKindExports(Modules& modules, const Kind& kind) {
    const auto add = [&](const QString& names, const QString& title, const TableList& tables) {
        // One string carries the three names. The letter is put in for each %1 and the result is
        // cut at the spaces: with letter "t", "exceljbt%1 excljbtp%1 excelj1bt%1" yields
        // "exceljbtt", "excljbtpt" and "excelj1btt". A missing or doubled space would shift or
        // lose a name.
        addCaptionedExports(modules, names.arg(kind.letter).split(' '), kind.title + title, tables);
    };
    add("exceljbt%1 excljbtp%1 excelj1bt%1", "基表", survey::tablesWithRegister(kind, Family::School));
    add("exceljbtf%1 excljbtfp%1 excelj1btf%1", "县（乡）基表",
        survey::tablesWithRegister(kind, Family::County));
    add("excelzbt%1 exclzbtp%1 excelz1bt%1", "综表", survey::tablesWithRegister(kind, Family::Comprehensive));
    add("excelzgbt%1 exclzgbtp%1 excelz1gbt%1", "综表过录表", transcriptionsOf(kind, Family::Comprehensive));
    add("exceljgbt%1 excljgbtp%1 excelj1gbt%1", "基表过录表", transcriptionsOf(kind, Family::School));
    // Exports the school register alone; the "11" keeps its name apart from the full export of the
    // same tables.
    modules.add("exceljbt" + kind.letter + "11",
                captionedExport(kind.title + "基表代码", {&survey::registerOf(kind, Family::School)}));
}

// Their arguments are a title and a family's prefix; the comprehensive tables go by that of the county
// tables.
void addPlainExports(Modules& modules) {
    const auto add = [&](const QString& name, const std::function<TableList(const Kind&, Family)>& tablesOf,
                         std::optional<Family> family) {
        // The title comes first and the prefix second, the other way round than in "xls_dbf"
        // below.
        modules.add(name, {Arg::Free, Arg::Family}, [=](Desk& desk, const Args& args) {
            const TableDef& named = survey::registerOfPrefix(args.text(1));
            // An empty `family` keeps the family the prefix names, so "excelallj" follows its
            // argument. The other modules take just the kind from the prefix and set the family
            // themselves.
            const TableList tables = tablesOf(*named.kind, family.value_or(named.family));
            desk.open<ExportForm>(exportJob(desk, args.text(0), tables, Heading::FieldNames));
        });
    };
    add("excelallj", survey::tablesWithRegister, std::nullopt);
    add("excelallz", survey::tablesWithRegister, Family::Comprehensive);
    add("excelaljg", transcriptionsOf, Family::School);
    add("excelalzg", transcriptionsOf, Family::Comprehensive);
}

void exportMessages(Desk& desk, const Args&) {
    // With no messages there is nothing to export, so the user is told to run the check first and
    // no form appears.
    if (desk.session().messages().table().empty()) {
        desk.inform("还没有校验信息，请先进行数据校验。");
        return;
    }
    desk.open<ExportForm>(ExportForm::Job{"数据校验信息", "数据校验信息", [&desk](const QString& path) {
                                              sheets::exportMessages(desk.session(), path);
                                          }});
}

void addImports(Modules& modules) {
    // The second and third arguments are joined into the caption, while the prefix chooses the
    // tables.
    modules.add("xls_dbf", {Arg::Family, Arg::Free, Arg::Free}, [](Desk& desk, const Args& args) {
        forms::importTables(desk, args.text(1) + args.text(2), tablesNamed(args.text(0)));
    });
    modules.add("xlsdbfjy", [](Desk& desk, const Args&) {
        forms::importTables(desk, "其他人员情况基表", survey::otherPersonnelTables());
    });
    modules.addEach({"xlstodbf", "xls_dbfj"}, {Arg::Table}, [](Desk& desk, const Args& args) {
        const TableDef& table = survey::table(args.text(0));
        // For a single table a file name made from its code is passed as well; the imports of
        // several tables give none.
        forms::importTables(desk, table.caption, {&table}, table.code + ".xls");
    });
}

}  // namespace

void addSheetModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        addKindExports(modules, kind);
        // Kinds without a situation list get no "genjbqk" module.
        if (sum::SituationList::existsFor(kind)) {
            modules.add("genjbqk" + kind.folder, [&kind](Desk& desk, const Args&) {
                sum::SituationList(kind).generate(desk.session());
            });
        }
    }
    addPlainExports(modules);
    modules.add("exceljyjf", captionedExport("其他人员情况基表", survey::otherPersonnelTables()));
    modules.add("exclgljy", captionedExport("其他人员情况过录表", {&survey::table("gljyjf")}));
    modules.add("excelxxerr", exportMessages);
    addImports(modules);
    // Takes the kind as an argument, whereas the "genjbqk" modules above carry the kind's folder
    // in their names.
    modules.add("jbqkxls", {Arg::Kind}, [](Desk& desk, const Args& args) {
        forms::exportSituation(desk, survey::kind(args.text(0)));
    });
    modules.add("runexcel", [](Desk& desk, const Args&) { forms::startCalc(desk); });
}

}  // namespace morvel::menus
