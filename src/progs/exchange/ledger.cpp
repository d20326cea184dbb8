#include "progs/exchange/ledger.h"

#include <optional>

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
store::Table openLedger(store::Store& store) {
    return survey::openShared(store, survey::sharedPath(kTable));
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

}  // namespace

EarlierLedger::EarlierLedger(store::Store& store, const survey::TableDef& unitRegister)
    : store_(store), prefix_(unitRegister.code) {}

std::map<QString, Origin> EarlierLedger::origins() const {
    const store::Table table = openLedger(store_);
    const store::Field& unit = table.field("unit");
    LastRelease lastRelease(store_, table);
    std::map<QString, Origin> found;
    for (const store::RecordView record : table.withPrefix(prefix_.toStdString())) {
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
    return found;
}

std::map<QString, QDateTime> EarlierLedger::lastComplete() const {
    std::map<QString, QDateTime> found;
    for (const store::RecordView record : openLedger(store_).withPrefix("=")) {
        found[record.text("source")] = timeOf(record, kMade);
    }
    return found;
}

std::map<QString, QString> EarlierLedger::recodings() const {
    std::map<QString, QString> found;
    for (const store::RecordView record : openLedger(store_).withPrefix(prefix_.toStdString())) {
        if (const QString now = textOf(record, kNewCode); !now.isEmpty()) {
            found[record.text("unit").mid(prefix_.size())] = now;
        }
    }
    return found;
}

}  // namespace morvel::exchange
