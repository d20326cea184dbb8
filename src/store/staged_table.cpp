#include "store/staged_table.h"

#include "store/dbase.h"
#include "store/journal.h"

namespace morvel::store {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// A table of many megabytes goes to the disk while it is staged, a piece at a time, so that the commit's sync
// finds little left to write rather than all of a province's tables at once.
constexpr std::uint64_t kWriteBackSize = 8 * 1024 * 1024;

}  // namespace

StagedTable::StagedTable(Journal& journal, const Schema& schema)
    : journal_(journal),
      schema_(schema),
      name_(journal.newStagedName()),
      headerSize_(dbase::header(schema, 0).size()) {}

StagedTable::~StagedTable() {
    if (hasFile_) {
        journal_.discard(name_);
    }
}

void StagedTable::append(std::string_view record) {
    if (buffer_.size() >= kBufferSize) {
        flush();
    }
    // Whatever mark the record had in a foreign file, it is a live one here.
    buffer_ += ' ';
    buffer_ += record.substr(1);
    ++count_;
}

void StagedTable::forEach(const std::function<void(std::string_view)>& visit) const {
    const std::size_t size = schema_.recordSize();
    const auto visitAll = [&](std::string_view records) {
        for (; !records.empty(); records.remove_prefix(size)) {
            visit(records.substr(0, size));
        }
    };
    if (flushed_ > 0) {
        const MappedFile file(journal_.stagedPath(name_));
        visitAll(file.bytes().substr(headerSize_, flushed_));
        file.checkRead();
    }
    visitAll(buffer_);
}

QString StagedTable::finish() {
    const QString path = journal_.stagedPath(name_);
    hasFile_ = true;
    buffer_ += dbase::kEndOfFile;
    journal_.files().write(path, {{0, dbase::header(schema_, count_)}, {headerSize_ + flushed_, buffer_}});
    journal_.files().touch(path);
    return name_;
}

void StagedTable::flush() {
    hasFile_ = true;
    const QString path = journal_.stagedPath(name_);
    journal_.files().write(path, {{headerSize_ + flushed_, buffer_}});
    flushed_ += buffer_.size();
    buffer_.clear();
    if (flushed_ - writtenBack_ >= kWriteBackSize) {
        journal_.files().writeBack(path, headerSize_ + writtenBack_, flushed_ - writtenBack_);
        writtenBack_ = flushed_;
    }
}

}  // namespace morvel::store
