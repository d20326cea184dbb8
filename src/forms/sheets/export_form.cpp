/*
 * Announces the workbook that a job will write and, once confirmed, closes itself and carries the
 * job out. The constructor and carryOut both take the path from pathOf, so the file announced is
 * the file written.
 */
#include "forms/sheets/export_form.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>

#include "forms/look.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

QString pathOf(Desk& desk, const ExportForm::Job& job) {
    return desk.session().root().path("xls/" + job.workbook + ".xlsx");
}

void carryOut(Desk& desk, const ExportForm::Job& job) {
    const survey::Root& root = desk.session().root();
    root.makeWorkingFolders();
    const QString path = pathOf(desk, job);
    desk.longRun({}, [&] { job.write(path); });
    desk.informAfterwards("已完成！存放在" + root.shown(path));
    // An empty `print` means that the job has nothing to print.
    if (job.print) {
        desk.longRun({}, job.print);
    }
}

}  // namespace

ExportForm::ExportForm(Desk& desk, const Job& job) : Form(desk, job.what + "传送到EXCEL") {
    const QString path = pathOf(desk, job);
    body().addWidget(look::heading("将生成工作簿："));
    body().addWidget(look::plain(desk.session().root().shown(path)));
    if (QFile::exists(path)) {
        body().addWidget(look::hint("该文件已经存在，将被替换。"));
    }
    if (job.print) {
        body().addWidget(look::hint("传送后接着打印其中有数据的各表。"));
    }
    // The job is captured by copy, since the constructor's reference may be gone when the button
    // is pressed.
    addMainButton("确定\\<Y", [this, job] {
        leave();
        carryOut(this->desk(), job);
    });
    addExitButton();
}

}  // namespace morvel::forms
