/*
 * Times two views through the test driver: a long report and the largest school table. In both,
 * the second action of measure() brings the program to the point from which the timed open or
 * click starts.
 */
#include "bench.h"
#include "driver/driver.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

void openLongReport(Run& run) {
    test::Driver driver;
    run.measure(
        [&] { driver.open("xxerr1"); },
        [&] {
            survey::MessageList& messages = driver.session().messages();
            messages.start(30, "[报告]");
            for (int line = 0; line < run.schools(); ++line) {
                messages.add(QString("pxj31->学校(370102001%1)->行列(1,2)<>pxj42->行列(1,1)").arg(line));
            }
            messages.save();
        });
}
const Entry openLongReportEntry("viewer: open a report of this many lines", openLongReport, {500000});

// The largest table of the sample, 17 rows a school, from the list of 数据查看 to its painted rows.
void viewLargestTable(Run& run) {
    const ScratchRoot root("pz", run.schools());
    test::Driver driver(root.path());
    driver.enter("普通中学", "省级", "学校基表");
    driver.menu({"数据管理", "数据查看", "查看数据库中的学校基表内容"});
    bool open = false;
    run.measure([&] { open = !driver.click("确定").rows.isEmpty(); },
                [&] {
                    // Nothing is open before the first run; afterwards the viewer is left before
                    // the table is picked again.
                    if (open) {
                        driver.click("退出");
                    }
                    driver.pick("中基43");
                });
}
const Entry viewLargestTableEntry("viewer: open the largest school table", viewLargestTable);

}  // namespace
}  // namespace morvel::bench
