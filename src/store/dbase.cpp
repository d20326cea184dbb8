/*
 * Translates between the bytes of a table's header and a Schema, in both directions. Reading
 * checks the sizes step by step, so that each access stays within the file, and ends in damaged()
 * at the first contradiction. Writing builds the fixed block, appends one block per field and
 * fills in the two lengths last, when they are known.
 */
#include "store/dbase.h"

#include <QDate>
#include <QtEndian>
#include <algorithm>
#include <map>

#include "store/error.h"
#include "store/file_system.h"
#include "store/gbk.h"

namespace morvel::store::dbase {
namespace {

constexpr std::size_t kBlock = 32;
constexpr char kVersion = 0x03;
constexpr char kGbkCodePage = 0x4D;
constexpr char kEndOfFields = 0x0D;
constexpr char kKeyMark = 'K';
constexpr std::size_t kLongestName = 10;
constexpr int kLargestSize = 0xFFFF;

Field readField(std::string_view block) {
    const auto byte = [&](int offset) { return static_cast<unsigned char>(block[offset]); };
    // The cap keeps a name without a NUL from running past its 11 bytes into the type.
    const std::string_view name = block.substr(0, std::min(block.find('\0'), kLongestName + 1));
    Field field{gbk::decode(gbk::trimmed(name)), static_cast<Field::Type>(block[11]), byte(16)};
    if (block[11] == 'N' || block[11] == 'F') {
        field.type = Field::Type::Number;
        field.decimals = byte(17);
    } else if (field.type == Field::Type::Text) {
        // Bytes 44 and 1 give a text width of 44 + 256 = 300.
        field.width += byte(17) << 8;
    }
    return field;
}

std::string fieldBlock(const Schema& schema, const Field& field) {
    std::string block = gbk::encode(field.name.toUpper());
    // The limit is on encoded bytes: six Chinese characters take 12 in GBK and are refused.
    if (block.empty() || block.size() > kLongestName ||
        (field.type != Field::Type::Text && field.width > 0xFF)) {
        throw Error(QString("%1 的字段 %2 名称过长或宽度过大，无法建表。").arg(schema.label(), field.name));
    }
    block.resize(kBlock);
    block[11] = static_cast<char>(field.type);
    block[16] = static_cast<char>(field.width);
    block[17] = static_cast<char>(field.isNumber() ? field.decimals : field.width >> 8);
    if (const auto place = std::ranges::find(schema.key(), field); place != schema.key().end()) {
        block[24] = kKeyMark;
        block[25] = static_cast<char>(place - schema.key().begin() + 1);
    }
    return block;
}

Schema readSchema(std::string_view blocks, const QString& label) {
    std::vector<Field> fields;
    // Sorted by the stored place, as the key's order may differ from the order of the fields.
    std::map<char, QString> keyByPlace;
    // A block is read only if at least one byte follows it, so a header without the end mark still
    // stops within its bounds.
    for (; blocks.size() > kBlock && blocks.front() != kEndOfFields; blocks.remove_prefix(kBlock)) {
        fields.push_back(readField(blocks));
        if (gbk::printable(fields.back().name) != fields.back().name) {
            damaged(label, "字段名无效");
        }
        if (blocks[24] == kKeyMark) {
            keyByPlace[blocks[25]] = fields.back().name;
        }
    }
    QStringList key;
    for (const auto& [place, name] : keyByPlace) {
        key << name;
    }
    return Schema(std::move(fields), key, label);
}

}  // namespace

void damaged(const QString& label, const char* fault) {
    // What readFailureOf() has for the label goes before the message about damage.
    if (const std::optional<QString> failure = readFailureOf(label)) {
        throw Error(*failure);
    }
    throw Error(QString("%1 已损坏或不是数据表（%2），请换用完好的文件。").arg(label, fault));
}

Header readHeader(std::string_view file, const QString& label) {
    const auto require = [&](bool sound, const char* fault) {
        if (!sound) {
            damaged(label, fault);
        }
    };
    require(file.size() > kBlock, "没有表头");
    const std::size_t size = qFromLittleEndian<quint16>(file.data() + 8);
    // One field takes 32 + 32 + 1 = 65 bytes, the smallest header accepted.
    require(size > 2 * kBlock && size <= file.size(), "表头不完整");
    // Only the header's bytes are passed, so the search for fields cannot run into the records.
    const Header header{readSchema(file.substr(kBlock, size - kBlock), label),
                        qFromLittleEndian<quint32>(file.data() + 4), size};
    const std::size_t recordSize = qFromLittleEndian<quint16>(file.data() + 10);
    require(!header.schema.fields().empty(), "没有字段");
    require(std::cmp_equal(recordSize, header.schema.recordSize()), "记录长度与字段不符");
    // With 1000 bytes after the header and records of 64, a count of up to 15 is accepted.
    require(header.records <= (file.size() - size) / recordSize, "记录不完整");
    return header;
}

std::string header(const Schema& schema, std::uint32_t records) {
    std::string bytes = kVersion + dateAndCount(records);
    bytes.resize(kBlock);
    for (const Field& field : schema.fields()) {
        bytes += fieldBlock(schema, field);
    }
    bytes += kEndOfFields;
    // Tested before the casts to 16 bits below, which would silently cut a larger length.
    if (schema.fields().empty() || bytes.size() > kLargestSize || schema.recordSize() > kLargestSize) {
        throw Error(QString("%1 没有字段或字段过多，无法建表。").arg(schema.label()));
    }
    qToLittleEndian(static_cast<quint16>(bytes.size()), bytes.data() + 8);
    qToLittleEndian(static_cast<quint16>(schema.recordSize()), bytes.data() + 10);
    bytes[29] = kGbkCodePage;
    return bytes;
}

std::string dateAndCount(std::uint32_t records) {
    const QDate today = QDate::currentDate();
    // The year is a count from 1900, so 2024 becomes 124. Three bytes of date and four of count
    // make the 7 that follow the version byte.
    std::string bytes{static_cast<char>(today.year() - 1900), static_cast<char>(today.month()),
                      static_cast<char>(today.day())};
    bytes.resize(7);
    qToLittleEndian<quint32>(records, bytes.data() + 3);
    return bytes;
}

}  // namespace morvel::store::dbase
