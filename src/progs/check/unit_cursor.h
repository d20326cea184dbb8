// Walks a table unit by unit, in key order.
//
//     for (UnitCursor units(table.ordered(), table.field("xxdm")); units.next();) {
//         for (std::size_t at = 0; at < units.size(); ++at) test(units[at]);
//     }
#pragma once

#include <string_view>

#include "store/gbk.h"
#include "store/record_reader.h"
#include "store/same_bytes.h"

namespace morvel::check {

class UnitCursor {
public:
    UnitCursor(store::RecordList records, const store::Field& code)
        : records_(std::move(records)), code_(code) {}

    // False, and on a unit of no records, after the last.
    bool next();

    // Of the unit in hand, and valid until the next.
    std::string_view code() const { return trimmedCode_; }
    std::string_view storedCode() const { return records_[first_].bytes(code_); }
    std::size_t size() const { return end_ - first_; }
    store::RecordView operator[](std::size_t at) const { return records_[first_ + at]; }

    std::size_t done() const { return end_; }
    std::size_t total() const { return records_.size(); }

private:
    store::RecordReader records_;
    store::Field code_;
    std::string_view trimmedCode_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
    std::size_t readEnd_ = 0;
};

}  // namespace morvel::check
