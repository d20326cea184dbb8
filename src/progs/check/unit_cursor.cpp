#include "progs/check/unit_cursor.h"

namespace morvel::check {

bool UnitCursor::next() {
    first_ = end_;
    if (first_ == records_.size()) {
        return false;
    }
    const std::string_view unit = storedCode();
    do {
        ++end_;
    } while (end_ < records_.size() && records_[end_].bytes(code_) == unit);
    return true;
}

bool UnitCursor::seek(std::string_view wanted) {
    while (size() == 0 || code() < wanted) {
        if (!next()) {
            return false;
        }
    }
    return code() == wanted;
}

}  // namespace morvel::check
