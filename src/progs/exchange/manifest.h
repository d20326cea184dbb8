// What a package says about itself (see docs/exchange.md).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "survey/outside_table.h"
#include "survey/table_def.h"

namespace morvel::exchange {

inline constexpr char kManifestEntry[] = "manifest.json";

// No package is written or read beyond these.
inline constexpr std::int64_t kMostRecords = 3'000'000;  // in a table
inline constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kLargestUnpacked = std::uint64_t{8} << 30;

// Text from outside as a line or cell shows it.
using survey::readable;

struct Manifest {
    // One table of the package.
    struct Entry {
        QString fileName() const { return table->code + ".dbf"; }

        const survey::TableDef* table;
        std::int64_t records = 0;
        std::uint32_t crc32 = 0;
    };

    // An Error that gives the reason unless the text is a whole manifest of known tables of one kind and
    // family.
    static Manifest parse(const QByteArray& json);
    QByteArray toJson() const;

    const survey::Kind& kind() const { return *tables.front().table->kind; }
    survey::Family family() const { return tables.front().table->family; }
    const Entry* find(const survey::TableDef& table) const;

    // Whether it holds the register and every table of its family, and so all there is to know of its units.
    bool isComplete() const;

    // "普通中学全部学校基表", "中基2 教学班数、班额情况".
    QString contents() const;

    // Whether the unit lies in the area that the package speaks for.
    bool covers(const QString& unit) const { return unit.startsWith(area); }
    // Whether a row of the unit may be in the table of the package: also a superior of the area in a
    // supervisor register, and any line of a transcription, whose lines are groups and totals.
    bool mayHold(const survey::TableDef& table, const QString& unit) const;

    QString sender;
    QString senderName;
    QString year;
    QDateTime made;
    std::vector<Entry> tables;  // never empty; a register comes first
    // The leading digits of its units' codes: the sending user's area. A package that names none is held to
    // the area of its sender's own code, the one area that it surely speaks for.
    QString area;
};

}  // namespace morvel::exchange
