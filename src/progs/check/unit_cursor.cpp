#include "progs/check/unit_cursor.h"

#include <algorithm>

namespace morvel::check {
namespace {

// Records at a time: few enough that those of all a family's tables stay in the processor's cache.
constexpr std::size_t kWindow = 384;

}  // namespace

bool UnitCursor::next() {
    first_ = end_;
    for (; end_ < records_.size(); ++end_) {
        if (end_ == readEnd_) {
            readEnd_ = std::min(end_ + std::max(kWindow, size()), records_.size());
            records_.read(first_, readEnd_);
        }
        if (end_ > first_ && !sameBytes(records_[end_].bytes(code_), storedCode())) {
            break;
        }
    }
    trimmedCode_ = size() > 0 ? gbk::trimmed(storedCode()) : std::string_view();
    return size() > 0;
}

}  // namespace morvel::check
