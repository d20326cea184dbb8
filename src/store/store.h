// The tables under one root folder. Opening a store locks the root against other programs, finishes a
// commit that was interrupted and removes the index drafts that a run which died left. A store, and the
// tables it opens, serve one thread. A table is named by its path below the root, without extension; letter
// case and a trailing ".dbf" make no difference. All changes go through a Transaction.
//
//     Store store(rootFolder);
//     if (store.exists("data/pz/pzdata/pxj31")) {
//         const Table table = store.open("data/pz/pzdata/pxj31");
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "store/error.h"
#include "store/file_system.h"
#include "store/table.h"

namespace morvel::store {

class Journal;
class Listings;
struct Patch;

// How a Store reaches its files and learns the keys of foreign tables.
struct StoreOptions {
    // Tests pass FileSystem::unsynced(), or one that fails.
    std::shared_ptr<FileSystem> files = std::make_shared<FileSystem>();
    // The key fields of the named table. Our own files name their key; this is asked for those that do not,
    // as when another program has written them.
    std::function<QStringList(const QString& name)> keyOf = {};
};

// A commit that has happened but that the tables could not all take yet, as when a folder has become
// read-only: no table may be read or changed until the next start, or the next try, carries it out.
class DeferredCommit : public Error {
public:
    using Error::Error;
};

class Store {
public:
    // Creates the folder if need be. The store's own files lie in its sub-folder ".store".
    explicit Store(const QString& root, StoreOptions options = {});
    ~Store();

    const QString& root() const { return root_; }
    // What the store changes its files through; for others that must change files as safely.
    FileSystem& files() const { return *options_.files; }

    bool exists(const QString& name);
    // An Error if the table is missing or damaged.
    Table open(const QString& name);
    // A transaction of its own that makes an empty table, in place of any of that name.
    void create(const QString& name, const Schema& schema);
    // Writes the index anew, also a missing one. Does nothing for a table without a key.
    void reindex(const QString& name);

    // Whether a deferred commit still waits, after one more try to carry it out.
    bool hasDeferredCommit();
    // Leaves the start that will carry out a deferred commit a note, which opening the store then gives. Does
    // nothing where no commit waits.
    void leaveNote(const QByteArray& note);
    // The note of the deferred commit that opening the store carried out; empty if there was none.
    const QByteArray& completedNote() const;

    // "data/pz/pzdata/pxj31" as "\Morvel\data\pz\pzdata\pxj31".
    static QString displayName(const QString& name);
    // The real path of the table's ".dbf" file, in the letter case that its folders have.
    QString filePath(const QString& name) const;

private:
    friend class Transaction;
    friend class TableEdit;

    // Lower case, forward slashes, no extension. An Error for a name that would leave the root.
    static QString canonical(const QString& name);
    // The path of the ".dbf" file of a canonical name below the root, in the spelling of its folders.
    QString below(const QString& name) const;
    std::shared_ptr<const Snapshot> current(const QString& name);
    // Before a table changes: forgets its current snapshot, and keeps those still in use from seeing
    // `patches`.
    void retire(const QString& name, const std::vector<Patch>& patches);

    // The snapshot that open() gives now, and every one of the table that may still be read.
    struct Snapshots {
        std::shared_ptr<const Snapshot> current;
        std::vector<std::weak_ptr<const Snapshot>> all;
    };

    QString root_;
    StoreOptions options_;
    std::unique_ptr<FolderLock> lock_;
    std::unique_ptr<Journal> journal_;
    std::map<QString, Snapshots> snapshots_;
    std::unique_ptr<Listings> listings_;
};

}  // namespace morvel::store
