#include "store/record_reader.h"

#include <cstring>

#include "store/snapshot.h"

namespace morvel::store {
namespace {

// Below this, a call of the system costs more than it saves.
constexpr std::size_t kLeastRead = 16 << 10;

}  // namespace

RecordReader::RecordReader(RecordList records)
    : records_(std::move(records)), file_(records_.empty() ? nullptr : records_.snapshot_->openUnchanged()) {}

void RecordReader::read(std::size_t first, std::size_t end) {
    const std::vector<std::uint32_t>& numbers = records_.numbers_;
    first_ = first;
    buffer_.resize(std::max(buffer_.size(), kLead + (end - first) * records_.recordSize_));
    for (std::size_t from = first, to = first; from < end; from = to) {
        do {
            ++to;
        } while (to < end && numbers[to] == numbers[to - 1] + 1);
        copy(numbers[from], to - from, buffer_.data() + kLead + (from - first) * records_.recordSize_);
    }
}

void RecordReader::copy(std::uint32_t number, std::size_t count, char* to) {
    const Snapshot& table = *records_.snapshot_;
    const std::size_t size = count * records_.recordSize_;
    const bool wasRead = file_ && size >= kLeastRead && file_->seek(table.offsetOf(number)) &&
                         file_->read(to, size) == static_cast<qint64>(size);
    if (!wasRead) {
        std::memcpy(to, table.record(number), size);
    }
}

}  // namespace morvel::store
