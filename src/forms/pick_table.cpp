/*
 * Matches positions and tables by order alone: captionsOf() keeps the order of the list, so a
 * position from the pick form indexes that same list. The pointers returned are the ones passed
 * in.
 */
#include "forms/pick_table.h"

#include "forms/pick.h"

namespace morvel::forms {
namespace {

QStringList captionsOf(const survey::TableList& tables) {
    QStringList captions;
    for (const survey::TableDef* table : tables) {
        captions << table->caption;
    }
    return captions;
}

}  // namespace

const survey::TableDef* pickTable(Desk& desk, const QString& caption, const QString& prompt,
                                  const survey::TableList& tables, int preset) {
    const std::optional<int> position = pickOne(desk, {caption, prompt, captionsOf(tables), preset});
    // Position 0 is a pick too; only a missing position gives null.
    return position ? tables[*position] : nullptr;
}

survey::TableList pickTables(Desk& desk, const QString& caption, const QString& prompt,
                             const survey::TableList& tables, int preset) {
    survey::TableList picked;
    for (const int position : pickMany(desk, {caption, prompt, captionsOf(tables), preset})) {
        picked.push_back(tables[position]);
    }
    return picked;
}

}  // namespace morvel::forms
