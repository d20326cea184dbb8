#include "progs/exchange/lossless.h"

#include "store/error.h"

namespace morvel::exchange {

void requireLossless(const survey::TableDef& table, const store::RecordList& rows,
                     const store::Schema& target) {
    if (rows.empty() || rows.front().schema().sameLayout(target)) {
        return;
    }
    const store::Schema& source = rows.front().schema();
    QStringList names = table.key();
    const qsizetype codes = names.size();
    for (int column = 1; column <= table.columnCount(); ++column) {
        names << survey::columnField(column);
    }
    std::vector<std::pair<const store::Field*, const store::Field*>> fields;
    for (const QString& name : names) {
        fields.emplace_back(&source.field(name), &target.field(name));
    }
    store::Record copy(target);
    for (const store::RecordView row : rows) {
        copy.copyFrom(row);
        for (qsizetype position = 0; const auto& [from, to] : fields) {
            if (position++ < codes ? row.text(*from) != copy.text(*to)
                                   : row.number(*from) != copy.number(*to)) {
                throw Error(QString("%1 的字段 %2 存不下单位(%3)的“%4”，请核对表的结构。")
                                .arg(target.label(), to->name, row.text(table.codeField()), row.text(*from)));
            }
        }
    }
}

}  // namespace morvel::exchange
