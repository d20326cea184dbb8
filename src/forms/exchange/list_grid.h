// The lists of the exchange forms.
#pragma once

#include <QTableWidget>
#include <vector>

namespace morvel::forms {

// A few read-only rows under headers. A row may carry a tick, which a click or the space bar turns.
//
// The list sizes its columns and rows itself, from what it measured of each cell when its text was set: a
// change lays out again only the cells that it changes, and a row's long note only when its text or the
// width of its column changes.
class ListGrid : public QTableWidget {
public:
    enum class Look { Plain, Ticked, Unticked, Faulty };

    struct Row {
        QStringList cells;
        Look look = Look::Plain;
    };

    // Headers that end in "数" stand over figures.
    explicit ListGrid(const QStringList& headers);

    void addRow(const QStringList& cells, Look look = Look::Plain);
    // The list becomes these rows. A cell whose text and look stay is neither measured nor repainted for it.
    void setRows(const std::vector<Row>& rows);
    bool isTicked(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a row's cells need: the width of each on one line, the height of each in the width that its
    // column had then, and the longest word of its note. -1 where the cell must be measured again.
    struct Measures {
        std::vector<int> widths;
        std::vector<int> heights;
        std::vector<int> heightWidths;
        int longestWord = 0;
    };

    // Puts the row's cells in place, changing only what differs; whether anything did.
    bool place(int row, const Row& content);
    void measure(int row);
    // The widths of the columns from the measures, then the heights of the rows that need it: all where the
    // notes' column changed its width, else those given.
    void fit(const std::vector<int>& changedRows);
    bool fitColumns();
    void fitRow(int row);
    void tick(int row, bool ticked);

    std::vector<Measures> measures_;
};

}  // namespace morvel::forms
