// The order of a table's records. The file `<table>.cdx` is only a cache of it, and is never synced:
//
//     header    see Index::Header; it names the state of the table that it describes, and when that was seen
//     entries   key and record number (4 bytes), sorted, of the table's first `covered` records
//     sums      a checksum (8 bytes) for every 64 entries
//
// Records after the covered ones are sorted in memory, so a save that appends rewrites only the header. A
// lookup checks just the entries it relies on, and the key of every record they give, so damage is noticed
// without a pass over the file.
//
// A disk's clock may count in steps as coarse as two seconds, and a copy may keep the times: a table that
// another program rewrote within the step of our last look has the same size and time of change. An index
// whose table was seen within that step of its last change may so describe another state of it, and is
// checked against the table before it is relied on (see Index::racy).
#pragma once

#include <QString>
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

    std::uint32_t covered() const { return header_.covered; }
    std::uint32_t deleted() const { return header_.deleted; }

    // False if no record is a stray (see Snapshot::isStray).
    bool mayHaveStrays(const Snapshot& table) const;

    // Whether the table may have changed since the index was made without its size or time of change
    // showing it, as it may within the step of its disk's clock; as the table was by `seen`, or by the time
    // the index was made.
    bool racy(const Snapshot& table, std::optional<std::int64_t> seen = std::nullopt) const;
    // Whether every entry has the key of its record, and the counts of deleted records and strays are the
    // table's. A pass over the table.
    bool agrees(const Snapshot& table) const;

    std::string_view fileContents() const { return bytes_; }
    // The header with which this index's file also describes a later state of the table, as it was when it
    // was opened, or by `seen`.
    std::string headerFor(const Snapshot& table, std::uint32_t deleted,
                          std::optional<std::int64_t> seen = std::nullopt) const;

private:
    // The first bytes of the file, as they lie in memory.
    struct Header {
        std::uint64_t format;  // a constant, mixed with the positions of the key fields
        FileStamp table;
        std::int64_t seen;   // a time, in nanoseconds, by which the table was so
        std::uint64_t seed;  // of the checksums: ties the header to these entries
        std::uint32_t covered;
        std::uint32_t deleted;
        std::uint64_t strays;  // among the covered records, when the entries were written
        std::uint64_t sum;     // of the above
    };

    std::string header(const FileStamp& table, std::uint32_t deleted, std::int64_t seen) const;
    std::string_view entries() const;
    bool intact(std::size_t first, std::size_t last) const;

    Header header_{};
    std::size_t entrySize_ = 0;
    std::unique_ptr<MappedFile> file_;
    std::string built_;
    std::string_view bytes_;  // of the one or the other

    // The entries of the records after the covered ones, sorted when first needed.
    mutable std::optional<std::string> tail_;
};

}  // namespace morvel::store
