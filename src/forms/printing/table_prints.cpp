/*
 * Narrows a list of tables down by ticks, by a single pick or by dropping the empty ones, then
 * puts out what is left. Where a print table has to be prepared, that is done before desk.run()
 * starts the layouts.
 */
#include "forms/printing/table_prints.h"

#include "forms/pick.h"
#include "forms/pick_table.h"
#include "forms/printing/print.h"
#include "reports/compose.h"
#include "reports/print_table.h"
#include "survey/session.h"

namespace morvel::forms {

using reports::printTableOf;
using survey::Family;
using survey::TableDef;
using survey::TableList;

void printChosen(Desk& desk, const QString& what, const TableList& tables, const QString& how) {
    // Any `how` other than "print" gets the preview caption, while `how` itself goes on to
    // desk.run() unchanged.
    const QString caption = what + (how == "print" ? "选定表直接打印" : "选定表预览打印");
    // When the user gives up, the list is empty and the loop does nothing.
    for (const TableDef* table : pickTables(desk, caption, "请选择要打印的表：", tables)) {
        const TableDef& chosen = *table;
        if (chosen.family == Family::Transcription) {
            reports::prepareListing(desk.session(), chosen, printTableOf(chosen));
        } else {
            reports::prepareWhole(desk.session(), chosen, printTableOf(chosen), table == tables.front());
        }
        for (const QString& layout : reports::countyLayoutsOf(chosen)) {
            desk.run(layout, {how});
        }
    }
}

void previewEmptyForm(Desk& desk, const TableList& tables) {
    QStringList captions;
    for (const TableDef* table : tables) {
        captions << reports::emptyFormCaption(*table);
    }
    const std::optional<int> picked = pickOne(desk, {"空表单表预览打印", "请选择一张表：", captions});
    if (!picked) {
        return;
    }
    const TableDef& chosen = *tables[*picked];
    if (!chosen.isRegister()) {
        reports::prepareEmptyForm(desk.session(), chosen, printTableOf(chosen));
    }
    // A table with schools has one layout for its empty form, named by its code: code 12 runs
    // "ep12". The others use their county layouts.
    for (const QString& layout :
         chosen.hasSchools() ? QStringList{"ep" + chosen.code} : reports::countyLayoutsOf(chosen)) {
        desk.run(layout, {"preview"});
    }
}

// The list is taken by value, so dropping the empty tables leaves the caller's list whole.
void printFilled(Desk& desk, TableList tables) {
    std::erase_if(tables, [&](const TableDef* table) { return desk.session().open(*table).empty(); });
    if (tables.empty()) {
        desk.informAfterwards("各表都没有数据，没有打印。");
    }
    for (const TableDef* table : tables) {
        printTable(desk, *table);
    }
}

}  // namespace morvel::forms
