#include "progs/sum/digest.h"

#include <algorithm>

#include "progs/sum/grid.h"
#include "store/error.h"
#include "store/gbk.h"

namespace morvel::sum {
namespace {

using store::Field;
using store::RecordView;

// A line with no more records than this is not worth a tally of digits.
constexpr int kFewRecords = 8;

// Where in a record the characters of its codes lie: the nature code, seat, years, entry age and row code.
// A character that the table lacks is read from the deletion mark, which is no digit.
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
        throw Error(
            QString("数据表 %1 缺少字段 x%2，无法汇总。").arg(records_.schema().label()).arg(figure.number));
    }
    if (!figure.counted) {
        return figure.number;
    }
    return static_cast<int>(1 + std::ssize(columns_) +
                            (std::ranges::find(counted_, figure) - counted_.begin()));
}

void Digest::scan() {
    struct OpenLine {
        Key key;
        DigitAdder::Tally tally;
    };
    const DigitAdder adder(columns_);
    std::vector<OpenLine> open;
    std::unordered_map<Key, std::size_t, KeyHash> lineNumbers;
    std::string school;
    Key key;
    std::size_t line = 0;
    records_.forEach([&](const RecordView& record) {
        if (record.bytes(school_) != school) {
            const bool sameArea =
                !school.empty() && record.bytes(school_).starts_with(school.substr(0, areaDigits_));
            school = record.bytes(school_);
            key.area = sameArea ? key.area : areaOf(school);
        }
        readCodes(record, key);
        // A school's rows mostly come in the order in which their lines were made.
        if (++line >= open.size() || open[line].key != key) {
            line = lineNumbers.try_emplace(key, open.size()).first->second;
        }
        if (line == open.size()) {
            addLine(record, key);
            open.push_back({key, {}});
        }
        add(record, adder, open[line].tally, lines_[line].sums.data());
    });
    for (line = 0; line < open.size(); ++line) {
        adder.carry(open[line].tally, lines_[line].sums.data() + 1);
    }
    lastSchool_ = gbk::decode(gbk::trimmed(school));
}

inline void Digest::add(const RecordView& record, const DigitAdder& adder, DigitAdder::Tally& tally,
                        Decimal* sums) const {
    sums[0] += 1;
    if (sums[0] <= kFewRecords || !adder.add(record, tally)) {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            sums[1 + i] += record.number(columns_[i]);
        }
    } else if (tally.isFull()) {
        adder.carry(tally, sums + 1);
    }
    Decimal* count = sums + 1 + columns_.size();
    for (const Figure& figure : counted_) {
        const Decimal value = record.number(columns_[figure.number - 1]);
        *count++ += related(value, figure.counted->relation, figure.counted->value) ? 1 : 0;
    }
}

int Digest::areaOf(std::string_view school) {
    const QString area = gbk::decode(school.substr(0, areaDigits_));
    const auto [known, isNew] = areaNumbers_.try_emplace(area, areas_.size());
    if (isNew) {
        areas_ << area;
    }
    return known->second;
}

inline void Digest::readCodes(const RecordView& record, Key& key) const {
    const auto byte = [&](int i) -> std::uint64_t {
        return static_cast<unsigned char>(record.data()[codeOffsets_[i]]);
    };
    key.codes = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24 | byte(4) << 32 | byte(5) << 40 |
                byte(6) << 48 | byte(7) << 56;
    key.row = byte(8) | byte(9) << 8;
}

void Digest::addLine(const RecordView& record, const Key& key) {
    const auto [profile, isNew] = profileNumbers_.try_emplace({key.codes, key.row, 0}, profiles_.size());
    if (isNew) {
        profiles_.push_back(factsOf(record, codeOffsets_));
    }
    lines_.push_back({static_cast<int>(key.area), profile->second,
                      std::vector<Decimal>(1 + columns_.size() + counted_.size())});
}

void Digest::forEachRecord(const std::function<void(int, std::string_view)>& visit) const {
    records_.forEach([&](const RecordView& record) {
        Key key;
        readCodes(record, key);
        visit(profileNumbers_.at(key), record.bytes(school_));
    });
}

}  // namespace morvel::sum
