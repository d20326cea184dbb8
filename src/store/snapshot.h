// One state of one table file, with its index: what Tables and RecordLists share. Records are numbered
// from 0, deleted ones included.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/dbase.h"
#include "store/file_system.h"
#include "store/table.h"

namespace morvel::store {

class Index;

class Snapshot {
public:
    // Chooses the key, given the schema as the file has it.
    using KeyChoice = std::function<QStringList(const Schema&)>;

    // Without `files` the table stands alone, and no index file is read or written.
    Snapshot(const QString& path, const QString& label, const KeyChoice& key,
             std::shared_ptr<FileSystem> files = nullptr);
    Snapshot(const QByteArray& bytes, const QString& label, const KeyChoice& key);

    static QString indexPath(const QString& tablePath) { return tablePath.chopped(3) + "cdx"; }
    // Leaves an empty index in place of the one at `indexPath`: a stale one, which is rebuilt when next
    // needed, so that no key of the records it described stays on the disk. One that may be mapped is
    // replaced, not shortened; where that fails, it is removed.
    static void forgetIndex(FileSystem& files, const QString& indexPath);

    const Schema& schema() const { return header_.schema; }
    FileStamp stamp() const { return file_ ? file_->stamp() : FileStamp{}; }
    // When the file was first looked at, by steadyNow(); 0 for one in memory.
    std::int64_t opened() const { return file_ ? file_->opened() : 0; }
    const MappedFile& file() const { return *file_; }
    // Whether its disk keeps a time of status change of its own (see keepsStatusTimes).
    bool keepsStatusTimes() const { return keepsStatusTimes_; }
    // Tells it the clock of its disk, as read before this snapshot was taken, which every index file written
    // of this state keeps: where that had passed the table's time of status change, any later change of the
    // table shows in its stamp (see Index::racy). A reading taken later tells nothing.
    void takeClockReading(const ClockReading& reading) const;
    // The time of such a reading; 0 for none.
    std::int64_t clock() const { return clock_; }
    // An Error that names the table and why, where a read of its file has failed: what was read of it may be
    // zeros.
    void checkRead() const;

    std::uint32_t count() const { return header_.records; }
    std::uint64_t offsetOf(std::uint32_t number) const { return header_.size + number * recordSize_; }
    const char* record(std::uint32_t number) const { return bytes_.data() + offsetOf(number); }
    std::string_view bytesOf(std::uint32_t number) const { return {record(number), recordSize_}; }
    bool isDeleted(std::uint32_t number) const { return dbase::isDeleted(record(number), schema()); }
    std::uint32_t countDeleted() const;
    // Whether another program has marked the record for deletion, or it is live but its last key field is
    // blank.
    bool isStray(std::uint32_t number) const;

    // The file for reading; null once it has changed, when only the mapping has this state of it.
    std::unique_ptr<QFile> openUnchanged() const;
    // Where in a buffer, with kSlack to spare, record `number` should go: a view may read in front of it, and
    // the system copies faster to where the bytes lie in their cache lines as they do in the file.
    static constexpr std::size_t kSlack = 8 + 64;
    std::size_t placeIn(const std::vector<char>& buffer, std::uint32_t number) const {
        return 8 + (offsetOf(number) - reinterpret_cast<std::uintptr_t>(buffer.data() + 8)) % 64;
    }

    // The live records whose key begins with `prefix`, in key order.
    std::vector<std::uint32_t> lookUp(std::string_view prefix) const;

    bool hasIndex() const;
    // Built now if the file was no use.
    std::shared_ptr<const Index> index() const;
    // Takes up the index file if it has changed since we last looked, and checks it against the table where
    // the table may have changed unseen since the index was made.
    void checkIndexFile() const;
    // Takes up the index file that this program has just written for this state, as writing one anew does:
    // it needs no check against the table, which would read the whole of it.
    void takeUpWrittenIndex() const;
    // Builds the index and writes its file; `tick` is told how far it is.
    void reindex(const Tick& tick = {}) const;
    // The same without a pass over the table, given the index of an earlier state, the deleted records now,
    // and the records whose keys have changed since, in ascending order.
    void extendIndex(const Index& earlier, std::uint32_t deleted, const std::vector<std::uint32_t>& rekeyed,
                     const Tick& tick = {}) const;
    // As extendIndex, where `rekeyed` are the covered records whose keys have changed, records were only
    // appended besides, and the file of `earlier` lies as it read it: their entries go to the overlay, which
    // the file takes in place, while it has room.
    void overlayIndex(const Index& earlier, std::uint32_t deleted, const std::vector<std::uint32_t>& rekeyed,
                      const Tick& tick = {}) const;
    // Gives the file of `index`, which covers records that have not changed since, the header with which it
    // describes this state of the table, where `deleted` records are deleted.
    void describeIn(const Index& index, std::uint32_t deleted) const;

private:
    void readHeader(const QString& label, const KeyChoice& key);
    void checkRacyIndex() const;
    std::shared_ptr<const Index> rebuildIndex() const;
    void writeIndex() const;
    std::int64_t seenBy(const QString& written) const;

    QString path_;
    bool keepsStatusTimes_ = true;
    std::shared_ptr<FileSystem> files_;
    std::unique_ptr<MappedFile> file_;
    QByteArray memory_;
    std::string_view bytes_;  // of the one or the other
    dbase::Header header_;
    std::uint64_t recordSize_ = 0;

    mutable std::shared_ptr<const Index> index_;
    mutable std::optional<FileStamp> indexStamp_;
    mutable std::optional<std::uint32_t> deleted_;
    mutable std::int64_t clock_ = 0;
};

}  // namespace morvel::store
