// What a Transaction will do to one table. Appended records are streamed to disk, so a table of any size can
// be written; updated ones wait in memory. A record of another schema is converted by field name.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/record.h"
#include "store/table.h"

namespace morvel::store {

class Index;
class StagedTable;
class Store;
struct Patch;
struct TableChange;

class TableEdit {
public:
    const Schema& schema() const;

    void append(const RecordView& record);

    // `old` is a record of a Table opened since the table's last commit; an older one is an Error.
    void update(const RecordView& old, const RecordView& record);
    void remove(const RecordView& old);

    // These three tell how many records they remove. removeIf sees only committed ones, and also removes, but
    // does not count, the ones that another program has marked; the other two also drop what this
    // transaction has appended under the key so far.
    std::size_t removeIf(const std::function<bool(const RecordView&)>& condition);
    std::size_t removeKey(const QString& value);        // the records of Table::find
    std::size_t removePrefix(std::string_view prefix);  // the records of Table::withPrefix

    // Removes the records whose last key field is blank and those that another program has marked, and packs
    // the table. The index tells without a pass that there are none.
    void purge();

    // Puts `records` in the place of those of Table::find(value). If their keys are the same as before they
    // keep their places in the stored order, else they go to the end.
    void replace(const QString& value, const std::vector<Record>& records);

    // Removes everything, also what was appended so far.
    void clear();

    // A removed record leaves nothing of itself in the files: a commit blanks it in place behind its mark,
    // and writes the index anew without its key, which costs neither a pass over the table nor room for a
    // copy of it; or it writes the table anew without it. packIfRemoving asks for the latter whenever the
    // commit removes any record, so that the deleted ones before go too. A commit that removes nothing
    // still writes nothing.
    void packIfRemoving() { mustPack_ = true; }

    ~TableEdit();

private:
    friend class Transaction;

    TableEdit(Store& store, const QString& name, std::shared_ptr<const Snapshot> base, const Schema& schema);

    std::string_view conformed(const RecordView& record);
    std::uint32_t numberOf(const RecordView& old) const;
    void markRemoved(std::uint32_t number);
    bool isRemoved(std::uint32_t number) const { return !removed_.empty() && removed_[number]; }
    void dropAppended(std::string_view prefix);
    void forEachAppended(const std::function<void(std::string_view)>& visit);

    // The steps of a commit.
    bool changesAnything() const;
    void checkWritable() const;
    // A step that passes over the records tells `tick` how far it is.
    TableChange prepare(const Tick& tick);
    bool wantsPacking() const;
    QString stageWhole(const Tick& tick);
    void keepIndex();
    std::vector<Patch> stagePatches();
    void stageRemovals(std::vector<Patch>& patches);
    std::uint32_t stageAppends();
    void withdrawAppends();
    void refreshIndex(const Tick& tick);
    void forgetRemovedKeys(const QString& indexPath);

    Store& store_;
    QString name_;
    std::shared_ptr<const Snapshot> base_;  // null for a table that is being created
    Schema schema_;
    Schema source_;  // of the record that was last handed in
    bool sourceFits_ = false;
    Record converted_;
    bool cleared_;
    bool mustPack_ = false;
    std::vector<bool> removed_;
    std::uint32_t removedCount_ = 0;
    std::map<std::uint32_t, std::string> updated_;
    std::unique_ptr<StagedTable> appended_;
    // Key prefix -> how many records had been appended when it was removed.
    std::map<std::string, std::uint32_t, std::less<>> dropped_;

    // What prepare() leaves for the later steps.
    std::optional<std::uint64_t> endBeforeAppends_;
    std::shared_ptr<const Index> reusableIndex_;
    std::uint32_t deletedAfter_ = 0;
    std::vector<std::uint32_t> rekeyed_;  // the erased records and those of a new key, ascending
};

}  // namespace morvel::store
