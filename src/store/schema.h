// The fields of a table, found by name in any letter case, and those of them that make its key.
//
//     Schema schema({Field::text("xxdm", 12), Field::text("bh", 2), Field::number("x1", 8)}, {"xxdm"});
//     const Field& x1 = schema.field("X1");  // look a field up once, then use it for every record
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvel::store {

// One field of a record: its name, type and width, and where it lies.
struct Field {
    // Files of other programs may have further letters; such fields read as text.
    enum class Type : char { Text = 'C', Number = 'N', Logical = 'L' };

    static Field text(const QString& name, int width) { return {name, Type::Text, width}; }
    // The width counts the sign and the decimal point.
    static Field number(const QString& name, int width, int decimals = 0) {
        return {name, Type::Number, width, decimals};
    }
    static Field logical(const QString& name) { return {name, Type::Logical, 1}; }

    bool isNumber() const { return type == Type::Number; }
    bool operator==(const Field&) const = default;

    QString name;  // at most 10 bytes; a schema keeps it in lower case
    Type type = Type::Text;
    int width = 0;
    int decimals = 0;
    int offset = 0;  // within the record; set by the schema, so a field reads only records of its own schema
};

// Cheap to copy; its fields stay where they are for as long as any copy lives.
class Schema {
public:
    Schema() : Schema(std::vector<Field>{}) {}
    // `label` is what messages call the table.
    explicit Schema(std::vector<Field> fields, const QStringList& key = {}, const QString& label = {});

    const std::vector<Field>& fields() const;
    const Field* find(const QString& name) const;   // null if there is none
    const Field& field(const QString& name) const;  // throws if there is none

    const std::vector<Field>& key() const;  // empty: the table has no index
    QStringList keyNames() const;
    int keyWidth() const;
    // The first key field as it is stored when it holds `value`; nothing if it cannot hold that.
    std::optional<std::string> keyPrefix(const QString& value) const;

    int recordSize() const;  // with the leading deletion mark
    const QString& label() const;

    // Whether a record of the one is, byte for byte, a record of the other.
    bool sameLayout(const Schema& other) const;
    bool isCopyOf(const Schema& other) const { return data_ == other.data_; }

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

}  // namespace morvel::store
