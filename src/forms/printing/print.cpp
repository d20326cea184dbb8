#include "forms/printing/print.h"

#include "reports/printer.h"
#include "survey/session.h"

namespace morvel::forms {

void print(Desk& desk, const reports::Document& document) {
    reports::Printer printer(desk.session());
    printer.print(document);
    if (printer.name().isEmpty()) {
        const QString folder = desk.session().root().shown(printer.folder());
        desk.informAfterwards(QString("已打印为PDF文件，存放在 %1 目录中。").arg(folder));
    } else {
        desk.note("已送往打印机 " + printer.name());
    }
}

}  // namespace morvel::forms
