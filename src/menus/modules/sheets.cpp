// Spreadsheets: exports, imports, the basic-situation lists and the start of the spreadsheet program.
#include <QFileInfo>

#include "forms/pick.h"
#include "forms/printing/print.h"
#include "forms/sheets/export_form.h"
#include "menus/modules.h"
#include "sheets/calc.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "sheets/situation_workbook.h"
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

// The bars name a family by its prefix, "zxj" or "zfj".
const TableDef& registerNamed(const QString& prefix) {
    return survey::table(prefix + "11");
}

TableList tablesNamed(const QString& prefix) {
    const TableDef& first = registerNamed(prefix);
    return survey::tablesWithRegister(*first.kind, first.family);
}

ExportForm::Job exportJob(Desk& desk, const QString& title, const TableList& tables, Heading heading) {
    return {title + "数据", heading == Heading::Captions ? title + "(带表头)" : title,
            [&desk, tables, heading](const QString& path) {
                sheets::exportTables(desk.session(), tables, path, heading);
            }};
}

Modules::Operation captionedExport(const QString& title, const TableList& tables) {
    return [=](Desk& desk, const Args&) {
        desk.open<ExportForm>(exportJob(desk, title, tables, Heading::Captions));
    };
}

void printFilled(Desk& desk, TableList tables) {
    std::erase_if(tables, [&](const TableDef* table) { return desk.session().open(*table).empty(); });
    if (tables.empty()) {
        desk.informAfterwards("各表都没有数据，没有打印。");
    }
    for (const TableDef* table : tables) {
        forms::printTable(desk, *table);
    }
}

// The three forms with headings: all tables, all tables and their prints, one table.
void addCaptionedExports(Modules& modules, const QStringList& names, const QString& title,
                         const TableList& tables) {
    modules.add(names[0], captionedExport(title, tables));
    modules.add(names[1], [=](Desk& desk, const Args&) {
        ExportForm::Job job = exportJob(desk, title, tables, Heading::Captions);
        job.print = [&desk, tables] { printFilled(desk, tables); };
        desk.open<ExportForm>(job);
    });
    modules.add(names[2], [=](Desk& desk, const Args& args) {
        QStringList captions;
        for (const TableDef* table : tables) {
            captions << table->caption;
        }
        if (const auto picked = forms::pickOne(desk, {title + "单表传送到EXCEL", "请选择表：", captions})) {
            captionedExport(tables[*picked]->label(), {tables[*picked]})(desk, args);
        }
    });
}

void addKindExports(Modules& modules, const Kind& kind) {
    const auto add = [&](const QString& names, const QString& title, const TableList& tables) {
        addCaptionedExports(modules, names.arg(kind.letter).split(' '), kind.title + title, tables);
    };
    add("exceljbt%1 excljbtp%1 excelj1bt%1", "基表", survey::tablesWithRegister(kind, Family::School));
    add("exceljbtf%1 excljbtfp%1 excelj1btf%1", "县（乡）基表",
        survey::tablesWithRegister(kind, Family::County));
    add("excelzbt%1 exclzbtp%1 excelz1bt%1", "综表", survey::tablesWithRegister(kind, Family::Comprehensive));
    add("excelzgbt%1 exclzgbtp%1 excelz1gbt%1", "综表过录表", transcriptionsOf(kind, Family::Comprehensive));
    add("exceljgbt%1 excljgbtp%1 excelj1gbt%1", "基表过录表", transcriptionsOf(kind, Family::School));
    modules.add("exceljbt" + kind.letter + "11",
                captionedExport(kind.title + "基表代码", {&survey::registerOf(kind, Family::School)}));
}

// Their arguments are a title and a family's prefix; the comprehensive tables go by that of the county
// tables.
void addPlainExports(Modules& modules) {
    const auto add = [&](const QString& name, const std::function<TableList(const Kind&, Family)>& tablesOf,
                         std::optional<Family> family) {
        modules.add(name, [=](Desk& desk, const Args& args) {
            const TableDef& named = registerNamed(args.text(1));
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
    if (desk.session().messages().table().empty()) {
        desk.inform("还没有校验信息，请先进行数据校验。");
        return;
    }
    desk.open<ExportForm>(ExportForm::Job{"数据校验信息", "数据校验信息", [&desk](const QString& path) {
                                              sheets::exportMessages(desk.session(), path);
                                          }});
}

QString importQuestion(const std::vector<sheets::Import::Found>& tables) {
    sheets::Import::Found all{};
    QStringList labels;
    for (const auto& found : tables) {
        labels << found.table->label();
        all.rows += found.rows;
        all.replacedRows += found.replacedRows;
    }
    return QString(
               "将装入%1，共 %2 行。\n工作簿中的单位在这些表中原有的 %3 "
               "行将被替换，其他单位的数据不变。\n\n是否装入？")
        .arg(labels.join("、"))
        .arg(all.rows)
        .arg(all.replacedRows);
}

void importTables(Desk& desk, const QString& title, const TableList& tables, const QString& preferred = {}) {
    const QStringList paths = sheets::workbooksOnOffer(desk.session(), preferred);
    if (paths.isEmpty()) {
        desk.inform("\\Morvel\\xls\\目录中没有工作簿，请先把要装入的 .xlsx 或 .xls 文件放入该目录。");
        return;
    }
    QStringList names;
    for (const QString& path : paths) {
        names << QFileInfo(path).fileName();
    }
    const auto picked =
        forms::pickOne(desk, {"从EXCEL装入" + title, "请选择\\Morvel\\xls\\目录中的工作簿：", names});
    if (!picked) {
        return;
    }
    std::optional<sheets::Import> import;
    desk.longRun({}, [&] { import.emplace(desk.session(), tables, paths[*picked]); });
    if (desk.ask(importQuestion(import->tables()))) {
        desk.longRun({}, [&] { import->commit(); });
        desk.inform("装入完成！请进行数据校验。");
    }
}

void addImports(Modules& modules) {
    modules.add("xls_dbf", [](Desk& desk, const Args& args) {
        importTables(desk, args.text(1) + args.text(2), tablesNamed(args.text(0)));
    });
    modules.add("xlsdbfjy", [](Desk& desk, const Args&) {
        importTables(desk, "其他人员情况基表", survey::otherPersonnelTables());
    });
    for (const char* name : {"xlstodbf", "xls_dbfj"}) {
        modules.add(name, [](Desk& desk, const Args& args) {
            const TableDef& table = survey::table(args.text(0));
            importTables(desk, table.caption, {&table}, table.code + ".xls");
        });
    }
}

void warnOfNoProgram(Desk& desk, const QString& failure) {
    desk.warn(failure + "\n\n请检查你的系统是否正确安装EXCEL软件！", "");
}

void startCalc(Desk& desk, const Args&) {
    desk.note("正在启动EXCEL，请稍候。。。");
    if (!desk.startProgram(sheets::kCalcProgram, {"--calc", "--norestore"})) {
        warnOfNoProgram(desk, "启动Excel失败！");
    }
}

void exportSituation(Desk& desk, const Args& args) {
    const sum::SituationList list(survey::kind(args.text(0)));
    const sheets::SituationWorkbook workbook(desk.session(), list);
    desk.session().root().makeWorkingFolders();
    workbook.copyList();
    desk.note("正在启动后台EXCEL，请稍候。。。");
    if (!sheets::isCalcInstalled()) {
        warnOfNoProgram(desk, "启动后台Excel失败！");
    } else if (!QFileInfo::exists(workbook.templatePath())) {
        desk.note(workbook.shownTemplate() + " 不存在。");
    } else {
        workbook.write();
        desk.note("已完成！存放在\\Morvel\\xls\\目录中");
    }
}

}  // namespace

void addSheetModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        addKindExports(modules, kind);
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
    modules.add("jbqkxls", exportSituation);
    modules.add("runexcel", startCalc);
}

}  // namespace morvel::menus
