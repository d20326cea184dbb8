// Records that are not committed yet. A few stay in memory; more go to a table file beside the journal,
// which can then take a table's place as it is.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/schema.h"

namespace morvel::store {

class Journal;

class StagedTable {
public:
    StagedTable(Journal& journal, const Schema& schema);
    StagedTable(const StagedTable&) = delete;
    ~StagedTable();

    std::uint32_t count() const { return count_; }
    void append(std::string_view record);
    void forEach(const std::function<void(std::string_view)>& visit) const;

    // Completes the file and gives its staged name.
    QString finish();

private:
    void flush();

    Journal& journal_;
    Schema schema_;
    QString name_;
    std::size_t headerSize_;
    std::uint32_t count_ = 0;
    bool hasFile_ = false;
    std::uint64_t flushed_ = 0;      // bytes of records in the file
    std::uint64_t writtenBack_ = 0;  // of them, those that the disk was asked to write
    std::string buffer_;
};

}  // namespace morvel::store
