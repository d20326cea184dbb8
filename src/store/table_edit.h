// What a Transaction will do to one table. Appended records are streamed to disk, so a table of any size can
// be written; updated ones wait in memory. A record of another schema is converted by field name.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "store/record.h"
#include "store/table.h"

namespace morvel::store {

class TableEdit {
public:
    const Schema& schema() const;

    void append(const RecordView& record);

    // `old` is a record of a Table opened since the table's last commit; an older one is an Error.
    void update(const RecordView& old, const RecordView& record);
    void remove(const RecordView& old);

    // These three tell how many committed records they remove. removeIf sees only those; the other two also
    // drop what this transaction has appended under the key so far.
    std::size_t removeIf(const std::function<bool(const RecordView&)>& condition);
    std::size_t removeKey(const QString& value);        // the records of Table::find
    std::size_t removePrefix(std::string_view prefix);  // the records of Table::withPrefix

    // Puts `records` in the place of those of Table::find(value). If their keys are the same as before they
    // keep their places in the stored order, else they go to the end.
    void replace(const QString& value, const std::vector<Record>& records);

    // Removes everything, also what was appended so far.
    void clear();
};

}  // namespace morvel::store
