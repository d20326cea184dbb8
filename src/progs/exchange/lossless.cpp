/*
 * Finds by trial what a change of layout would alter: each row is copied into a record of the
 * target layout and compared field by field with its source. losslessFaults gathers every
 * difference, and requireLossless turns them into one Error.
 */
#include "progs/exchange/lossless.h"

#include "store/error.h"
#include "survey/outside_table.h"

namespace morvel::exchange {

QStringList losslessFaults(const survey::TableDef& table, const store::RecordList& rows,
                           const store::Schema& target) {
    // The first row's schema stands for all, so the rows must share one layout.
    if (rows.empty() || rows.front().schema().sameLayout(target)) {
        return {};
    }
    const store::Schema& source = rows.front().schema();
    QStringList names = table.key();
    const qsizetype codes = names.size();
    for (int column = 1; column <= table.columnCount(); ++column) {
        names << survey::columnField(column);
    }
    // The fields are looked up once by name, keys first: with two keys and three columns,
    // positions 0 and 1 are compared as text, 2 to 4 as numbers.
    std::vector<std::pair<const store::Field*, const store::Field*>> fields;
    for (const QString& name : names) {
        fields.emplace_back(&source.field(name), &target.field(name));
    }
    QStringList faults;
    store::Record copy(target);
    for (const store::RecordView row : rows) {
        copy.copyFrom(row);
        for (qsizetype position = 0; const auto& [from, to] : fields) {
            if (position++ < codes ? row.text(*from) != copy.text(*to)
                                   : row.number(*from) != copy.number(*to)) {
                faults << QString("%1 的 %2 存不下%3的“%4”")
                              .arg(target.label(), survey::fieldShown(table, to->name),
                                   survey::unitOfRow(table, row), row.text(*from));
            }
        }
    }
    // Only the last line gets the advice, so the joined message gives it once.
    if (!faults.isEmpty()) {
        faults.back() += "，请核对表的结构";
    }
    return faults;
}

void requireLossless(const survey::TableDef& table, const store::RecordList& rows,
                     const store::Schema& target) {
    if (const QStringList faults = losslessFaults(table, rows, target); !faults.isEmpty()) {
        throw Error(faults.join("；") + "。");
    }
}

}  // namespace morvel::exchange
