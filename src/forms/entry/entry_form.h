// The entry form of a table.
#pragma once

#include "forms/entry/figure_model.h"
#include "forms/entry/table_form.h"

namespace morvel::forms {

class FigureGrid;

// The form `<table>b`, in which the current unit's figures of one table are typed in.
class EntryForm : public TableForm {
public:
    EntryForm(Desk& desk, const survey::TableDef& table);
    ~EntryForm() override;

protected:
    void press(Button button) override;

private:
    void arrangeFocus();
    void showHeader(int row);
    void showCurrentRow(const QModelIndex& cell);
    bool save();
    void goOn(Button button);
    void check();

    entry::UnitRows rows_;
    FigureModel model_;
    survey::Catalogue catalogue_;
    FigureGrid* grid_;
};

}  // namespace morvel::forms
