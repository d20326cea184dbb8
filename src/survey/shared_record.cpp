/*
 * Keeps no copy of the record between calls: a read copies the table's first record, and the
 * setters hand change() an edit, which it applies to a fresh copy and then commits.
 */
#include "survey/shared_record.h"

#include <cstring>

#include "store/transaction.h"
#include "survey/shared_tables.h"

namespace morvel::survey {

SharedRecord::SharedRecord(store::Store& store, const QString& name)
    : store_(store), path_(sharedPath(name)) {}

void SharedRecord::set(const Values& values) {
    change([&](store::Record& record) {
        for (const auto& [field, value] : values) {
            record.setText(field, value);
        }
    });
}

void SharedRecord::setLogical(const QString& field, bool value) {
    change([&](store::Record& record) { record.setLogical(field, value); });
}

// An empty table gives a new record of its schema, so text() and logical() work before anything
// was stored.
store::Record SharedRecord::read() const {
    const store::Table table = openShared(store_, path_);
    return table.empty() ? store::Record(table.schema()) : store::Record(*table.first());
}

void SharedRecord::change(const std::function<void(store::Record&)>& edit) {
    const store::Table table = openShared(store_, path_);
    const auto stored = table.first();
    store::Record record = read();
    edit(record);

    // The edit has already run, so one that throws leaves nothing staged. Unchanged bytes stage no
    // update either.
    store::Transaction transaction(store_);
    if (!stored) {
        transaction.edit(path_).append(record);
    } else if (std::memcmp(stored->data(), record.data(), table.schema().recordSize()) != 0) {
        transaction.edit(path_).update(*stored, record);
    }
    transaction.commit();
}

}  // namespace morvel::survey
