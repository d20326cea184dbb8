// Changes to any number of tables that happen together or not at all, even if the program is killed or the
// disk is full. Nothing shows, in any Table, before commit(); a transaction dropped without it changes
// nothing.
//
//     Transaction transaction(store);
//     transaction.edit("data/pz/pzdata/pxj31").replace(code, rows);
//     transaction.rewrite("temp/chkerr").append(line);
//     transaction.commit();
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "store/store.h"
#include "store/table_edit.h"

namespace morvel::store {

class Transaction {
public:
    explicit Transaction(Store& store);
    ~Transaction();

    // The changes to an existing table; the same object whenever it is asked for, until the commit.
    TableEdit& edit(const QString& name);
    // As edit(), with the table emptied first.
    TableEdit& rewrite(const QString& name);
    // An empty table with an index, in place of any of that name. Folders are made as needed.
    TableEdit& create(const QString& name, const Schema& schema);

    // Writes nothing if nothing changes. An Error if another commit has meanwhile changed a table that this
    // one builds on. Afterwards the transaction is empty and can be used again. `report` is told the table's
    // name and the share of the commit that is done after each of a table's steps, and every few thousand
    // records within a step that passes over them.
    using Report = std::function<void(const QString& table, double done)>;
    void commit(const Report& report = {});

private:
    // The commit's steps, three for each table, as `report` is told of them.
    struct Steps {
        const Report& report;
        const std::vector<TableEdit*>& tables;

        void at(std::size_t step, double within) const;
        void done(std::size_t step) const { at(step, 1); }
        // For a step that passes over records; nothing where no one listens.
        Tick tick(std::size_t step) const;
    };

    void commitEdits(const std::vector<TableEdit*>& edits, const Steps& progress);

    Store& store_;
    std::map<QString, std::unique_ptr<TableEdit>> edits_;
};

}  // namespace morvel::store
