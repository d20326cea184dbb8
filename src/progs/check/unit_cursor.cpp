#include "progs/check/unit_cursor.h"

namespace morvel::check {

bool UnitCursor::next() {
    first_ = end_;
    if (first_ == records_.size()) {
        return false;
    }
    const std::string_view unit = storedCode();
    trimmedCode_ = gbk::trimmed(unit);
    do {
        ++end_;
    } while (end_ < records_.size() && records_[end_].bytes(code_) == unit);
    return true;
}

void UnitCursor::prefetch(std::size_t at) const {
    constexpr int kCacheLine = 64;
    if (end_ + at < records_.size()) {
        const store::RecordView record = records_[end_ + at];
        for (int offset = 0, size = record.schema().recordSize(); offset < size; offset += kCacheLine) {
            __builtin_prefetch(record.data() + offset);
        }
    }
}

}  // namespace morvel::check
