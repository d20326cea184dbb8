#include "progs/sum/digest.h"

#include <algorithm>
#include <cstring>

#include "progs/sum/grid.h"
#include "store/error.h"
#include "store/gbk.h"

namespace morvel::sum {
namespace {

using store::Field;
using store::RecordView;

// Where in a record the characters of its codes lie: the nature code, seat, years, entry age and row code.
// A character that the table lacks is read from the deletion mark, which is blank.
std::array<int, 10> codeOffsets(const store::Schema& schema) {
    std::array<int, 10> offsets{};
    auto next = offsets.begin();
    for (const auto& [name, width] : {std::pair{"xz", 4}, {"xzxx", 1}, {"gdnz", 1}, {"rxnl", 2}, {"bh", 2}}) {
        const Field* field = schema.find(name);
        for (int i = 0; i < width; ++i) {
            *next++ = field && i < field->width ? field->offset + i : 0;
        }
    }
    return offsets;
}

int exactValue(std::string_view code) {
    return code.find_first_not_of("0123456789") == std::string_view::npos ? codeValue(code) : 0;
}

Facts factsOf(const RecordView& record, const std::array<int, 10>& offsets) {
    std::string text;
    for (const int offset : offsets) {
        text += record.data()[offset];
    }
    const std::string_view codes = text;
    const std::string_view row = record.schema().find("bh") ? codes.substr(8, 2) : "01";
    return {.category = exactValue(codes.substr(0, 2)),
            .sponsor = exactValue(codes.substr(2, 1)),
            .location = exactValue(codes.substr(3, 1)),
            .seat = exactValue(codes.substr(4, 1)),
            .years = exactValue(codes.substr(5, 1)),
            .entry = codeValue(codes.substr(6, 2)),
            .row = codeValue(row),
            .twoDigitRow = exactValue(row)};
}

}  // namespace

std::size_t Digest::KeyHash::operator()(const Key& key) const noexcept {
    return key.codes ^ (key.row + (key.area << 16)) * 0x9E3779B97F4A7C15;
}

Digest::Digest(SourceRecords records, int areaDigits, std::vector<Figure> counted)
    : records_(std::move(records)),
      areaDigits_(areaDigits),
      counted_(std::move(counted)),
      school_(records_.schema().field("xxdm")),
      columns_(dataColumns(records_.schema())),
      codeOffsets_(codeOffsets(records_.schema())) {
    for (const Figure& figure : counted_) {
        placeInSums(figure);
    }
    scan();
}

// A line holds the count of records, then the sum of each column, then each counted test.
int Digest::placeInSums(const Figure& figure) const {
    if (figure.number > std::ssize(columns_)) {
        throw Error(QString("数据表 %1 缺少字段 x%2，无法汇总。").arg(records_.schema().label()).arg(figure.number));
    }
    if (!figure.counted) {
        return figure.number;
    }
    return static_cast<int>(1 + std::ssize(columns_) + (std::ranges::find(counted_, figure) - counted_.begin()));
}

void Digest::scan() {
    std::unordered_map<std::string, int> areaNumbers;
    std::unordered_map<Key, std::size_t, KeyHash> firstSums;
    std::string school;
    int area = -1;
    records_.forEach([&](const RecordView& record) {
        if (record.bytes(school_) != school) {
            school = record.bytes(school_);
            const auto [known, isNew] = areaNumbers.try_emplace(school.substr(0, areaDigits_), areas_.size());
            if (isNew) {
                areas_ << gbk::decode(known->first);
            }
            area = known->second;
        }
        Key key = profileKey(record);
        key.area = area;
        const auto [line, isNew] = firstSums.try_emplace(key);
        if (isNew) {
            line->second = addLine(record, area).firstSum;
        }

        Decimal* sum = &sums_[line->second];
        *sum++ += 1;
        for (const Field& column : columns_) {
            *sum++ += record.number(column);
        }
        for (const Figure& figure : counted_) {
            const Decimal value = record.number(columns_[figure.number - 1]);
            *sum++ += related(value, figure.counted->relation, figure.counted->value) ? 1 : 0;
        }
    });
    lastSchool_ = gbk::decode(gbk::trimmed(school));
}

Digest::Key Digest::profileKey(const RecordView& record) const {
    const auto character = [&](int i) { return static_cast<unsigned char>(record.data()[codeOffsets_[i]]); };
    Key key;
    for (int i = 0; i < 8; ++i) {
        key.codes = key.codes << 8 | character(i);
    }
    key.row = character(8) << 8 | character(9);
    return key;
}

Digest::Line Digest::addLine(const RecordView& record, int area) {
    const auto [profile, isNew] = profileNumbers_.try_emplace(profileKey(record), profiles_.size());
    if (isNew) {
        profiles_.push_back(factsOf(record, codeOffsets_));
    }
    lines_.push_back({area, profile->second, sums_.size()});
    sums_.resize(sums_.size() + 1 + columns_.size() + counted_.size());
    return lines_.back();
}

void Digest::forEachRecord(const std::function<void(int, std::string_view)>& visit) const {
    records_.forEach([&](const RecordView& record) {
        visit(profileNumbers_.at(profileKey(record)), record.bytes(school_));
    });
}

}  // namespace morvel::sum
