#include "progs/exchange/ledger.h"

#include <optional>

#include "survey/area_code.h"
#include "survey/definitions.h"
#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

// `unit` is the register's code and the unit's; `source`, `withdrawer` and `replaced` are a sender's code
// and the year; `made` and `withdrawn` are packages' times in UTC, as their manifests give them. A record
// whose `unit` is "=" and a source, a code no register has, keeps when that sender's last complete package
// was made: it spoke for every unit under the sender then, those that it did not hold included.
constexpr char kTable[] = "senders";
constexpr char kMade[] = "made";
// The field that this release added last.
constexpr char kNewest[] = "replaced";

QString senderKey(const QString& source) {
    return '=' + source;
}

store::Table openLedger(store::Store& store) {
    return survey::openShared(store, survey::sharedPath(kTable));
}

QString stamp(const QDateTime& made) {
    return made.isValid() ? made.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QString textOf(const store::RecordView& record, const char* name) {
    const store::Field* field = record.schema().find(name);
    return field ? record.text(*field) : QString();
}

QDateTime timeOf(const store::RecordView& record, const char* name) {
    return QDateTime::fromString(textOf(record, name), Qt::ISODateWithMs);
}

// A ledger of the last release noted a withdrawn unit as no one's, with the time of the package that withdrew
// it, and a unit that only single-table packages brought as no one's too, with the time of the last. Where
// that time is the one of the last complete package of a sender above the unit, that sender withdrew it;
// otherwise what the register holds tells them apart: a unit that it lacks has no data here.
class LastRelease {
public:
    LastRelease(store::Store& store, const store::Table& table) : store_(store) {
        applies_ = !table.schema().find("withdrawer");
        if (applies_) {
            for (const store::RecordView record : table.withPrefix("=")) {
                lastComplete_[record.text("source")] = timeOf(record, kMade);
            }
        }
    }

    // Of `unit` in the register whose code is `registerCode`.
    Origin originOf(const store::RecordView& record, const QString& registerCode, const QString& unit) {
        Origin origin{record.text("source"), timeOf(record, kMade), textOf(record, "withdrawer"),
                      timeOf(record, "withdrawn"), textOf(record, "replaced")};
        if (!applies_ || !origin.source.isEmpty() || !origin.made.isValid()) {
            return origin;
        }
        const auto withdrawnBy = [&](const QString& source) {
            return Origin{.withdrawer = source, .withdrawn = origin.made};
        };
        // Of the senders above the unit, the one whose last complete package was made then withdrew it.
        QStringList since;
        for (const auto& [source, last] : lastComplete_) {
            if (last >= origin.made && unit.startsWith(survey::areaPrefix(source.chopped(4)))) {
                if (last == origin.made) {
                    return withdrawnBy(source);
                }
                since << source;
            }
        }
        if (isRegistered(registerCode, unit)) {
            return origin;
        }
        // Else the only one whose last was made since; where none can be told, nothing holds the unit back,
        // as nothing of it is stored.
        return since.size() == 1 ? withdrawnBy(since.front()) : Origin();
    }

private:
    // A register that is not ours keeps the unit's time, as the release before did; one that is missing holds
    // no unit.
    bool isRegistered(const QString& registerCode, const QString& unit) {
        auto found = registers_.find(registerCode);
        if (found == registers_.end()) {
            const survey::TableDef* table = survey::findTable(registerCode);
            Register opened{.known = table != nullptr};
            if (table && store_.exists(table->path)) {
                opened.table = store_.open(table->path);
            }
            found = registers_.emplace(registerCode, std::move(opened)).first;
        }
        const Register& held = found->second;
        return !held.known || (held.table && !held.table->find(unit).empty());
    }

    struct Register {
        bool known;
        std::optional<store::Table> table;
    };

    store::Store& store_;
    bool applies_ = false;
    std::map<QString, QDateTime> lastComplete_;
    std::map<QString, Register> registers_;
};

void setOrigin(store::Record& record, const Origin& origin) {
    record.setText("source", origin.source);
    record.setText(kMade, stamp(origin.made));
    record.setText("withdrawer", origin.withdrawer);
    record.setText("withdrawn", stamp(origin.withdrawn));
    record.setText("replaced", origin.replaced);
}

// The ledgers of earlier releases lack fields: release 1.0.0 had no times, the next one no withdrawer. The
// ledger is written anew with every field in the commit that first changes it, every record it holds kept as
// it is, so that a commit that fails leaves it as it was. This goes before any other change to the ledger in
// the transaction, as only a receipt adds to it.
store::TableEdit& editLedger(store::Store& store, store::Transaction& transaction) {
    store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
    if (table.schema().find(kNewest)) {
        return table;
    }
    const store::Table stored = openLedger(store);
    LastRelease lastRelease(store, stored);
    store::TableEdit& widened = transaction.create(survey::sharedPath(kTable), survey::sharedSchema(kTable));
    for (const store::RecordView old : stored) {
        store::Record record(widened.schema(), old);
        if (const QString unit = old.text("unit"); !unit.startsWith('=')) {
            // The register's code comes first.
            setOrigin(record, lastRelease.originOf(old, unit.chopped(12), unit.right(12)));
        }
        widened.append(record);
    }
    return widened;
}

}  // namespace

void LedgerChange::foresee(Foresight& foresight, const QString& source) const {
    for (const auto& [unit, origin] : origins) {
        foresight.origins[unit] = origin;
    }
    if (lastComplete.isValid()) {
        foresight.lastComplete[source] = lastComplete;
    }
}

Ledger::Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
               const QString& year, const Foresight& foresight)
    : store_(store),
      prefix_(unitRegister.code),
      source_(sender + year.rightJustified(4, '0')),
      foresight_(foresight) {}

std::map<QString, Origin> Ledger::within(const QString& area) const {
    const store::Table table = openLedger(store_);
    const store::Field& unit = table.field("unit");
    LastRelease lastRelease(store_, table);
    std::map<QString, Origin> found;
    for (const store::RecordView record : table.withPrefix((prefix_ + area).toStdString())) {
        const QString code = record.text(unit).mid(prefix_.size());
        found[code] = lastRelease.originOf(record, prefix_, code);
    }
    for (auto origin = foresight_.origins.lower_bound(area);
         origin != foresight_.origins.end() && origin->first.startsWith(area); ++origin) {
        found[origin->first] = origin->second;
    }
    return found;
}

QDateTime Ledger::lastComplete() const {
    if (const auto foreseen = foresight_.lastComplete.find(source_);
        foreseen != foresight_.lastComplete.end()) {
        return foreseen->second;
    }
    const store::RecordList found = openLedger(store_).find(senderKey(source_));
    return found.empty() ? QDateTime() : timeOf(found.front(), kMade);
}

void Ledger::write(store::Transaction& transaction, const LedgerChange& change) const {
    if (change.origins.empty() && !change.lastComplete.isValid()) {
        return;
    }
    store::TableEdit& table = editLedger(store_, transaction);
    store::Record record(table.schema());
    if (change.lastComplete.isValid()) {
        record.setText("unit", senderKey(source_));
        record.setText("source", source_);
        record.setText(kMade, stamp(change.lastComplete));
        table.replace(senderKey(source_), {record});
    }
    for (const auto& [unit, origin] : change.origins) {
        record.setText("unit", prefix_ + unit);
        setOrigin(record, origin);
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
                for (const QString& source : {record.text("source"), textOf(record, "withdrawer")}) {
                    if (!source.isEmpty()) {
                        table.removeKey(senderKey(source));
                    }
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
