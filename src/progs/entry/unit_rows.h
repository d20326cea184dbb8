// The edit buffer of an entry form: the current unit's rows of one table, made from the row catalogue if it
// has none. Rows that another program has marked for deletion are left out, and the next save drops them.
// Nothing reaches the table before save(). Rows count from 0 in stored order, data columns from 1.
//
//   UnitRows rows(session, table("pxj2"));
//   if (rows.setFigure(0, 1, "12")) {
//       rows.save();
//   }
#pragma once

#include <vector>

#include "survey/session.h"

namespace morvel::entry {

class UnitRows {
public:
    UnitRows(survey::Session& session, const survey::TableDef& table);

    const survey::TableDef& table() const { return table_; }
    const QString& unitCode() const { return code_; }
    int size() const { return static_cast<int>(rows_.size()); }

    // A header field, "bh" or "bhname". Without rows, row 0 has the current unit's header fields.
    QString text(int row, const QString& field) const;

    // As the form shows it: school tables leave a zero blank.
    QString figure(int row, int column) const;
    bool isLocked(int row, int column) const;
    // Whether the text is a number that the column holds exactly. A blank is zero.
    bool accepts(int column, const QString& text) const;
    // False, with nothing changed, for a locked cell or a text that the column does not accept.
    bool setFigure(int row, int column, const QString& text);

    // Gives all rows the school attribute code.
    void setAttribute(const QString& code);

    // Brings up to date those totals of the row whose last term is `column`. False if there is none.
    bool addUp(int row, int column);

    // Works out all totals and writes the rows. If it throws, the edits are still here.
    void save();

private:
    void createRows();
    void compute(store::Record& row, const survey::ComputedColumn& total) const;

    survey::Session& session_;
    const survey::TableDef& table_;
    store::Record header_;
    QString code_;
    std::vector<store::Field> columns_;
    std::vector<store::Record> rows_;
};

// Removes the rows without a row code, of all units.
void purgeEmptyRows(survey::Session& session, const survey::TableDef& table);

}  // namespace morvel::entry
