// Which column of a sheet holds which field of a table, and how a cell becomes that field's content.
#pragma once

#include <optional>

#include "sheets/workbook_reader.h"
#include "store/record.h"
#include "survey/table_def.h"

namespace morvel::sheets {

// What is wrong with a cell of the row in hand.
struct BadCell {
    int column;
    QString why;
};

class SheetLayout {
public:
    // Nothing unless the row is a heading, of field names or of captions. A heading that repeats a column,
    // has an unknown one or lacks one that the unit's register record cannot supply is a BadCell.
    static std::optional<SheetLayout> of(const Row& row, const survey::TableDef& table,
                                         const store::Schema& schema);

    // -1 if the sheet lacks the field.
    int columnOf(const QString& field) const;
    // Without the blanks around it.
    QString text(const Row& row, const QString& field) const;

    // Throws BadCell rather than cut or round anything. With `keepTexts`, an empty cell leaves a text as it
    // is.
    void read(const Row& row, store::Record& record, bool keepTexts) const;

private:
    // A field, and the column of the sheet that holds it.
    struct Column {
        int position;
        store::Field field;
    };

    const Column* find(const QString& field) const;

    std::vector<Column> columns_;
    QStringList key_;
};

}  // namespace morvel::sheets
