/*
 * Removes records in two stages. The constructor applies a selection to each table and keeps the
 * records found in parts_ and their numbers in tally_, so that the user can be asked before
 * anything changes. commit() then removes them in one transaction and, where whole units go, also
 * forgets what is noted of them elsewhere.
 */
#include "progs/upkeep/removal.h"

#include <algorithm>

#include "progs/exchange/takings.h"
#include "progs/registers/unit_data.h"
#include "store/gbk.h"
#include "store/transaction.h"
#include "survey/shared_tables.h"

namespace morvel::upkeep {
namespace {

using store::RecordList;
using store::Table;

// A blank code selects nothing. Without this, an empty prefix would fit every code, and one of
// spaces would make every code with digits lie outside the area.
Selection unlessBlank(const QString& code, const Selection& selection) {
    return code.trimmed().isEmpty() ? [](const Table&) { return RecordList(); } : selection;
}

// Tests the first field of the key, whatever its name in the table, and goes through all the
// stored records to do so.
Selection recordsWhoseCode(std::function<bool(std::string_view)> test) {
    return [test = std::move(test)](const Table& table) {
        const store::Field& code = table.schema().key().at(0);
        return table.stored().where(
            [&](const store::RecordView& record) { return test(record.bytes(code)); });
    };
}

// There must be at least one record, as the schema is taken from the first; add() keeps no part
// without records. Neighbours with the same code are inserted once.
void addCodes(const RecordList& records, const QString& codeField, exchange::Units& codes) {
    const store::Field& code = records.front().schema().field(codeField);
    std::string_view last;
    for (const store::RecordView record : records) {
        if (record.bytes(code) != last) {
            last = record.bytes(code);
            codes.insert(record.text(code));
        }
    }
}

}  // namespace

Selection allRecords() {
    return &Table::stored;
}

Selection recordsWithoutCode() {
    return recordsWhoseCode([](std::string_view code) { return gbk::trimmed(code).empty(); });
}

// The second value is the reach: it lets commit() forget the unit's takings even if no record of
// it is found.
Selection recordsOfUnit(const QString& code) {
    return {unlessBlank(code, [code](const Table& table) { return table.find(code); }), code.trimmed()};
}

Selection recordsOfArea(const QString& leadingDigits) {
    return {unlessBlank(leadingDigits, [area = gbk::encode(leadingDigits)](
                                           const Table& table) { return table.withPrefix(area); }),
            leadingDigits.trimmed()};
}

// A record without a code counts as outside as well, since a blank does not begin with the area's
// digits. There is no reach, so only units whose records are found are forgotten.
Selection recordsOutsideArea(const QString& leadingDigits) {
    const auto isOutside = [area = gbk::encode(leadingDigits)](std::string_view code) {
        return !code.starts_with(area);
    };
    return unlessBlank(leadingDigits, recordsWhoseCode(isOutside));
}

Removal::Removal(survey::Session& session, const survey::TableList& tables, const Selection& selection)
    : session_(session) {
    // Units go as a whole with their register, or with every table under it, however few the family has:
    // schools and units with theirs, the units of the other-personnel tables with the supervisor register.
    if (const survey::TableDef* first = tables.empty() ? nullptr : tables.front();
        first && (first->family == survey::Family::School || first->family == survey::Family::County ||
                  first->family == survey::Family::Other)) {
        const survey::TableDef& units = first->isRegister() ? *first : survey::registerOf(*first);
        // If a single table under the register is left out, the units live on there, and
        // unitRegister_ is not set: their records go from the chosen tables, but their takings and
        // graded notes stay.
        if (first->isRegister() ||
            std::ranges::all_of(registers::tablesUnder(session, units), [&](const survey::TableDef* table) {
                return std::ranges::find(tables, table) != tables.end();
            })) {
            unitRegister_ = &units;
            reach_ = selection.reach;
        }
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const survey::TableDef* table = tables[i];
        // Finding the records takes a while in a province's tables, before the user can be asked.
        session.progress().report(table->caption, i, tables.size());
        if (session.exists(*table)) {
            add(table->path, table->label(), selection);
        } else {
            tally_.addMissing(table->label());
        }
    }
}

// A work table that does not exist is passed over silently, whereas a missing table of the list is
// told in the tally.
void Removal::addWorkTable(const QString& path, const QString& label) {
    if (session_.store().exists(path)) {
        add(path, label, allRecords());
    }
}

void Removal::add(const QString& path, const QString& label, const Selection& selection) {
    const Table table = session_.store().open(path);
    RecordList records = selection(table);
    tally_.add(label, records.size());
    if (!records.empty()) {
        const bool wholeTable = records.size() == table.size();
        parts_.push_back({path, std::move(records), wholeTable});
    }
}

void Removal::commit() {
    store::Transaction transaction(session_.store());
    exchange::Units units;
    for (const Part& part : parts_) {
        // The codes have to be collected here, while the records are still held; parts_ is cleared
        // before the transaction is committed.
        if (unitRegister_) {
            addCodes(part.records, unitRegister_->codeField(), units);
        }
        if (part.wholeTable) {
            // Nothing is appended after this, so the table ends up empty without each record being
            // removed singly.
            transaction.rewrite(part.path);
            continue;
        }
        store::TableEdit& edit = transaction.edit(part.path);
        for (const store::RecordView record : part.records) {
            edit.remove(record);
        }
    }
    if (unitRegister_) {
        // Also what is known of a unit or an area of which no record is left here.
        exchange::Units forgotten = units;
        if (!reach_.isEmpty()) {
            forgotten.insert(reach_);
        }
        // The reach counts for the takings only. If an area is removed of which no record is left,
        // its takings are still forgotten, but no graded notes, which go by the units found.
        exchange::forgetTakings(session_.store(), transaction, *unitRegister_, forgotten);
        survey::forgetGraded(session_.store(), transaction, units);
    }
    // The store would otherwise have to keep the old records readable for us.
    parts_.clear();
    constexpr std::size_t kSteps = 1000;
    transaction.commit([this](const QString& table, double done) {
        session_.progress().report(table.section('/', -1), static_cast<std::size_t>(done * kSteps), kSteps);
    });
}

}  // namespace morvel::upkeep
