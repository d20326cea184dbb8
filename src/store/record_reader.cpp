#include "store/record_reader.h"

#include <cerrno>
#include <cstring>

#include "store/error.h"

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
    const std::size_t size = records_.recordSize_;
    buffer_.resize(std::max(buffer_.size(), Snapshot::kSlack + (end - first) * size));
    const std::size_t start = records_.snapshot_->placeIn(buffer_, numbers[first]);
    // What is here already stays, so that a pass reads the file straight on.
    const std::size_t kept = first >= first_ && first < end_ ? std::min(end, end_) - first : 0;
    if (kept > 0) {
        std::memmove(buffer_.data() + start, (*this)[first].data(), kept * size);
    }
    start_ = start;
    first_ = first;
    end_ = end;
    for (std::size_t from = first + kept, to = from; from < end; from = to) {
        do {
            ++to;
        } while (to < end && numbers[to] == numbers[to - 1] + 1);
        copy(numbers[from], to - from, buffer_.data() + start + (from - first) * size);
    }
}

void RecordReader::copy(std::uint32_t number, std::size_t count, char* to) {
    const Snapshot& table = *records_.snapshot_;
    const std::size_t size = count * records_.recordSize_;
    const qint64 offset = table.offsetOf(number);
    const bool wasRead = file_ && size >= kLeastRead && (file_->pos() == offset || file_->seek(offset)) &&
                         file_->read(to, size) == static_cast<qint64>(size);
    // A disk that fails the read fails the mapping too.
    if (file_ && file_->error() == QFileDevice::ReadError) {
        throw Error(QString("无法读取 %1：%2。").arg(table.schema().label(), reasonFor(EIO)));
    }
    if (!wasRead) {
        std::memcpy(to, table.record(number), size);
        table.checkRead();
    }
}

}  // namespace morvel::store
