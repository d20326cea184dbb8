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

}  // namespace
}  // namespace morvel::bench
