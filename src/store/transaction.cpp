#include "store/transaction.h"

#include "store/error.h"
#include "store/journal.h"
#include "store/snapshot.h"

namespace morvel::store {
namespace {

// Runs a step of the commit, and says a file operation that fails in it of the tables that the clerk knows.
template <typename Step>
void saving(const QString& tables, Step step) {
    try {
        step();
    } catch (const FileError& error) {
        throw error.about("保存", tables);
    }
}

// Every one of them, so that the clerk knows which could not be saved.
QString namesOf(const std::vector<TableEdit*>& edits) {
    QStringList names;
    for (const TableEdit* edit : edits) {
        names << edit->schema().label();
    }
    return names.join(u'、');
}

}  // namespace

Transaction::Transaction(Store& store) : store_(store) {}

Transaction::~Transaction() = default;

TableEdit& Transaction::edit(const QString& name) {
    const QString table = Store::canonical(name);
    auto found = edits_.find(table);
    if (found == edits_.end()) {
        const auto base = store_.current(table);
        found = edits_.emplace(table, new TableEdit(store_, table, base, base->schema())).first;
    }
    return *found->second;
}

TableEdit& Transaction::rewrite(const QString& name) {
    TableEdit& table = edit(name);
    table.clear();
    return table;
}

TableEdit& Transaction::create(const QString& name, const Schema& schema) {
    const QString table = Store::canonical(name);
    const Schema labelled(schema.fields(), schema.keyNames(), Store::displayName(table) + ".dbf");
    std::unique_ptr<TableEdit> created(new TableEdit(store_, table, nullptr, labelled));
    return *(edits_[table] = std::move(created));
}

void Transaction::commit(const Report& report) {
    const auto edits = std::exchange(edits_, {});
    store_.journal_->finish();
    std::vector<TableEdit*> changing;
    for (const auto& [name, edit] : edits) {
        if (edit->changesAnything()) {
            changing.push_back(edit.get());
        }
    }
    if (changing.empty()) {
        return;
    }
    // Nothing is written of what may have been read as zeros.
    for (TableEdit* edit : changing) {
        if (edit->base_) {
            edit->base_->checkRead();
        }
    }
    if (const std::optional<QString> failure = untoldReadFailure()) {
        throw Error(*failure);
    }
    const Steps progress{report, changing};
    commitEdits(changing, progress);
    // Once for all the tables, now that they are written, before their indexes take them as they are.
    std::vector<ClockReading> clock(changing.size());
    try {
        QStringList tables;
        for (const TableEdit* edit : changing) {
            tables << store_.filePath(edit->name_);
        }
        clock = store_.journal_->readClock(tables);
    } catch (const Error&) {
        // Their indexes are checked at the next start.
    }
    for (std::size_t i = 0; i < changing.size(); ++i) {
        const std::size_t step = 2 * changing.size() + i;
        try {
            if (!changing[i]->schema().key().empty()) {
                store_.current(changing[i]->name_)->takeClockReading(clock[i]);
            }
            changing[i]->refreshIndex(progress.tick(step));
        } catch (const Error&) {
            // The data are safe, and the stale index is rebuilt when it is next needed.
        }
        progress.done(step);
    }
}

// Each table is prepared, put in its place, and its index written anew after the commit: a step each, told
// as it ends, and on the way where it passes over the records.
void Transaction::Steps::at(std::size_t step, double within) const {
    if (report) {
        report(tables[step % tables.size()]->name_,
               (static_cast<double>(step) + within) / static_cast<double>(3 * tables.size()));
    }
}

Tick Transaction::Steps::tick(std::size_t step) const {
    if (!report) {
        return {};
    }
    return [this, step](std::size_t done, std::size_t total) {
        at(step, total ? static_cast<double>(done) / static_cast<double>(total) : 0);
    };
}

void Transaction::commitEdits(const std::vector<TableEdit*>& edits, const Steps& progress) {
    try {
        // A write-protected table must fail before any changes, whether it is patched or replaced: after the
        // journal it would block every table, and a rename would put a writable file in its place.
        for (TableEdit* edit : edits) {
            saving(edit->schema().label(), [&] { edit->checkWritable(); });
        }
        std::vector<TableChange> changes;
        QStringList written;
        for (std::size_t i = 0; i < edits.size(); ++i) {
            TableEdit* edit = edits[i];
            saving(edit->schema().label(), [&] { changes.push_back(edit->prepare(progress.tick(i))); });
            store_.retire(edit->name_, changes.back().patches);
            if (edit->endBeforeAppends_) {
                written << store_.filePath(edit->name_);
            }
            progress.done(i);
        }
        saving(namesOf(edits), [&] {
            store_.journal_->commit(changes, written,
                                    [&](std::size_t change) { progress.done(edits.size() + change); });
        });
    } catch (const Error&) {
        for (TableEdit* edit : edits) {
            edit->withdrawAppends();
        }
        throw;
    }
}

}  // namespace morvel::store
