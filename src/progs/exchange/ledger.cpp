#include "progs/exchange/ledger.h"

#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

// `unit` is the register's code and the unit's; `source` is the sender's code and the year.
constexpr char kTable[] = "senders";

}  // namespace

Ledger::Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
               const QString& year)
    : store_(store), prefix_(unitRegister.code), source_(sender + year.rightJustified(4, '0')) {
    if (!store.exists(survey::sharedPath(kTable))) {
        store.create(survey::sharedPath(kTable), survey::sharedSchema(kTable));
    }
}

Units Ledger::units() const {
    const store::Table table = store_.open(survey::sharedPath(kTable));
    const store::Field& unit = table.field("unit");
    const store::Field& source = table.field("source");
    const std::string wanted = source_.toStdString();
    Units found;
    for (const store::RecordView record : table) {
        if (record.bytes(source) == wanted && record.text(unit).startsWith(prefix_)) {
            found.insert(record.text(unit).mid(prefix_.size()));
        }
    }
    return found;
}

void Ledger::note(store::Transaction& transaction, const Units& sent, const Units& withdrawn) const {
    store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
    store::Record record(table.schema());
    record.setText("source", source_);
    for (const QString& unit : sent) {
        record.setText("unit", prefix_ + unit);
        table.replace(prefix_ + unit, {record});
    }
    for (const QString& unit : withdrawn) {
        table.removeKey(prefix_ + unit);
    }
}

}  // namespace morvel::exchange
