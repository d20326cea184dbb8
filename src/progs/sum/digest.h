// A source read once and boiled down to lines of sums, as a rule one for each area and each combination of
// codes that occurs. Maps ask about nothing else, so any number of them run on one digest without another
// pass.
//
//     const Digest digest(SourceRecords(table), 6, {});  // by county
//     for (const Digest::Line& line : digest.lines())
//         use(digest.areas()[line.key.area], digest.profiles()[line.profile], line.hundredths);
#pragma once

#include <QHashFunctions>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "progs/sum/map.h"
#include "progs/sum/source_records.h"
#include "store/figure_reader.h"

namespace morvel::sum {

class Digest {
public:
    // The characters of a record's codes, and the number of its area.
    struct Key {
        std::uint64_t codes = 0;
        std::uint32_t row = 0;
        std::uint32_t area = 0;
        bool operator==(const Key&) const = default;
    };
    struct Line {
        Key key;
        int profile;
        std::int64_t* hundredths;  // see placeInSums
    };

    // Schools whose codes share the first `areaDigits` make an area. `counted` are the tests to count.
    Digest(SourceRecords records, int areaDigits, std::vector<Figure> counted);

    const QStringList& areas() const { return areas_; }  // their leading digits
    const std::vector<Facts>& profiles() const { return profiles_; }
    const std::vector<Line>& lines() const { return lines_; }

    int placeInSums(const Figure& figure) const;

    // Empty if there is no record or its code is blank.
    const QString& lastSchool() const { return lastSchool_; }

    // A second pass, for the rare message that names a school.
    void forEachRecord(const std::function<void(int profile, std::string_view school)>& visit) const;

private:
    // Hashes a key for the hash tables of lines and profiles.
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return key.codes ^ (key.row + (std::uint64_t{key.area} << 16)) * 0x9E3779B97F4A7C15;
        }
    };

    void scan();
    void add(const std::int64_t* figures, std::int64_t* sums) const;
    int areaOf(std::string_view school);
    void readCodes(const store::RecordView& record, Key& key) const;
    void addLine(const store::RecordView& record, const Key& key);

    SourceRecords records_;
    int areaDigits_;
    std::vector<Figure> counted_;
    store::Field school_;
    store::FigureReader reader_;
    std::array<int, 10> codeOffsets_;

    QStringList areas_;
    std::unordered_map<QString, int> areaNumbers_;
    std::vector<Facts> profiles_;
    std::unordered_map<Key, int, KeyHash> profileNumbers_;
    std::vector<Line> lines_;
    std::vector<std::unique_ptr<std::int64_t[]>> pages_;  // the sums of many lines each
    QString lastSchool_;
};

}  // namespace morvel::sum
