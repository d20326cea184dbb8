#include "store/record_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "store/snapshot.h"

namespace morvel::store {
namespace {

// Mapping the pages of a file some megabytes at a time costs less than mapping each as it is first read.
constexpr std::uint64_t kMappedAhead = 4 << 20;

}  // namespace

void RecordReader::read(std::size_t first, std::size_t end) {
    const Snapshot& table = *records_.snapshot_;
    const auto numbers = std::span(records_.numbers_).subspan(first, end - first);
    const std::size_t size = records_.recordSize_;
    const bool sideBySide = std::ranges::adjacent_find(numbers, [](std::uint32_t a, std::uint32_t b) {
                                return b != a + 1;
                            }) == numbers.end();
    if (sideBySide) {
        const std::uint64_t from = std::max(mappedTo_, table.offsetOf(numbers.front()));
        const std::uint64_t to = table.offsetOf(numbers.back() + 1);
        if (to > from) {
            mappedTo_ = std::max(to, from + kMappedAhead);
            table.prepare(from, mappedTo_ - from);
        }
        firstRecord_ = table.record(numbers.front());
        inBuffer_ = false;
        first_ = first;
        end_ = end;
        return;
    }

    // What is here already stays.
    const std::size_t kept = first >= first_ && first < end_ ? std::min(end, end_) - first : 0;
    const char* keptFrom = kept > 0 ? (*this)[first].data() : nullptr;
    const std::ptrdiff_t keptAt = kept > 0 && inBuffer_ ? keptFrom - buffer_.data() : 0;
    buffer_.resize(std::max(buffer_.size(), Snapshot::kSlack + numbers.size() * size));
    if (kept > 0 && inBuffer_) {
        keptFrom = buffer_.data() + keptAt;
    }
    char* const start = buffer_.data() + table.placeIn(buffer_, numbers.front());
    if (kept > 0) {
        std::memmove(start, keptFrom, kept * size);
    }
    for (std::size_t from = kept, to = from; from < numbers.size(); from = to) {
        do {
            ++to;
        } while (to < numbers.size() && numbers[to] == numbers[to - 1] + 1);
        std::memcpy(start + from * size, table.record(numbers[from]), (to - from) * size);
    }
    firstRecord_ = start;
    inBuffer_ = true;
    first_ = first;
    end_ = end;
}

}  // namespace morvel::store
