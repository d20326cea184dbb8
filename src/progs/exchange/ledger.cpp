#include "progs/exchange/ledger.h"

#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

// `unit` is the register's code and the unit's; `source` is the sender's code and the year.
constexpr char kTable[] = "senders";

store::Table openLedger(store::Store& store) {
    return survey::openShared(store, survey::sharedPath(kTable));
}

}  // namespace

Ledger::Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
               const QString& year)
    : store_(store), prefix_(unitRegister.code), source_(sender + year.rightJustified(4, '0')) {}

Units Ledger::units() const {
    const store::Table table = openLedger(store_);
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
    store::Record record(openLedger(store_).schema());
    store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
    record.setText("source", source_);
    for (const QString& unit : sent) {
        record.setText("unit", prefix_ + unit);
        table.replace(prefix_ + unit, {record});
    }
    for (const QString& unit : withdrawn) {
        table.removeKey(prefix_ + unit);
    }
}

void forgetSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units) {
    if (!openLedger(store).empty()) {
        store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
        for (const QString& unit : units) {
            table.removeKey(unitRegister.code + unit);
        }
    }
}

void recodeSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to) {
    const std::string prefix = unitRegister.code.toStdString();
    for (const store::RecordView old : openLedger(store).withPrefix(prefix + from)) {
        store::Record record(old);
        record.setBytes("unit", std::string(old.bytes("unit")).replace(prefix.size(), to.size(), to));
        store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
        table.remove(old);
        table.replace(record.text("unit"), {record});
    }
}

}  // namespace morvel::exchange
