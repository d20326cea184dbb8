// Copies stretches of a list of records into a buffer. Those that lie side by side in the file are read from
// it, which spares a long pass in key order the cost of mapping every page. The table must not be committed
// to meanwhile.
//
//     RecordReader reader(table.ordered());
//     reader.read(0, 500);
//     total += reader[499].number(x1);
#pragma once

#include <QFile>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/table.h"

namespace morvel::store {

class RecordReader {
public:
    explicit RecordReader(RecordList records);

    std::size_t size() const { return records_.size(); }

    // Makes the records at these positions, and no others, available. At least one.
    void read(std::size_t first, std::size_t end);
    RecordView operator[](std::size_t position) const {
        return {*records_.schema_, buffer_.data() + start_ + (position - first_) * records_.recordSize_};
    }

private:
    void copy(std::uint32_t number, std::size_t count, char* to);

    RecordList records_;
    std::unique_ptr<QFile> file_;  // null if only the mapping has this state of the table
    std::vector<char> buffer_;
    std::size_t start_ = 0;  // of the first record in the buffer
    std::size_t first_ = 0;
    std::size_t end_ = 0;
};

}  // namespace morvel::store
