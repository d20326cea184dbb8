#include "progs/exchange/ledger.h"

#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

// `unit` is the register's code and the unit's; `source` is the sender's code and the year; `made` is the
// package's time in UTC, as its manifest gives it. A record whose `unit` is "=" and a source, a code no
// register has, keeps when that sender's last complete package was made: it spoke for every unit under the
// sender then, those that it did not hold included.
constexpr char kTable[] = "senders";
constexpr char kMade[] = "made";

QString senderKey(const QString& source) {
    return '=' + source;
}

store::Table openLedger(store::Store& store) {
    return survey::openShared(store, survey::sharedPath(kTable));
}

// The ledger that release 1.0.0 laid out has no `made`. It is written anew with the field in the commit that
// first notes a time, every record it holds kept as it is, so that a commit that fails leaves it as it was.
// This goes before any other change to the ledger in the transaction, as only a receipt notes times.
store::TableEdit& editLedger(store::Store& store, store::Transaction& transaction) {
    store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
    if (table.schema().find(kMade)) {
        return table;
    }
    const store::Table stored = openLedger(store);
    store::TableEdit& widened = transaction.create(survey::sharedPath(kTable), survey::sharedSchema(kTable));
    for (const store::RecordView record : stored) {
        widened.append(record);
    }
    return widened;
}

QString stamp(const QDateTime& made) {
    return made.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

Ledger::Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
               const QString& year)
    : store_(store), prefix_(unitRegister.code), source_(sender + year.rightJustified(4, '0')) {}

std::map<QString, Origin> Ledger::within(const QString& area) const {
    const store::Table table = openLedger(store_);
    const store::Field& unit = table.field("unit");
    const store::Field& source = table.field("source");
    const store::Field* made = table.schema().find(kMade);
    std::map<QString, Origin> found;
    for (const store::RecordView record : table.withPrefix((prefix_ + area).toStdString())) {
        found[record.text(unit).mid(prefix_.size())] = {
            record.text(source),
            made ? QDateTime::fromString(record.text(*made), Qt::ISODateWithMs) : QDateTime()};
    }
    return found;
}

QDateTime Ledger::lastComplete() const {
    const store::Table table = openLedger(store_);
    const store::Field* made = table.schema().find(kMade);
    const store::RecordList found = table.find(senderKey(source_));
    return made && !found.empty() ? QDateTime::fromString(found.front().text(*made), Qt::ISODateWithMs)
                                  : QDateTime();
}

void Ledger::note(store::Transaction& transaction, const QDateTime& made, const Units& sent,
                  const Units& withdrawn) const {
    store::TableEdit& table = editLedger(store_, transaction);
    store::Record record(table.schema());
    record.setText("source", source_);
    record.setText(kMade, stamp(made));
    if (const QDateTime last = lastComplete(); !last.isValid() || last < made) {
        record.setText("unit", senderKey(source_));
        table.replace(senderKey(source_), {record});
    }
    for (const QString& unit : sent) {
        record.setText("unit", prefix_ + unit);
        table.replace(prefix_ + unit, {record});
    }
    // A withdrawn unit is no one's, and the time of its withdrawal keeps an older package from bringing it
    // back.
    record.setText("source", QString());
    for (const QString& unit : withdrawn) {
        record.setText("unit", prefix_ + unit);
        table.replace(prefix_ + unit, {record});
    }
}

void Ledger::noteMade(store::Transaction& transaction, const QDateTime& made, const Units& taken) const {
    const store::Table stored = openLedger(store_);
    store::TableEdit& table = editLedger(store_, transaction);
    store::Record record(table.schema());
    record.setText(kMade, stamp(made));
    for (const QString& unit : taken) {
        const store::RecordList found = stored.find(prefix_ + unit);
        record.setText("unit", prefix_ + unit);
        record.setText("source", found.empty() ? QString() : found.front().text("source"));
        table.replace(prefix_ + unit, {record});
    }
}

void forgetSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units) {
    const store::Table stored = openLedger(store);
    if (!stored.empty()) {
        store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
        for (const QString& unit : units) {
            for (const store::RecordView record : stored.find(unitRegister.code + unit)) {
                if (const QString source = record.text("source"); !source.isEmpty()) {
                    table.removeKey(senderKey(source));
                }
            }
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
