// The dBASE III table file. Numbers in the header are little-endian.
//
//     header, 32 bytes     0 version, 1-3 date, 4-7 records, 8-9 bytes before the first record,
//                          10-11 bytes in a record, 29 code page
//     32 bytes a field     0-10 name, 11 type, 16 width, 17 decimals (of a text: the width's high byte);
//                          of the reserved bytes we use 24-25: 'K' and the field's place in the key, from 1
//     0x0D
//     records              a blank, or '*' if marked for deletion; then the fields as text. A record
//                          that begins with anything else makes the table a damaged one
//     0x1A
//
// A record marked for deletion is no record, whichever program marked it: every read passes over it, and
// it goes when the table is next written anew. A record that we delete gets a second '*' in place of its
// first character, which tells it from one that another program has marked, and the rest is blanked, so
// that nothing of it stays in the file.
// Whatever follows the counted records is ignored: appended ones are put there before they are committed.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/schema.h"

namespace morvel::store::dbase {

inline constexpr char kEndOfFile = 0x1A;
inline constexpr std::uint64_t kDateOffset = 1;

inline constexpr char kDeleted = '*';

// An Error that names `label`: the file is not a sound table.
[[noreturn]] void damaged(const QString& label, const char* fault);

// Whether the record is marked for deletion. An Error that names the schema's table if the record begins
// with neither a blank nor '*'.
inline bool isDeleted(const char* record, const Schema& schema) {
    if (record[0] != ' ' && record[0] != kDeleted) [[unlikely]] {
        damaged(schema.label(), "记录标志无效");
    }
    return record[0] == kDeleted;
}

// Whether another program has marked the record, where we would have deleted it.
inline bool isForeignMark(const char* record) {
    return record[0] == kDeleted && record[1] != kDeleted;
}

// What the header of a sound file says: the fields, and how many records follow it from which byte on.
struct Header {
    Schema schema;
    std::uint32_t records = 0;
    std::size_t size = 0;
};

// An Error that names `label` unless `file` really holds the records that its header promises.
Header readHeader(std::string_view file, const QString& label);

std::string header(const Schema& schema, std::uint32_t records);

// The part of the header from kDateOffset that changes with every commit.
std::string dateAndCount(std::uint32_t records);

}  // namespace morvel::store::dbase
