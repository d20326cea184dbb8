/*
 * Turns a layout into a sheet, the sheet into a laid-out report, and the report into printed
 * pages, a file or a preview. Both functions that take a layout go through layOut() and stop when
 * it returns nothing. printTable() goes one step further back and has the print table prepared
 * before the layout is composed from it.
 */
#include "forms/printing/print.h"

#include <QFileInfo>

#include "forms/printing/preview_form.h"
#include "reports/compose.h"
#include "reports/print_table.h"
#include "reports/printer.h"
#include "reports/table_report.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

std::optional<reports::TableReport> layOut(Desk& desk, const reports::Layout& layout) {
    std::optional<reports::Sheet> sheet = reports::composeSheet(desk.session(), layout);
    if (!sheet) {
        desk.informAfterwards("以下报表没有数据，未予打印：", layout.label);
        return std::nullopt;
    }
    // Composing the sheet took the first third of what the gauge shows, and laying it out takes the rest.
    const QString label = sheet->label;
    // The label was copied out because the sheet is moved away here. With `done` at 0 the gauge
    // stands at 1000 of 3000, at 0.5 it stands at 2000, and at 1 it is full.
    return reports::TableReport(std::move(*sheet), [&](double done) {
        constexpr std::size_t kSteps = 3000;
        desk.session().progress().report(label, static_cast<std::size_t>((1 + 2 * done) * kSteps / 3),
                                         kSteps);
    });
}

}  // namespace

void print(Desk& desk, const reports::Document& document) {
    reports::Printer printer(desk.session());
    printer.print(document);
    // An empty printer name means that the pages went into a file.
    if (printer.name().isEmpty()) {
        const QFileInfo file(printer.file());
        const QString folder = desk.session().root().shown(file.path());
        // Quoted, since a name may hold the mark that parts the names in the list.
        desk.informAfterwards(QString("已打印为PDF文件，存放在 %1 目录中：").arg(folder),
                              "“" + file.fileName() + "”");
    } else {
        desk.note("已送往打印机 " + printer.name());
    }
}

void print(Desk& desk, const reports::Layout& layout) {
    if (const auto report = layOut(desk, layout)) {
        print(desk, *report);
    }
}

void preview(Desk& desk, const reports::Layout& layout) {
    if (const auto report = layOut(desk, layout)) {
        // The form only refers to the report, which lives until showAndWait() has returned.
        PreviewForm form(desk, *report);
        desk.showAndWait(form);
    }
}

// A register is printed as a code list, any other table as a whole. Either way the preparation
// must come before print(), which composes the sheet.
void printTable(Desk& desk, const survey::TableDef& table) {
    reports::Layout layout{.label = table.label()};
    if (table.isRegister()) {
        layout.printTable = reports::codeListPrintTable();
        layout.part = reports::Layout::Part::CodeList;
        reports::prepareCodeList(desk.session(), table);
    } else {
        layout.printTable = reports::printTableOf(table);
        reports::prepareWhole(desk.session(), table, layout.printTable, false);
    }
    print(desk, layout);
}

}  // namespace morvel::forms
