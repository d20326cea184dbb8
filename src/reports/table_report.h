// A table printed as a return.
#pragma once

#include "reports/document.h"
#include "reports/grid_plan.h"
#include "reports/sheet.h"

namespace morvel::reports {

// A sheet as an official return: title, table number and reporting unit, a ruled grid, a line to sign on. A
// grid too wide or too long goes on over pages, across first, with its row names and headers repeated.
//
//     const TableReport report(sheet);
//     Printer(session).print(report);
class TableReport : public Document {
public:
    // Laying out a long sheet takes seconds: `report` is told how far it is, from 0 to 1.
    explicit TableReport(Sheet sheet, const std::function<void(double)>& report = {});

    QString title() const override;
    QSizeF pageSize() const override { return plan_.pageSize; }
    int pageCount() const override;
    void paint(QPainter& painter, int page) const override;

private:
    double room() const { return pageSize().width() - 2 * kMargin; }
    void breakRows(const std::function<void(double)>& report);
    bool opensGroup(int row) const;
    double rowHeight(int row, bool atTop) const;
    double headerHeight() const;
    double bandHeight() const;

    // Each of these takes the top of its part and returns the bottom; without a painter they only measure.
    double heading(QPainter* painter, double top, bool continued) const;
    double face(QPainter* painter, double top) const;
    double signatures(QPainter* painter, double top) const;

    double paintHeader(QPainter& painter, double top, const Strip& strip) const;
    double paintRow(QPainter& painter, double top, const Strip& strip, int row, bool atTop) const;
    void paintRules(QPainter& painter, double top, double bottom, const Strip& strip) const;

    Sheet sheet_;
    Ruler titleType_;
    Ruler lineType_;
    Ruler cellType_;
    GridPlan plan_;
    std::vector<double> narrowest_;  // each column's least width on any page
    double band_ = 0;                // the height of the band of group headings, from bandHeight()
    double leastRowHeight_ = 0;
    std::vector<int> firstRows_;  // of each page down, and then the number of rows
};

}  // namespace morvel::reports
