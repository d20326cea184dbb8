// A table's grid, with its label columns held at the left.
#pragma once

#include <QTableView>
#include <vector>

namespace morvel::forms {

// The look of a table's grid: row names and codes that stay in view and are readable in full, headers that
// wrap, figures to the right, grey locked cells and a frame round the cursor.
class FrozenGrid : public QTableView {
public:
    // The pane of the label columns is at least `paneWidth` pixels wide.
    FrozenGrid(QAbstractItemModel& model, int paneWidth);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QSize minimumSizeHint() const override;

    // The lines of a column's header as it is shown.
    QStringList headerLines(int column) const;
    // The lines of the name of its group as it is shown; none where it has no group.
    QStringList groupLines(int column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updateGeometries() override;
    void repaintCells();

private:
    int widestText(int column) const;
    std::vector<int> leastWidths(int headerLines, const std::vector<int>& texts) const;
    void fitColumns();
    void fitHeader();
    void fitRows();
    int labelsWidth() const;
    int snapped(int offset) const;

    int paneWidth_;
    QTableView* pane_;  // shows the label columns once more, on top of the grid
};

}  // namespace morvel::forms
