/*
 * Takes tables in from a workbook in two steps: the import is first built from the chosen file,
 * which yields the counts for the question, and is committed only if the user agrees. Finding no
 * workbook or picking none ends the run before that.
 */
#include "forms/sheets/importing.h"

#include <QFileInfo>

#include "forms/pick.h"
#include "sheets/import.h"

namespace morvel::forms {
namespace {

QString importQuestion(const std::vector<sheets::Import::Found>& tables) {
    // The braces start the totals at zero. Two tables with 3 and 5 rows that replace 2 and 0 are
    // announced as 8 rows and 2 replaced.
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

}  // namespace

void importTables(Desk& desk, const QString& title, const survey::TableList& tables,
                  const QString& preferred) {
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
        pickOne(desk, {"从EXCEL装入" + title, "请选择\\Morvel\\xls\\目录中的工作簿：", names});
    if (!picked) {
        return;
    }
    // Held in an optional so that it can be built inside the long run and still be there for the
    // question and the commit.
    std::optional<sheets::Import> import;
    desk.longRun({}, [&] { import.emplace(desk.session(), tables, paths[*picked]); });
    if (desk.ask(importQuestion(import->tables()))) {
        desk.longRun({}, [&] { import->commit(); });
        desk.inform("装入完成！请进行数据校验。");
    }
}

}  // namespace morvel::forms
