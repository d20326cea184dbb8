// Makes a commit all or nothing. Everything bulky is on the disk, out of sight, before the journal is
// written: new tables as files in ".store", appended records behind a table's end mark. The journal then
// lists what is left to do, renames and small overwrites, which need no disk space and can be repeated.
// Once it is synced the commit has happened, and if the program dies the next start carries it out.
//
// The file ".store/journal" is a checksum (8 bytes) and the TableChanges as a QDataStream; a repeated patch
// has the top bit of its offset set and its count behind it. A commit that
// waits for the next start may have a note for it in ".store/journal.note": a checksum, the journal's
// checksum and the note's bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "store/file_system.h"

namespace morvel::store {

// Bytes to write over a table file at an offset, `repeat` times one after the other: a run of erased records
// takes the room of one.
struct Patch {
    quint64 offset = 0;
    QByteArray bytes;
    quint64 repeat = 1;
};

// What a commit does to one table file: puts a staged file in its place, or patches it.
struct TableChange {
    QString table;  // the file's path below the root
    // The name of a staged file; or, for a table on another disk than the store's folder, the path below the
    // root of the copy of it that lies beside the table, the table's own path with ".new". Or else:
    QString replacement;
    std::vector<Patch> patches;
    bool createsIndex = false;
};

// The entries of folders, listed once while the time of change of each shows that none has come or gone
// since.
class Listings {
public:
    // The folders, or the files, in `folder` whose name is `name` but for letter case.
    QStringList matching(const QString& folder, const QString& name, bool folders);

private:
    struct Listing {
        QStringList entries;
        FileStamp folder;
        std::int64_t taken = 0;
    };
    std::map<std::pair<QString, bool>, Listing> listings_;
};

// A root copied from a system that ignores letter case may have its folders as DATA/PZ. Gives `below`, a
// path below `root`, with each of its folders in the spelling that it has, and in ours where it has none. An
// Error where a folder has several spellings that differ only in case, whichever of them is ours: which one
// is meant cannot be told.
QString spelledBelow(const QString& root, const QString& below, Listings* listings = nullptr);
// The message for a file or folder that has several such spellings, shown as `shown`, which names each of
// them as `spellings` give them.
QString severalSpellings(const QString& shown, const QStringList& spellings);

class Journal {
public:
    // Finishes an interrupted commit, and clears away what uncommitted transactions have left.
    Journal(const QString& root, FileSystem& files);

    FileSystem& files() const { return files_; }
    // A path below the root as messages show it, such as "\Morvel\data\pz"; a draft beside a table as the
    // table, and the store's own files as the root, "\Morvel\".
    QString shown(const QString& path) const;

    QString newStagedName() { return QString("%1.new").arg(++stagedCount_); }
    QString stagedPath(const QString& name) const { return folder_ + '/' + name; }
    // Removes a staged file, unless an unfinished commit may still need it. Never fails.
    void discard(const QString& name);

    // `written` are the tables that have got records behind their end marks. A DeferredCommit where the
    // journal holds the commit but the tables cannot take it yet. `applied` is told the number of each
    // change once it is carried out.
    void commit(const std::vector<TableChange>& changes, QStringList written,
                const std::function<void(std::size_t change)>& applied = {});

    // The clock of the store's disk, once a commit has written the tables at these paths, for each of them:
    // nothing for one on another disk, or where the disk keeps no time of status change of its own. Read
    // from the store's folder, which the commit has changed last; where that shows no time past every table's
    // yet, it is changed again a few times, a millisecond apart, on a disk whose times show that its clock
    // counts that finely. Never fails.
    std::vector<ClockReading> readClock(const QStringList& tables);

    // While a commit is unfinished no table may be read or changed.
    bool unfinished() const { return unfinished_; }
    void finish();

    // Leaves the start that completes the unfinished commit a note, in place of any before.
    void leaveNote(const QByteArray& note);
    // The note of the commit that the opening completed; empty if there was none.
    const QByteArray& completedNote() const { return completedNote_; }

private:
    QString path() const { return folder_ + "/journal"; }
    QString notePath() const { return folder_ + "/journal.note"; }
    void finish(bool opening);
    void makeFolders(const QString& table, QStringList& changedFolders);
    void record(const std::vector<TableChange>& changes);
    void apply(const std::vector<TableChange>& changes, const std::function<void(std::size_t)>& applied = {});
    void put(const QString& staged, const QString& table);
    void copy(const QString& from, const QString& to);
    void forgetIndexes(const std::vector<TableChange>& changes);
    void erase();

    QString root_;
    QString folder_;
    FileSystem& files_;
    std::uint64_t stagedCount_ = 0;
    bool unfinished_ = true;
    QByteArray completedNote_;
};

}  // namespace morvel::store
