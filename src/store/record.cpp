/*
 * Turns the fixed-width bytes of a record into text, numbers and truth values, and back. Reading
 * works on whatever data_ points at; writing goes through place() into buffer_, where the record
 * sits behind kLeadIn spare bytes. Text and logical values go through setBytes(), which parses the
 * text for a number field and hands it on to setNumber(). bind() ties the reading side to a
 * Record's own schema and buffer, so it has to follow each step that replaces buffer_.
 */
#include "store/record.h"

#include <algorithm>
#include <charconv>

#include "store/error.h"
#include "store/gbk.h"

namespace morvel::store {
namespace {

// Room before a Record's bytes, for the whole words that the number reader loads.
constexpr std::size_t kLeadIn = 8;
// Caps the zeros after the point: with a sign, at most 17 whole digits and the point, the longest
// result is 37 characters, within the 48 of the buffer.
constexpr int kMostDecimals = 18;

// The value with exactly `decimals` places, written into `buffer`.
std::string_view formatted(Decimal value, int decimals, char (&buffer)[48]) {
    const std::int64_t hundredths = value.rounded(decimals).hundredths();
    char* end = buffer;
    // The sign is written apart, since the division below loses it for small values: -5 hundredths
    // have a whole part of 0, and with two decimals become -0.05.
    if (hundredths < 0) {
        *end++ = '-';
    }
    end = std::to_chars(end, std::end(buffer), std::abs(hundredths / 100)).ptr;
    if (decimals > 0) {
        *end++ = '.';
        std::fill_n(end, kMostDecimals, '0');
        end[0] = static_cast<char>('0' + std::abs(hundredths % 100) / 10);
        end[1] = static_cast<char>('0' + std::abs(hundredths % 10));
        end += std::min(decimals, kMostDecimals);
    }
    return {buffer, end};
}

// How setNumber() writes the value in the field.
std::string_view digitsIn(const Field& field, Decimal value, char (&buffer)[48]) {
    // A fraction in a text field gets two places, so 3.5 becomes 3.50, whatever decimals the field
    // states.
    return formatted(value, field.isNumber() || value.isWhole() ? field.decimals : 2, buffer);
}

QString notANumber(const Schema& schema, const Field& field, const QString& text) {
    return QString("%1 中字段 %2 的内容“%3”不是数字，请改正。")
        .arg(schema.label(), field.name, gbk::printable(text));
}

}  // namespace

QString RecordView::text(const Field& field) const {
    const QString text = gbk::decode(gbk::trimmed(bytes(field)));
    return field.isNumber() ? text.trimmed() : text;
}

bool RecordView::logical(const Field& field) const {
    return std::string_view("TtYy").find(data_[field.offset]) != std::string_view::npos;
}

std::string RecordView::key() const {
    std::string joined;
    for (const Field& field : schema_->key()) {
        joined += bytes(field);
    }
    return joined;
}

Decimal RecordView::unusualNumber(const Field& field) const {
    // Read as digits, the binary numbers of some other programs would pass for zeros.
    if (std::string_view("IBYO+").find(static_cast<char>(field.type)) != std::string_view::npos) {
        throw Error(QString("%1 中字段 %2 是二进制数字，无法读取。请把它改为数值型（N）字段。")
                        .arg(schema_->label(), field.name));
    }
    const std::optional<Decimal> value = Decimal::parse(bytes(field));
    if (!value && field.isNumber()) {
        const QString whose = gbk::decode(gbk::trimmed(key()));
        throw Error(notANumber(*schema_, field, text(field)) + (whose.isEmpty() ? "" : "\n记录：" + whose));
    }
    return value.value_or(0);
}

// Which fields of a source schema go into which of ours.
struct Record::Pairing {
    // Keeps the source's field list alive, so the first pointer of each pair stays valid; the
    // second points into the fields of ownSchema_.
    Schema source;
    std::vector<std::pair<const Field*, const Field*>> fields;
};

Record::Record(const Schema& schema) : ownSchema_(schema), buffer_(kLeadIn + schema.recordSize(), ' ') {
    bind();
    clear();
}

Record::Record(const RecordView& source) : ownSchema_(source.schema()), buffer_(kLeadIn + 1, ' ') {
    // The leading mark is left blank, not copied, so a copy of a record marked as deleted does not
    // carry the mark.
    buffer_.append(source.data() + 1, ownSchema_.recordSize() - 1);
    bind();
}

Record::Record(const Schema& schema, const RecordView& source) : Record(schema) {
    copyFrom(source);
}

Record& Record::operator=(const Record& other) {
    if (this == &other) {
        return *this;
    }
    ownSchema_ = other.ownSchema_;
    buffer_ = other.buffer_;
    // Can be shared, because the copied ownSchema_ holds the same field list that the target
    // pointers lead into.
    pairing_ = other.pairing_;
    bind();
    return *this;
}

void Record::setText(const Field& field, const QString& text) {
    setBytes(field, gbk::encode(text));
}

void Record::setBytes(const Field& field, std::string_view gbkText) {
    if (field.isNumber()) {
        const std::optional<Decimal> value = Decimal::parse(gbkText);
        if (!value) {
            throw Error(notANumber(ownSchema_, field, gbk::decode(gbk::trimmed(gbkText))));
        }
        setNumber(field, *value);
        return;
    }
    const std::string_view kept = gbk::cut(gbkText, field.width);
    char* target = place(field);
    std::char_traits<char>::move(target, kept.data(), kept.size());
    std::fill(target + kept.size(), target + field.width, ' ');
}

// Formats just as setNumber() does, so the two agree. With width 5 and 2 decimals, 99.99 fits,
// while 100 becomes 100.00 and does not.
bool holds(const Field& field, Decimal value) {
    char buffer[48];
    return std::ssize(digitsIn(field, value, buffer)) <= field.width;
}

void Record::setNumber(const Field& field, Decimal value) {
    char buffer[48];
    const std::string_view digits = digitsIn(field, value, buffer);
    // Checked before the first write, so a value that is too wide leaves the field as it was.
    if (std::ssize(digits) > field.width) {
        throw Error(QString("数值 %1 超出了 %2 中字段 %3 的宽度（%4 位），请检查数据。")
                        .arg(value.toString(), ownSchema_.label(), field.name)
                        .arg(field.width));
    }
    char* target = place(field);
    std::fill_n(target, field.width, ' ');
    std::ranges::copy(digits, field.isNumber() ? target + field.width - digits.size() : target);
}

void Record::setNumberOrBlank(const QString& name, std::optional<Decimal> value) {
    const Field& field = schema_->field(name);
    if (value) {
        setNumber(field, *value);
    } else {
        std::fill_n(place(field), field.width, ' ');
    }
}

void Record::setLogical(const Field& field, bool value) {
    setBytes(field, value ? "T" : "F");
}

void Record::copyFrom(const RecordView& source) {
    // Tests for the very same schema data, so an equal schema built separately makes a new
    // pairing.
    if (!pairing_ || !pairing_->source.isCopyOf(source.schema())) {
        Pairing pairing{source.schema(), {}};
        for (const Field& to : ownSchema_.fields()) {
            if (const Field* from = pairing.source.find(to.name)) {
                pairing.fields.emplace_back(from, &to);
            }
        }
        pairing_ = std::make_shared<const Pairing>(std::move(pairing));
    }
    for (const auto& [from, to] : pairing_->fields) {
        // Bytes of a like field are taken over unparsed, so blanks or contents that are no number
        // survive as they are. The other branches convert and may throw, with earlier fields
        // already replaced.
        if (from->type == to->type && from->width == to->width && from->decimals == to->decimals) {
            std::char_traits<char>::move(place(*to), source.bytes(*from).data(), to->width);
        } else if (from->isNumber()) {
            setNumber(*to, source.number(*from));
        } else {
            setBytes(*to, source.bytes(*from));
        }
    }
}

void Record::clear() {
    std::ranges::fill(buffer_, ' ');
    for (const Field& field : ownSchema_.fields()) {
        if (field.isNumber() && field.decimals == 0) {
            place(field)[field.width - 1] = '0';
        } else if (field.isNumber() && field.width > field.decimals + 1) {
            // Zero needs the 0, the point and the decimals: width 4 holds 0.00, but width 3 with 2
            // decimals cannot, so such a field stays blank instead of raising an Error.
            setNumber(field, 0);
        } else if (field.type == Field::Type::Logical) {
            setLogical(field, false);
        }
    }
}

char* Record::place(const Field& field) {
    return buffer_.data() + kLeadIn + field.offset;
}

void Record::bind() {
    schema_ = &ownSchema_;
    data_ = buffer_.data() + kLeadIn;
}

}  // namespace morvel::store
