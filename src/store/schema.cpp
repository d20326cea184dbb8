/*
 * Lays out a record from a list of fields and answers lookups by name. The constructor fills one
 * Data block, which from then on is only read, through a pointer to const that copies of a Schema
 * share. So what find() and field() hand out can outlast the Schema it came from, as long as a
 * copy is left.
 */
#include "store/schema.h"

#include <QHash>

#include "store/error.h"
#include "store/gbk.h"

namespace morvel::store {

struct Schema::Data {
    std::vector<Field> fields;
    QHash<QString, std::size_t> positions;
    std::vector<Field> key;
    int keyWidth = 0;
    // Starts at 1 for the mark before the first field: widths 12, 2 and 8 give offsets 1, 13 and
    // 15 and a size of 23.
    int recordSize = 1;
    QString label;
};

Schema::Schema(std::vector<Field> fields, const QStringList& key, const QString& label) {
    const auto data = std::make_shared<Data>();
    // Set before the block is filled, because field() below looks up the key names through data_.
    data_ = data;
    data->label = label.isEmpty() ? "数据表" : label;
    for (Field& field : fields) {
        field.name = field.name.toLower();
        if (field.width < 1 || data->positions.contains(field.name)) {
            throw Error(
                QString("%1 的字段 %2 重复或宽度不对，请换用完好的文件。").arg(data->label, field.name));
        }
        field.offset = data->recordSize;
        data->recordSize += field.width;
        data->positions.insert(field.name, data->fields.size());
        data->fields.push_back(std::move(field));
    }
    for (const QString& name : key) {
        data->key.push_back(field(name));
        data->keyWidth += data->key.back().width;
    }
}

const std::vector<Field>& Schema::fields() const {
    return data_->fields;
}

const Field* Schema::find(const QString& name) const {
    auto found = data_->positions.constFind(name);
    if (found == data_->positions.cend()) {
        found = data_->positions.constFind(name.toLower());
    }
    return found == data_->positions.cend() ? nullptr : &data_->fields[*found];
}

const Field& Schema::field(const QString& name) const {
    if (const Field* found = find(name)) {
        return *found;
    }
    throw Error(QString("%1 中没有字段 %2，请核对这个表是否属于本系统。").arg(label(), name));
}

const std::vector<Field>& Schema::key() const {
    return data_->key;
}

QStringList Schema::keyNames() const {
    QStringList names;
    for (const Field& field : data_->key) {
        names << field.name;
    }
    return names;
}

int Schema::keyWidth() const {
    return data_->keyWidth;
}

std::optional<std::string> Schema::keyPrefix(const QString& value) const {
    if (key().empty()) {
        throw Error(QString("%1 没有索引关键字，无法查找，请核对这个表是否属于本系统。").arg(label()));
    }
    if (!gbk::canEncode(value)) {
        return std::nullopt;
    }
    const Field& first = key().front();
    const std::string bytes(gbk::trimmed(gbk::encode(value)));
    if (std::ssize(bytes) > first.width) {
        return std::nullopt;
    }
    // Pads on the side where a Record does: in width 4, 12 gets two blanks before it in a number
    // field and two after it in a text field.
    const std::string blanks(first.width - bytes.size(), ' ');
    return first.isNumber() ? blanks + bytes : bytes + blanks;
}

int Schema::recordSize() const {
    return data_->recordSize;
}

const QString& Schema::label() const {
    return data_->label;
}

bool Schema::sameLayout(const Schema& other) const {
    // Compares names, types, widths, decimals and offsets; key and label may differ.
    return data_ == other.data_ || data_->fields == other.data_->fields;
}

}  // namespace morvel::store
