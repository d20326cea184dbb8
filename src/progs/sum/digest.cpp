/*
 * Boils a source down in one pass: scan reads a record's figures, packs its codes and area into a
 * key, and adds the figures to the line of that key. addLine makes a line when a key is new, and a
 * profile of decoded facts when its codes are. The constructor checks the counted figures first,
 * so that add can index the columns without a test. Lines refer to areas and profiles by number,
 * and those numbers are positions in the two lists.
 */
#include "progs/sum/digest.h"

#include <algorithm>

#include "progs/sum/grid.h"
#include "store/error.h"
#include "store/gbk.h"
#include "store/same_bytes.h"

namespace morvel::sum {
namespace {

using store::Field;
using store::RecordView;

// Counts are kept in hundredths like the sums beside them, so a count of 3 is stored as 300 and
// both can be read alike.
constexpr std::int64_t kOne = Decimal(1).hundredths();
constexpr std::size_t kLinesPerPage = 256;
// By township there is nearly a line for each record. A forgotten line only gets a twin.
constexpr std::size_t kMostRemembered = 1 << 16;

// Where in a record the characters of its codes lie: the nature code, seat, years, entry age and row code.
// A character that the table lacks is read from the deletion mark, which is no digit.
std::array<int, 10> codeOffsets(const store::Schema& schema) {
    // factsOf and readCodes rely on this order: places 0 to 3 hold `xz`, 4 `xzxx`, 5 `gdnz`, 6 and
    // 7 `rxnl`, 8 and 9 `bh`. A field shorter than its width here leaves its remaining places at
    // 0.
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

// Zero unless every character is a digit: "12" goes to codeValue, while "1 " gives 0.
int exactValue(std::string_view code) {
    return code.find_first_not_of("0123456789") == std::string_view::npos ? codeValue(code) : 0;
}

Facts factsOf(const RecordView& record, const std::array<int, 10>& offsets) {
    std::string text;
    for (const int offset : offsets) {
        text += record.data()[offset];
    }
    const std::string_view codes = text;
    // A table without row codes counts as row 1 throughout. Otherwise its row would be read from
    // two deletion marks.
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
      reader_(dataColumns(records_.schema())),
      codeOffsets_(codeOffsets(records_.schema())) {
    // Called only for its error; the place is not needed yet.
    for (const Figure& figure : counted_) {
        placeInSums(figure);
    }
    scan();
}

// A line holds the sum of each column, what the reader leaves behind them, the count of records, and each
// counted test.
int Digest::placeInSums(const Figure& figure) const {
    // Columns count from 1, so x3 lies at place 2. If the reader's room is 8, the count of records
    // lies at 8 and the second counted test at 8 + 1 + 1 = 10. A counted figure must be one of
    // those given to the constructor, since a line has no place for others.
    if (figure.number > std::ssize(reader_.columns())) {
        throw Error(
            QString("数据表 %1 缺少字段 x%2，无法汇总。").arg(records_.schema().label()).arg(figure.number));
    }
    if (figure.counted) {
        return static_cast<int>(reader_.room() + 1 +
                                (std::ranges::find(counted_, figure) - counted_.begin()));
    }
    return figure.number == Figure::kRecords ? static_cast<int>(reader_.room()) : figure.number - 1;
}

void Digest::scan() {
    std::unordered_map<Key, std::size_t, KeyHash> lineNumbers;
    std::vector<std::int64_t> figures(reader_.room());
    std::string school;
    Key key;
    std::size_t line = 0;
    records_.forEach([&](const RecordView& record) {
        reader_.read(record, figures.data());
        if (!sameBytes(record.bytes(school_), school)) {
            // Must be worked out before `school` is overwritten. The test for an empty school
            // matters at the first record: any code starts with an empty text, and the area would
            // never be entered in the list.
            const bool sameArea =
                !school.empty() && record.bytes(school_).starts_with(school.substr(0, areaDigits_));
            school = record.bytes(school_);
            key.area = sameArea ? key.area : areaOf(school);
        }
        // Fills in the codes and row but leaves the area, which carries over from the record
        // before.
        readCodes(record, key);
        // A school's rows mostly come in the order in which their lines were made.
        if (++line >= lines_.size() || lines_[line].key != key) {
            // Keeps the hash table bounded. A key met again after the clearing gets a second line,
            // so whoever reads the lines must add up those with equal keys.
            if (lineNumbers.size() == kMostRemembered) {
                lineNumbers.clear();
            }
            line = lineNumbers.try_emplace(key, lines_.size()).first->second;
            if (line == lines_.size()) {
                addLine(record, key);
            }
        }
        add(figures.data(), lines_[line].hundredths);
    });
    lastSchool_ = gbk::decode(gbk::trimmed(school));
}

inline void Digest::add(const std::int64_t* figures, std::int64_t* sums) const {
    store::addFigures(figures, reader_.room(), sums);
    std::int64_t* count = sums + reader_.room();
    *count += kOne;
    // The place moves on even where a test fails, which keeps the counts in the order that
    // placeInSums assumes.
    for (const Figure& figure : counted_) {
        const Decimal value = Decimal::fromHundredths(figures[figure.number - 1]);
        *++count += related(value, figure.counted->relation, figure.counted->value) ? kOne : 0;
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
        // Without the cast, a byte above 0x7F could turn negative and its sign bits would spill
        // over the other characters.
        return static_cast<unsigned char>(record.data()[codeOffsets_[i]]);
    };
    key.codes = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24 | byte(4) << 32 | byte(5) << 40 |
                byte(6) << 48 | byte(7) << 56;
    key.row = byte(8) | byte(9) << 8;
}

void Digest::addLine(const RecordView& record, const Key& key) {
    // The area is left at 0 in this key, so that lines of different areas with the same codes
    // share one profile.
    const auto [profile, isNew] = profileNumbers_.try_emplace({key.codes, key.row, 0}, profiles_.size());
    if (isNew) {
        profiles_.push_back(factsOf(record, codeOffsets_));
    }
    const std::size_t width = reader_.room() + 1 + counted_.size();
    const std::size_t place = lines_.size() % kLinesPerPage;
    if (place == 0) {
        pages_.push_back(std::make_unique<std::int64_t[]>(kLinesPerPage * width));
    }
    lines_.push_back({key, profile->second, pages_.back().get() + place * width});
}

void Digest::forEachRecord(const std::function<void(int, std::string_view)>& visit) const {
    records_.forEach([&](const RecordView& record) {
        // A fresh key for each record keeps the area at 0, as addLine stored it. A code
        // combination that the scan did not meet makes `at` throw.
        Key key;
        readCodes(record, key);
        visit(profileNumbers_.at(key), record.bytes(school_));
    });
}

}  // namespace morvel::sum
