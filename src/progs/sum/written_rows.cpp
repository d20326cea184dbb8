#include "progs/sum/written_rows.h"

#include "survey/shared_tables.h"

namespace morvel::sum {
namespace {

// `unit` is the table's code in six characters and the unit's code; `rows` is the digest of the rows.
constexpr char kTable[] = "graded";
constexpr int kTableCodeWidth = 6;

QString keyOf(const survey::TableDef& table, const QString& unit) {
    return table.code.leftJustified(kTableCodeWidth) + unit;
}

}  // namespace

void RowsDigest::add(const store::RecordView& row) {
    hash_.addData(QByteArrayView(row.data() + 1, row.schema().recordSize() - 1));
}

QString RowsDigest::result() const {
    return QString::fromLatin1(hash_.result().toHex().left(32));
}

// A lost table is made anew, empty: then no row is known to be the run's own, and none is removed.
WrittenRows::WrittenRows(store::Store& store)
    : table_(survey::openShared(store, survey::sharedPath(kTable))) {}

bool WrittenRows::wrote(const survey::TableDef& table, const QString& unit, const RowsDigest& rows) const {
    const store::RecordList found = table_.find(keyOf(table, unit));
    return !found.empty() && found.front().text("rows") == rows.result();
}

void WrittenRows::note(const survey::TableDef& table, const QString& unit, const RowsDigest& rows) {
    changes_[keyOf(table, unit)] = rows.result();
}

void WrittenRows::forget(const survey::TableDef& table, const QString& unit) {
    changes_[keyOf(table, unit)] = std::nullopt;
}

void WrittenRows::save(store::Transaction& transaction) const {
    if (changes_.empty()) {
        return;
    }
    std::map<QString, QString> digests;
    for (const store::RecordView record : table_) {
        digests.emplace(record.text("unit"), record.text("rows"));
    }
    for (const auto& [key, digest] : changes_) {
        if (digest) {
            digests[key] = *digest;
        } else {
            digests.erase(key);
        }
    }
    store::TableEdit& edit = transaction.rewrite(survey::sharedPath(kTable));
    store::Record record(table_.schema());
    for (const auto& [key, digest] : digests) {
        record.setText("unit", key);
        record.setText("rows", digest);
        edit.append(record);
    }
}

void forgetUnits(store::Store& store, store::Transaction& transaction, const std::set<QString>& units) {
    const QString path = survey::sharedPath(kTable);
    if (units.empty() || !store.exists(path)) {
        return;
    }
    const store::Field& key = store.open(path).field("unit");
    transaction.edit(path).removeIf([&](const store::RecordView& digest) {
        return units.contains(digest.text(key).mid(kTableCodeWidth));
    });
}

}  // namespace morvel::sum
