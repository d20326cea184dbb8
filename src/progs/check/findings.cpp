/*
 * Gathers message lines in memory, each behind its length, and moves full batches to a temporary
 * file. moveTo() plays the batches back in the order they were added, the one still in memory
 * last, and then starts afresh. The file has no marks between batches, so batchSizes_ must match
 * what was written.
 */
#include "progs/check/findings.h"

#include <QtEndian>

#include "store/error.h"

namespace morvel::check {
namespace {

constexpr std::size_t kBatchSize = 256 << 10;
constexpr std::size_t kBatchesPerSave = 16;

void addLines(std::string_view batch, survey::MessageList& messages) {
    while (!batch.empty()) {
        const std::size_t length = qFromLittleEndian<quint16>(batch.data());
        // The length excludes its own two bytes. No line spans two batches, because setAside()
        // runs only after a whole line.
        messages.addBytes(batch.substr(2, length));
        batch.remove_prefix(2 + length);
    }
}

}  // namespace

void Findings::add(std::string_view gbkLine) {
    batch_.append(2, '\0');
    // Two bytes hold lengths up to 65535.
    qToLittleEndian<quint16>(gbkLine.size(), &batch_[batch_.size() - 2]);
    batch_ += gbkLine;
    if (batch_.size() >= kBatchSize) {
        setAside();
    }
}

void Findings::require(bool done) const {
    if (!done) {
        throw Error("校验信息太多，无法暂存到 " + root_->shown(root_->path("temp")) +
                    "。请检查磁盘空间，或分表校验。");
    }
}

void Findings::setAside() {
    if (!file_) {
        file_ = std::make_unique<QTemporaryFile>(root_->scratch("check"));
        require(file_->open());
    }
    require(file_->write(batch_.data(), std::ssize(batch_)) == std::ssize(batch_));
    batchSizes_.push_back(batch_.size());
    batch_.clear();
}

void Findings::moveTo(survey::MessageList& messages) {
    if (file_) {
        require(file_->seek(0));
    }
    std::size_t unsaved = 0;
    for (const std::size_t size : batchSizes_) {
        const QByteArray batch = file_->read(size);
        require(std::size(batch) == static_cast<qsizetype>(size));
        addLines({batch.constData(), size}, messages);
        // Saves after every 16 batches, about 4 MB.
        if (++unsaved % kBatchesPerSave == 0) {
            messages.save();
        }
    }
    addLines(batch_, messages);
    *this = Findings(*root_);
}

}  // namespace morvel::check
