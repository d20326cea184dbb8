// The report viewers and the edit menu.
#include <QCursor>
#include <QPushButton>

#include "forms/edit_menu.h"
#include "forms/printing/report_form.h"
#include "menus/modules.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using forms::ReportForm;
using forms::Summary;

// Both texts are padded by a fixed number of spaces, the clean one by 26 and the one for findings
// by 22. The %1 in the findings text passes through unfilled.
Summary summary(const QString& clean, const QString& findings) {
    return {QString(26, ' ') + "***" + clean + "***", QString(22, ' ') + "***" + findings + "***"};
}

void addViewer(Modules& modules, const QString& name, const Summary& summary) {
    // The lambda holds its own copy of the summary, so the temporaries that addViewerModules
    // passes may be gone when the module runs.
    modules.add(name, [summary](Desk& desk, const Args&) { desk.open<ReportForm>(summary).addMainExit(); });
}

void showFindingsOfForm(Desk& desk, const Args&) {
    desk.open<ReportForm>(Summary::ofCheck()).addMainExit([&desk] {
        // chkform is read inside the callback, so a form stored after the viewer opened still
        // counts; an empty one runs nothing.
        if (const QString form = desk.session().xxdm1().text("chkform"); !form.isEmpty()) {
            desk.run(form);
        }
    });
}

}  // namespace

void addViewerModules(Modules& modules) {
    addViewer(modules, "xxerr1", Summary::ofCheck());
    addViewer(modules, "xxerr2",
              summary("本次汇总完毕，成功生成综表！", "本次汇总共有[ %1 ]条警示信息，未生成正确综表！"));
    addViewer(modules, "xxerr3", summary("本次过录完毕，成功生成过录表！", "本次过录共有[ %1 ]条警示信息"));
    addViewer(modules, "xxerr4", summary("本次检测没有发现问题", "本次检测共有[ %1 ]条警示信息"));
    addViewer(modules, "xxerr5",
              summary("本次分级汇总完毕，成功生成县（乡）基表！", "本次分级汇总共有[ %1 ]条警示信息"));
    addViewer(modules, "xxerr6", summary("本次迭加完毕，成功生成迭加表！", "本次迭加共有[ %1 ]条警示信息"));
    modules.add("bxxerr1", showFindingsOfForm);
    // The pointer's position is taken when the module runs, not here.
    modules.add("short1", [](Desk&, const Args&) { forms::showEditMenu(QCursor::pos()); });
}

}  // namespace morvel::menus
