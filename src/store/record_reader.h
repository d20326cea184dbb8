// Makes stretches of a list of records available. A stretch that lies side by side in the file is read where
// the file is mapped; other stretches are copied into a buffer. The table must not be committed to meanwhile.
//
//     RecordReader reader(table.ordered());
//     reader.read(0, 500);
//     total += reader[499].number(x1);
#pragma once

#include <vector>

#include "store/table.h"

namespace morvel::store {

class RecordReader {
public:
    explicit RecordReader(RecordList records) : records_(std::move(records)) {}

    std::size_t size() const { return records_.size(); }

    // Makes the records at these positions, and no others, available. At least one.
    void read(std::size_t first, std::size_t end);
    RecordView operator[](std::size_t position) const {
        return {*records_.schema_, firstRecord_ + (position - first_) * records_.recordSize_};
    }
    // Has the processor fetch an available record that will be read soon.
    void prefetch(std::size_t position) const {
        if (position < end_) {
            const char* const record = (*this)[position].data();
            for (std::size_t line = 0; line < records_.recordSize_; line += 64) {
                __builtin_prefetch(record + line);
            }
        }
    }

private:
    RecordList records_;
    std::vector<char> buffer_;
    const char* firstRecord_ = nullptr;
    bool inBuffer_ = false;  // or in the mapping
    std::size_t first_ = 0;
    std::size_t end_ = 0;
    std::uint64_t mappedTo_ = 0;  // the end of the bytes whose pages have been mapped
};

}  // namespace morvel::store
