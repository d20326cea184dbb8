// The lists of the exchange forms.
#pragma once

#include <QTableWidget>

namespace morvel::forms {

// A few read-only rows under headers. A row may carry a tick, which a click or the space bar turns.
class ListGrid : public QTableWidget {
public:
    enum class Look { Plain, Ticked, Unticked, Faulty };

    // Headers that end in "数" stand over figures.
    explicit ListGrid(const QStringList& headers);

    void addRow(const QStringList& cells, Look look = Look::Plain);
    bool isTicked(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitLastColumn();
    void tick(int row, bool ticked);
};

}  // namespace morvel::forms
