// The order of a table's records. The file `<table>.cdx` is only a cache of it, and is never synced:
//
//     header    see Index::Header; it names the state of the table that it describes, and when that was seen
//     entries   key and record number (4 bytes), sorted, of the table's first `covered` records
//     sums      a checksum (8 bytes) for every 64 entries
//     overlay   the entries, sorted, of the covered records whose keys have changed since the entries were
//               written, then their record numbers, ascending: these records' own entries above are void
//
// Records after the covered ones are sorted in memory, so a save that appends rewrites only the header. A
// save that gives some records new keys writes their entries to the overlay, in place, and the header; only
// once the overlay outgrows its share of the entries is the file written anew, without one. A lookup checks
// just the entries it relies on, and the key of every record they give, so damage is noticed without a pass
// over the file; the overlay, which is small, is checked whole when the file is read.
//
// A table is known by its size, its time of change and the time at which the disk last saw it change, which
// no program can set, so that a copy that keeps the size and time of change still shows. But a disk's clock
// may count in steps as coarse as two seconds: a table that another program rewrote within the step of our
// last look has the same stamp. An index whose table was seen within that step of its last change may so
// describe another state of it, and is checked against the table before it is relied on (see Index::racy).
// Unless the disk's own clock, as another file of the disk showed it after the program had written the table
// and before the table was seen, had passed the table's time of status change by then: any later change of
// the table gets a later time, and shows, however coarse the clock.
// Both times are the disk's, which may run behind or ahead of the PC's clock: when an index is written, the
// time of change that the disk gives its file, less how long the table had been open by then, is when the
// table was seen.
#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/table.h"

namespace morvel::store {

class Snapshot;

class Index {
public:
    // Null if the file is unreadable, foreign, or describes another state of the table.
    static std::shared_ptr<const Index> load(const QString& path, const Snapshot& table);
    // `earlier` saves the work for the records it covers, but for those in `rekeyed` (ascending), whose keys
    // have changed since: nothing of their old keys is kept.
    // `tick` is told how far it is through the records that it reads.
    static std::shared_ptr<const Index> build(const Snapshot& table, const Index* earlier = nullptr,
                                              const std::vector<std::uint32_t>& rekeyed = {},
                                              const Tick& tick = {});

    // The records, deleted ones too, whose key begins with `prefix`. Nothing if the index proves damaged, or
    // gives a record of another key.
    std::optional<std::vector<std::uint32_t>> lookUp(const Snapshot& table, std::string_view prefix) const;

    // Whether a read of its file has failed, so that what it gives may be zeros.
    bool failed() const { return file_ && file_->failed(); }

    std::uint32_t covered() const { return header_.covered; }
    std::uint32_t deleted() const { return header_.deleted; }

    // False if no record is a stray (see Snapshot::isStray).
    bool mayHaveStrays(const Snapshot& table) const;

    // Whether the table may have changed since the index was made without its stamp showing it, as it may
    // within the step of its disk's clock; as the table was by `seen`, or by the time that the header says,
    // both by the disk's clock. Never where the disk's clock, read before the table was seen, had passed its
    // time of status change: the table cannot have changed since in the same tick. Always so on a disk that
    // keeps no time of status change of its own, where a copy that keeps the table's size and time leaves no
    // trace.
    bool racy(const Snapshot& table, std::optional<std::int64_t> seen = std::nullopt) const;
    // Whether every entry has the key of its record, and the counts of deleted records and strays are the
    // table's. A pass over the table.
    bool agrees(const Snapshot& table) const;

    std::string_view fileContents() const { return bytes_; }
    // The header with which this index's file also describes a later state of the table, as it was by `seen`
    // on the disk's clock; 0 for a time that is not known yet, which is always within the step. With the
    // reading of the disk's clock that the table was told.
    std::string headerFor(const Snapshot& table, std::uint32_t deleted, std::int64_t seen) const;

    // Whether the file that this index maps still has the stamp it had then: whether it lies as read.
    bool mapsFile(const FileStamp& stamp) const { return file_ && file_->stamp() == stamp; }

    // What the file of an index takes in place so as to describe a later state of its table.
    class Overlay {
    public:
        std::uint64_t offset() const { return offset_; }
        std::string_view bytes() const { return bytes_; }
        // To be written after the bytes; as headerFor.
        std::string headerFor(const Snapshot& table, std::uint32_t deleted, std::int64_t seen) const;

    private:
        friend class Index;
        std::uint64_t offset_ = 0;
        std::string bytes_;
        std::string header_;  // the Header's bytes, but for the table and what was seen of it
    };
    // The overlay with which this index's file describes a later state of the table, where the covered
    // records in `rekeyed` (ascending) are all whose keys have changed since, or in which records were only
    // appended. Nothing where the overlay would outgrow its share of the entries: the index is then to be
    // built anew.
    std::optional<Overlay> overlayFor(const Snapshot& table, const std::vector<std::uint32_t>& rekeyed) const;

private:
    // The first bytes of the file, as they lie in memory.
    struct Header {
        std::uint64_t format;  // a constant, mixed with the positions of the key fields
        FileStamp table;
        std::int64_t seen;  // a time, in nanoseconds by the disk's clock, by which the table was so
        // The disk's clock, read before the table was seen (see Snapshot::takeClockReading); 0 for none.
        std::int64_t clock;
        std::uint64_t seed;  // of the checksums: ties the header to these entries
        std::uint32_t covered;
        std::uint32_t deleted;
        // Among the covered records, when the entries were written; a record rekeyed since may be counted
        // twice, since what matters is whether there may be any.
        std::uint64_t strays;
        std::uint32_t overlaid;  // the entries in the overlay
        std::uint32_t spare;     // 0
        std::uint64_t overlaySum;
        std::uint64_t sum;  // of the above
    };

    // Where the overlay begins in the file.
    static std::uint64_t overlayOffset(std::uint32_t covered, std::size_t entrySize);
    static std::string headerBytes(Header header, const FileStamp& table, std::uint32_t deleted,
                                   std::int64_t seen, std::int64_t clock);
    std::string header(const FileStamp& table, std::uint32_t deleted, std::int64_t seen,
                       std::int64_t clock) const;
    std::string_view entries() const;
    bool intact(std::size_t first, std::size_t last) const;
    bool overlaid(std::uint32_t number) const { return std::ranges::binary_search(overlaidNumbers_, number); }

    Header header_{};
    std::size_t entrySize_ = 0;
    std::unique_ptr<MappedFile> file_;
    std::string built_;
    std::string_view bytes_;  // of the one or the other
    // A copy of the overlay's entries and record numbers: the file takes a new one in place.
    std::string overlay_;
    std::vector<std::uint32_t> overlaidNumbers_;

    // The entries of the records after the covered ones, sorted when first needed.
    mutable std::optional<std::string> tail_;
};

}  // namespace morvel::store
