// The report that ends a run, and the line that sums it up.
#pragma once

#include "forms/form.h"

namespace morvel::forms {

// The summary line of a report: `clean` after a run without findings, otherwise `findings` with the count
// in place of %1, where it has one. Both bring their own leading blanks.
struct Summary {
    QString clean;
    QString findings;

    static Summary ofCheck();
};

// The viewer "报告": closes the message list with two blank lines and a summary, and shows it. It comes with
// "打印"; whoever opens it adds the ways out.
//
//     auto& report = desk.open<ReportForm>(Summary::ofCheck());
//     report.addMainButton("退出\\<X", [&report] { report.leave(); });
class ReportForm : public Form {
public:
    ReportForm(Desk& desk, const Summary& summary);
};

}  // namespace morvel::forms
