#include "progs/exchange/ledger.h"

#include <optional>

#include "store/gbk.h"
#include "survey/area_code.h"
#include "survey/definitions.h"
#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

// `unit` is the register's code and the unit's; `source`, `madeby`, `withdrawer` and `replaced` are a
// sender's code and the year; `made` and `withdrawn` are packages' times in UTC, as their manifests give
// them. A unit has a record without `tabcode`, and one with it for each table whose rows came from another
// package than most of its tables, which gives that package's `made` and `madeby` alone. A code that was
// replaced here has one record, with the code that replaced it in `newcode`. A record whose `unit` is "=" and
// a source, a code no register has, keeps when that sender's last complete package was made: it spoke for
// every unit under the sender then, those that it did not hold included.
constexpr char kTable[] = "senders";
constexpr char kMade[] = "made";
constexpr char kMadeBy[] = "madeby";
constexpr char kTableCode[] = "tabcode";
constexpr char kNewCode[] = "newcode";
// The field that this release added last.
constexpr const char* kNewest = kNewCode;
// A code replaced again and again is followed this far.
constexpr int kMostRecodings = 100;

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

void readMain(const store::RecordView& record, Origin& origin) {
    origin.source = record.text("source");
    origin.data = {timeOf(record, kMade), textOf(record, kMadeBy)};
    origin.withdrawer = textOf(record, "withdrawer");
    origin.withdrawn = timeOf(record, "withdrawn");
    origin.replaced = textOf(record, "replaced");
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
        Origin origin;
        readMain(record, origin);
        const QDateTime& made = origin.data.made;
        if (!applies_ || !origin.source.isEmpty() || !made.isValid()) {
            return origin;
        }
        const auto withdrawnBy = [&](const QString& source) {
            return Origin{.withdrawer = source, .withdrawn = made};
        };
        // Of the senders above the unit, the one whose last complete package was made then withdrew it.
        QStringList since;
        for (const auto& [source, last] : lastComplete_) {
            if (last >= made && unit.startsWith(survey::areaPrefix(source.chopped(4)))) {
                if (last == made) {
                    return withdrawnBy(source);
                }
                since << source;
            }
        }
        if (isRegistered(registerCode, unit)) {
            return origin;
        }
        // Else the only one whose last was made since; where none can be told, the time holds back every
        // older package, as it did in that release.
        return since.size() == 1 ? withdrawnBy(since.front()) : origin;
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

// The records of a unit, for a table of `schema`.
std::vector<store::Record> recordsOf(const store::Schema& schema, const QString& key, const Origin& origin) {
    std::vector<store::Record> records;
    store::Record& main = records.emplace_back(schema);
    main.setText("unit", key);
    main.setText("source", origin.source);
    main.setText(kMade, stamp(origin.data.made));
    main.setText(kMadeBy, origin.data.source);
    main.setText("withdrawer", origin.withdrawer);
    main.setText("withdrawn", stamp(origin.withdrawn));
    main.setText("replaced", origin.replaced);
    for (const auto& [table, edition] : origin.tables) {
        store::Record& record = records.emplace_back(schema);
        record.setText("unit", key);
        record.setText(kTableCode, table);
        record.setText(kMade, stamp(edition.made));
        record.setText(kMadeBy, edition.source);
    }
    return records;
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
        const QString unit = old.text("unit");
        if (unit.startsWith('=') || !textOf(old, kTableCode).isEmpty() || !textOf(old, kNewCode).isEmpty()) {
            widened.append(store::Record(widened.schema(), old));
            continue;
        }
        // The register's code comes first.
        const Origin origin = lastRelease.originOf(old, unit.chopped(12), unit.right(12));
        for (const store::Record& record : recordsOf(widened.schema(), unit, origin)) {
            widened.append(record);
        }
    }
    return widened;
}

}  // namespace

const Edition& Origin::of(const QString& table) const {
    const auto found = tables.find(table);
    return found == tables.end() ? data : found->second;
}

Edition Origin::newest() const {
    Edition newest = data;
    for (const auto& [table, edition] : tables) {
        if (edition.isNewerThan(newest)) {
            newest = edition;
        }
    }
    return newest;
}

void Origin::take(const Edition& edition, const std::set<QString>& taken, const std::set<QString>& kept,
                  bool whole) {
    if (whole) {
        for (const QString& table : kept) {
            tables.emplace(table, data);
        }
        data = edition;
    }
    for (const QString& table : taken) {
        tables[table] = edition;
    }
    std::erase_if(tables, [this](const auto& each) { return each.second == data; });
}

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
        if (!textOf(record, kNewCode).isEmpty()) {
            continue;
        }
        Origin& origin = found[code];
        if (const QString tableCode = textOf(record, kTableCode); !tableCode.isEmpty()) {
            origin.tables[tableCode] = {timeOf(record, kMade), textOf(record, kMadeBy)};
        } else {
            std::map<QString, Edition> tables = std::move(origin.tables);
            origin = lastRelease.originOf(record, prefix_, code);
            origin.tables.merge(tables);
        }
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
        table.replace(prefix_ + unit, recordsOf(table.schema(), prefix_ + unit, origin));
    }
}

std::map<QString, QString> Ledger::recodings(const Units& codes) const {
    const store::Table table = openLedger(store_);
    std::map<QString, QString> found;
    if (!table.schema().find(kNewCode)) {
        return found;
    }
    for (const QString& code : codes) {
        QString now = code;
        for (int step = 0; step < kMostRecodings; ++step) {
            const store::RecordList records = table.find(prefix_ + now);
            if (records.empty() || records.front().text(kNewCode).isEmpty()) {
                break;
            }
            now = records.front().text(kNewCode);
        }
        if (now != code) {
            found[code] = now;
        }
    }
    return found;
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
    const auto recoded = [&](std::string_view code) { return std::string(code).replace(0, to.size(), to); };
    // What is known of each code moves to its new one, every record of it together.
    std::map<QString, std::vector<store::Record>> moved;
    std::set<QString> gone;
    const store::Table stored = openLedger(store);
    store::TableEdit* table = nullptr;
    const auto edit = [&]() -> store::TableEdit& {
        if (!table) {
            table = &editLedger(store, transaction);
        }
        return *table;
    };
    for (const store::RecordView old : stored.withPrefix(prefix + from)) {
        if (!textOf(old, kNewCode).isEmpty()) {
            continue;
        }
        store::Record record(edit().schema(), old);
        const std::string code(gbk::trimmed(old.bytes("unit")).substr(prefix.size()));
        record.setText("unit", QString::fromStdString(prefix + recoded(code)));
        moved[record.text("unit")].push_back(record);
        gone.insert(old.text("unit"));
    }
    for (const QString& unit : gone) {
        edit().removeKey(unit);
    }
    for (auto& [unit, records] : moved) {
        edit().replace(unit, records);
    }
    if (!store.exists(unitRegister.path)) {
        return;
    }
    const store::Table codes = store.open(unitRegister.path);
    const store::Field& field = codes.field(unitRegister.codeField());
    std::set<std::string> replaced;
    for (const store::RecordView record : codes.withPrefix(from)) {
        replaced.emplace(gbk::trimmed(record.bytes(field)));
    }
    for (const std::string& code : replaced) {
        store::Record record(edit().schema());
        record.setText("unit", QString::fromStdString(prefix + code));
        record.setText(kNewCode, QString::fromStdString(recoded(code)));
        edit().replace(record.text("unit"), {record});
    }
}

}  // namespace morvel::exchange
