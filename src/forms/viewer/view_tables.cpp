/*
 * Alternates between the pick list and a viewer until pickTable() returns null.
 */
#include "forms/viewer/view_tables.h"

#include <algorithm>

#include "forms/pick_table.h"
#include "forms/viewer/table_viewer.h"

namespace morvel::forms {

void viewTables(Desk& desk, const QString& caption, const survey::TableList& tables) {
    int last = 0;
    while (const survey::TableDef* table = pickTable(desk, caption, "请选择要查看的表：", tables, last)) {
        // Makes the list open again at the table just viewed.
        last = static_cast<int>(std::ranges::find(tables, table) - tables.begin());
        // Guarded inside the loop, so a table that cannot be shown leads back to the list.
        desk.guard([&] {
            TableViewer viewer(desk, table->caption, *table);
            desk.showAndWait(viewer);
        });
    }
}

}  // namespace morvel::forms
