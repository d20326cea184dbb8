#include "progs/check/table_walk.h"

#include <algorithm>
#include <limits>

#include "progs/check/checked_file.h"

namespace morvel::check {
namespace {

// School tables are by far the largest, and a width that the compiler knows halves the work of reading a
// figure.
constexpr int kUsualWidth = survey::kSchoolFigureWidth;

store::RecordList recordsOf(const store::Table& table, const store::Field& code,
                            const std::optional<std::string>& handedOver) {
    return handedOver ? table.withPrefix(handedOver->substr(0, code.width)) : table.ordered();
}

}  // namespace

TableWalk::TableWalk(const store::Table& table, const survey::TableDef& definition,
                     const std::optional<std::string>& handedOver)
    : schema_(table.schema()),
      units_(recordsOf(table, table.field(definition.codeField()), handedOver),
             table.field(definition.codeField())) {
    for (int column = 1; column <= definition.columnCount(); ++column) {
        const store::Field& field = columns_.emplace_back(schema_.field(survey::columnField(column)));
        usualColumns_ = usualColumns_ && field.width == kUsualWidth && field.decimals == 0 &&
                        field.offset == columns_[0].offset + (column - 1) * kUsualWidth;
    }
    if (!definition.isRegister()) {
        rowCode_ = schema_.field("bh");
    }
    units_.next();
}

void TableWalk::pass(std::string_view code) {
    if (isAt(code)) {
        units_.next();
        rows_.clear();
    }
}

void TableWalk::reach(std::string_view code) {
    while (units_.size() > 0 && !isAt(code) && units_.code() < code) {
        units_.next();
        rows_.clear();
    }
}

std::span<const TableWalk::Row> TableWalk::rows() {
    if (rows_.empty()) {
        figures_.resize(units_.size() * columns_.size());
        for (std::size_t at = 0; at < units_.size(); ++at) {
            const store::RecordView record = units_[at];
            rows_.push_back({record.data(), rowNumber(record.bytes(rowCode_)),
                             parse(record, figures_.data() + at * columns_.size())});
        }
    }
    return rows_;
}

std::int64_t TableWalk::parse(store::RecordView record, std::int64_t* figures) const {
    const std::size_t count = columns_.size();
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    if (usualColumns_ && count > 0) {
        const char* text = record.data() + columns_[0].offset;
        for (std::size_t column = 0; column < count; ++column, text += kUsualWidth) {
            figures[column] = store::digits::hundredths(text, kUsualWidth, 0);
            lowest = std::min(lowest, figures[column]);
        }
        if (lowest >= 0) {
            return lowest;
        }
        lowest = std::numeric_limits<std::int64_t>::max();
    }
    for (std::size_t column = 0; column < count; ++column) {
        figures[column] = record.number(columns_[column]).hundredths();
        lowest = std::min(lowest, figures[column]);
    }
    return lowest;
}

const TableWalks::Entry& TableWalks::open(const survey::TableDef& table) {
    if (!entries_.contains(&table)) {
        const CheckedFile file(session_, table);
        entries_[&table] = {
            file.table ? std::make_unique<TableWalk>(*file.table, table, handedOver_) : nullptr,
            file.complaint};
    }
    return entries_[&table];
}

void TableWalks::pass(std::string_view code) {
    for (auto& [table, entry] : entries_) {
        if (entry.walk) {
            entry.walk->pass(code);
        }
    }
}

void TableWalks::reach(std::string_view code) {
    for (auto& [table, entry] : entries_) {
        if (entry.walk) {
            entry.walk->reach(code);
        }
    }
}

}  // namespace morvel::check
