/*
 * Starts the spreadsheet program for the user, or has a situation list written into its template.
 * Both report a missing program through the same warning.
 */
#include "forms/sheets/spreadsheet_program.h"

#include <QFileInfo>

#include "sheets/calc.h"
#include "sheets/situation_workbook.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

void warnOfNoProgram(Desk& desk, const QString& failure) {
    desk.warn(failure + "\n\n请检查你的系统是否正确安装EXCEL软件！", "");
}

}  // namespace

void startCalc(Desk& desk) {
    desk.note("正在启动EXCEL，请稍候。。。");
    if (!desk.startProgram(sheets::kCalcProgram, {"--calc", "--norestore"})) {
        warnOfNoProgram(desk, "启动Excel失败！");
    }
}

void exportSituation(Desk& desk, const survey::Kind& kind) {
    const sum::SituationList list(kind);
    const sheets::SituationWorkbook workbook(desk.session(), list);
    desk.session().root().makeWorkingFolders();
    // The list is copied before the program and the template are looked for, so this step is done
    // even when one of them turns out to be missing.
    workbook.copyList();
    desk.note("正在启动后台EXCEL，请稍候。。。");
    if (!sheets::isCalcInstalled()) {
        warnOfNoProgram(desk, "启动后台Excel失败！");
    } else if (!QFileInfo::exists(workbook.templatePath())) {
        desk.note(workbook.shownTemplate() + " 不存在。");
    } else {
        workbook.write();
        desk.note("已完成！存放在" + desk.session().root().shown(workbook.path()));
    }
}

}  // namespace morvel::forms
