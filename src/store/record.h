// A RecordView reads a record in place and is valid while its Table (or Record) lives. A Record owns its
// bytes and can be changed. Scans pass a Field; the overloads that take a name look it up each time.
//
//     Record row(table.schema(), someView);  // fields of the same name are copied
//     row.setText("xxmc", name);
//     row.setNumber(x1, row.number(x1) + 1);
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/decimal.h"
#include "store/digits.h"
#include "store/schema.h"

namespace morvel::store {

class RecordView {
public:
    // The eight bytes before `data` must be readable.
    RecordView(const Schema& schema, const char* data) : schema_(&schema), data_(data) {}

    const Schema& schema() const { return *schema_; }
    const char* data() const { return data_; }

    // The whole width, blanks included.
    std::string_view bytes(const Field& field) const {
        return {data_ + field.offset, static_cast<std::size_t>(field.width)};
    }
    // Without trailing blanks; a number field without its leading ones too.
    QString text(const Field& field) const;
    // Blank is 0, and so is a text field that holds no number. A number field that holds none is an Error.
    Decimal number(const Field& field) const {
        const std::int64_t quick = digits::hundredths(data_ + field.offset, field.width, field.decimals);
        return quick >= 0 ? Decimal::fromHundredths(quick) : unusualNumber(field);
    }
    bool logical(const Field& field) const;

    std::string_view bytes(const QString& name) const { return bytes(schema_->field(name)); }
    QString text(const QString& name) const { return text(schema_->field(name)); }
    Decimal number(const QString& name) const { return number(schema_->field(name)); }
    bool logical(const QString& name) const { return logical(schema_->field(name)); }

    // The bytes of the key fields, joined.
    std::string key() const;

protected:
    RecordView() = default;

    const Schema* schema_ = nullptr;
    const char* data_ = nullptr;

private:
    Decimal unusualNumber(const Field& field) const;
};

// Whether Record::setNumber() takes the value, rounded, in the field.
bool holds(const Field& field, Decimal value);

class Record : public RecordView {
public:
    explicit Record(const Schema& schema);  // blank texts, numbers 0
    explicit Record(const RecordView& source);
    Record(const Schema& schema, const RecordView& source);
    Record(const Record& other) : Record(static_cast<const RecordView&>(other)) {}
    Record& operator=(const Record& other);

    // Text is cut to the width; a character that GBK lacks is an Error. A number field parses the text.
    void setText(const Field& field, const QString& text);
    void setBytes(const Field& field, std::string_view gbkText);
    // Rounded to the field's decimals; an Error if too wide. A text field gets the digits, left-aligned.
    void setNumber(const Field& field, Decimal value);
    void setLogical(const Field& field, bool value);

    void setText(const QString& name, const QString& text) { setText(schema_->field(name), text); }
    void setBytes(const QString& name, std::string_view gbkText) { setBytes(schema_->field(name), gbkText); }
    void setNumber(const QString& name, Decimal value) { setNumber(schema_->field(name), value); }
    void setNumberOrBlank(const QString& name, std::optional<Decimal> value);
    void setLogical(const QString& name, bool value) { setLogical(schema_->field(name), value); }

    // Takes over every field that `source` has under the same name, and leaves the others. The pairing of
    // fields is remembered, so one Record converts a whole table quickly.
    void copyFrom(const RecordView& source);
    void clear();

private:
    struct Pairing;

    char* place(const Field& field);
    void bind();

    Schema ownSchema_;
    std::string buffer_;
    std::shared_ptr<const Pairing> pairing_;
};

}  // namespace morvel::store
