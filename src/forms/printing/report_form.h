// The report that ends a run, and the line that sums it up.
#pragma once

#include "forms/form.h"

namespace morvel::forms {

// The summary line of a report: `clean` after a run without findings, otherwise `findings` with the count
// in place of %1, where it has one. Both bring their own leading blanks.
struct Summary {
    QString clean;
    QString findings;
    // The run closed the list with the summary itself, as it saved it.
    bool closed = false;

    static Summary ofCheck();
};

// The viewer "报告": closes the message list with two blank lines and a summary, and shows it. It comes with
// "打印"; whoever opens it adds the ways out, its exit among them.
//
//     auto& report = desk.open<ReportForm>(Summary::ofCheck());
//     report.addMainExit();
class ReportForm : public Form {
public:
    ReportForm(Desk& desk, const Summary& summary);

    // Adds "退出", which leaves the report and then does `then`. Escape presses it, as on every report.
    QPushButton* addExit(const Action& then = [] {});
    // The same, as the main button: where leaving is all that is left to do.
    QPushButton* addMainExit(const Action& then = [] {});
};

}  // namespace morvel::forms
