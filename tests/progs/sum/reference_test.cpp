// The survey's own way of summing, record by record through numbered type rows, as a second opinion on the
// maps and the engine. It runs on schools whose codes are often wrong.
#include <random>

#include "progs/sum/sum_fixture.h"

namespace morvel::sum {
namespace {

using Row = std::vector<qint64>;  // from column 1

// One school record with its codes kept as text. The nature "2311" splits into category 23,
// sponsor 1 and location 1; a character that is no digit reads as 0, which is out of range for
// both sponsor and location.
struct Entry {
    QString school;
    QString nature;
    QString years;
    QString entryAge;
    QString rowCode;
    Row x;

    // Reads "1" and "01" alike, unlike the tests below that compare rowCode itself with "01".
    int row() const { return rowCode.toInt(); }
    int category() const { return nature.left(2).toInt(); }
    int sponsor() const { return nature.mid(2, 1).toInt(); }
    int location() const { return nature.mid(3, 1).toInt(); }
    bool throughTrain() const { return category() == 24 || category() == 34; }
    bool minority() const { return category() >= 31 && category() <= 34; }
};

// One row of the target as a sum of type rows, from first to last by step. With the numbering of
// classify, {1, 7, 3} adds 1, 4 and 7, which is sponsor 1 in all three locations, while {1, 3} is
// location 1 with every sponsor.
struct Rule {
    int first;
    int last = first;
    int step = 1;
};
using Rules = std::vector<Rule>;

// The order of the rules is the order of the target's rows.
Rules operator+(Rules left, const Rules& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Target rows that each repeat a single type row: copies(10, 13) makes four.
Rules copies(int first, int last) {
    Rules rules;
    for (int type = first; type <= last; ++type) {
        rules.push_back({type});
    }
    return rules;
}

const Rules kTotal{{1, 9}};
// The three sponsors first, then each location followed by its own three sponsors: 15 rows.
const Rules kSplits{{1, 7, 3}, {2, 8, 3}, {3, 9, 3}, {1, 3}, {1}, {2}, {3}, {4, 6},
                    {4},       {5},       {6},       {7, 9}, {7}, {8}, {9}};

class Reference : public SumFixture {
protected:
    // Appends 150 schools to the table and returns the same records as entries. A second call for
    // the same table would add to the first, so tests that need the records twice keep the
    // entries.
    std::vector<Entry> fill(const QString& code) {
        const survey::TableDef& table = survey::table(code);
        std::vector<Entry> entries;
        std::vector<support::Values> records;
        for (int school = 0; school < 150; ++school) {
            Entry entry;
            // Drawn from 300 codes, so some schools occur more than once, possibly with different
            // natures.
            entry.school = QString::number(370102001100 + random_() % 300);
            entry.nature = any({"21", "22", "23", "24", "29", "31", "32", "33", "34", "81"}) +
                           any({"1", "2", "3", "1", "2", "3", "-", "4"}) +
                           any({"1", "2", "3", "1", "2", "3", " ", "9"});
            entry.years = any({"3", "4", "0"});
            entry.entryAge = any({"11", "12", "13", "14", "15", "16", "00"});
            // One row before the first and one beyond the last, which have no place in the target.
            for (int row = 0; row <= table.rowCount() + 1; ++row) {
                // About one row code in twenty is written without its leading zero.
                entry.rowCode = random_() % 20 ? survey::rowCode(row) : QString::number(row);
                entry.x.resize(table.columnCount());
                // From -10 to 989, so negative figures have to be summed too.
                std::ranges::generate(entry.x, [&] { return static_cast<qint64>(random_() % 1000) - 10; });
                entries.push_back(entry);
                records.push_back(valuesOf(entry, table));
            }
        }
        support::append(*test, code, records);
        return entries;
    }

    // Type row 1 to 9; 0 and a line for a wrong code.
    int classify(const Entry& entry, const QString& source) {
        // The location is looked at first, so a record with both codes wrong yields one line and
        // not two.
        if (!located(entry, source)) {
            return 0;
        }
        if (entry.sponsor() < 1 || entry.sponsor() > 3) {
            complain(entry, source, "办别码");
            return 0;
        }
        // Location 2 with sponsor 3 gives 3 x 1 + 3 = 6.
        return 3 * (entry.location() - 1) + entry.sponsor();
    }

    bool located(const Entry& entry, const QString& source) {
        const bool valid = entry.location() >= 1 && entry.location() <= 3;
        if (!valid) {
            complain(entry, source, "城乡码");
        }
        return valid;
    }

    // Collects the line that the program is expected to write. Source names and order count, since
    // expectTable compares the whole list; that is why some calls pass the table's name in
    // capitals.
    void complain(const Entry& entry, const QString& source, const QString& code) {
        lines_ << source + "->学校(" + entry.school + ")的" + code + "==>超界";
    }

    // Type row 0 takes what goes nowhere.
    void add(int type, const Row& figures, int firstColumn = 1) {
        // The figures go side by side from firstColumn on: six of them from column 5 fill x5 to
        // x10.
        for (std::size_t i = 0; i < figures.size(); ++i) {
            types_[type][firstColumn - 1 + i] += figures[i];
        }
    }

    // Generates the target from the records in the store and compares it with the type rows
    // gathered by the test. Both the expected lines and the type rows are cleared at the end, so
    // that the next table starts from nothing.
    void expectTable(const QString& target, const Rules& rules) {
        SCOPED_TRACE(target.toStdString());
        QStringList lines = generated(target);
        // Lines about school-age population are left out, as this reckoning does not predict them.
        lines.removeIf([](const QString& line) { return line.contains("学龄人口"); });
        EXPECT_EQ(lines, std::exchange(lines_, {}));
        for (int column = 1; column <= survey::table(target).columnCount(); ++column) {
            QStringList expected;
            for (const Rule& rule : rules) {
                qint64 sum = 0;
                for (int type = rule.first; type <= rule.last; type += rule.step) {
                    sum += types_[type][column - 1];
                }
                expected << QString::number(sum);
            }
            EXPECT_EQ(test.column(target, survey::columnField(column)), expected) << "column " << column;
        }
        types_ = {};
    }

private:
    QString any(const QStringList& choices) { return choices[random_() % choices.size()]; }

    static support::Values valuesOf(const Entry& entry, const survey::TableDef& table) {
        support::Values values{{"xxdm", entry.school}, {"xz", entry.nature}, {"bh", entry.rowCode}};
        // Years and entry age go together: a table without rxnl gets neither.
        if (table.hasField("rxnl")) {
            values.insert(values.end(), {{"gdnz", entry.years}, {"rxnl", entry.entryAge}});
        }
        for (int column = 1; column <= table.columnCount(); ++column) {
            values.emplace_back(survey::columnField(column), QString::number(entry.x[column - 1]));
        }
        return values;
    }

    // The seed is fixed, so every run sees the same schools. An extra draw anywhere changes all
    // that follow.
    std::mt19937 random_{7};
    std::array<std::array<qint64, 30>, 20> types_{};
    QStringList lines_;
};

TEST_F(Reference, Schools) {
    // Keeps the first record of row 01 for each code, so pxj2 goes before pxj41 and pxj41 before
    // pxj611. The map's order by code is also the order in which wrong codes are reported.
    std::map<QString, Entry> schools;
    for (const char* source : {"pxj2", "pxj41", "pxj611"}) {
        for (const Entry& entry : fill(source)) {
            if (entry.rowCode == "01") {
                schools.emplace(entry.school, entry);
            }
        }
    }
    for (const auto& [code, school] : schools) {
        // Category 31 is the fifth, so type 5. Categories 29 and 81 give 0 and are passed over
        // before classify could complain.
        const int type = QList{21, 22, 23, 24, 31, 32, 33, 34}.indexOf(school.category()) + 1;
        if (const int place = type ? classify(school, "PXJ2") : 0) {
            add(type, {1});
            // Column 1 counts every school, columns 2 to 10 the nine places: place 4 falls in
            // column 5.
            add(type, {1}, place + 1);
        }
    }
    expectTable("pfz12", {{1, 8}, {1, 5, 4}, {2, 6, 4}, {3, 7, 4}, {4, 8, 4}, {5, 8}});
    // Holds every school once, also those that are not counted in the target.
    EXPECT_EQ(test->store().open("temp/tempxx").size(), schools.size());
}

TEST_F(Reference, Classes) {
    std::vector<Entry> entries = fill("pxj2");
    for (Entry& entry : entries) {
        Row& x = entry.x;
        // Brings the eight figures into the target's ten columns: the second to fifth and the last
        // three each get their sum put before them. The list is complete before it is assigned, so
        // it reads the old values. The entry itself is changed, and pfz22 below uses the new
        // columns.
        x = {x[0], x[1] + x[2] + x[3] + x[4], x[1], x[2], x[3], x[4], x[5] + x[6] + x[7], x[5], x[6], x[7]};
        if (entry.rowCode == "01") {
            add(classify(entry, "PXJ2"), x);
            add(entry.throughTrain() ? 11 : 0, x);
            add(entry.category() == 29 ? 12 : entry.minority() ? 13 : 0, x);
        }
        add(entry.rowCode == "08" ? 10 : 0, x);
    }
    expectTable("pfz21", kTotal + kSplits + copies(10, 13));

    for (const Entry& entry : entries) {
        // The location is tested before the row, so a wrong code is reported for every record,
        // whatever its row. Location 2 with row 3 goes to 6 x 1 + 3 - 1 = 8.
        if (located(entry, "PXJ2") && entry.row() >= 2 && entry.row() <= 7) {
            add(6 * (entry.location() - 1) + entry.row() - 1, entry.x);
        }
    }
    expectTable("pfz22", Rules{{1, 18}} + copies(1, 18));
}

TEST_F(Reference, WorkStudySchools) {
    for (const Entry& entry : fill("gxj2")) {
        // Every record outside category 81 is reported, whichever row it holds; its location and
        // sponsor do not matter here.
        if (entry.category() != 81) {
            complain(entry, "GXJ2", "办别码");
        } else if (entry.row() == 1) {
            add(1, {1});
            add(1, entry.x, 2);
        } else if (entry.row() == 2) {
            // Without its first figure and one column further on, so that each figure lands in the
            // same column as in row 1.
            add(2, Row(entry.x.begin() + 1, entry.x.end()), 3);
        }
    }
    expectTable("gfz2", copies(1, 2));
}

TEST_F(Reference, PupilsByAge) {
    // Filled once and read four times, for all locations and for each one.
    const std::vector<Entry> entries = fill("pxj31");
    // For each row the entry ages that make it school age: with any course, and with one of four years.
    const QMap<int, std::pair<QString, QString>> schoolAge{
        {4, {"11", ""}},         {5, {"11 12", ""}},   {6, {"11 12 13", ""}}, {7, {"12 13 14", "11"}},
        {8, {"13 14 15", "12"}}, {9, {"14 15", "13"}}, {10, {"15", "14"}},    {11, {"", "15"}}};
    for (int location = 0; location <= 3; ++location) {
        for (const Entry& entry : entries) {
            // Location 0 stands for all schools, including those whose location code is wrong; no
            // line is written for them.
            if (location != 0 && entry.location() != location) {
                continue;
            }
            // The position in the list is the target row: source row 3 goes to row 2 and source
            // row 2 to row 11. Rows that are not listed give 0.
            const int type = QList{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 13, 16}.indexOf(entry.row()) + 1;
            add(type, Row(entry.x.begin(), entry.x.begin() + 6), 5);
            const auto [always, inFourYears] = schoolAge.value(entry.row());
            // The pupils of school age go into columns 3 and 4 of their own row and of the total;
            // the second figure alone also goes into column 3 of row 11.
            if (always.contains(entry.entryAge) || (entry.years == "4" && inFourYears == entry.entryAge)) {
                add(type, {entry.x[0], entry.x[1]}, 3);
                add(1, {entry.x[0], entry.x[1]}, 3);
                add(11, {entry.x[1]}, 3);
            }
        }
        expectTable(QString("pfz31%1").arg(location + 1), copies(1, 13));
    }
}

TEST_F(Reference, PupilsBySponsorAndTheirChanges) {
    // Filled once, because both tables below and pfz34 draw on the same changes.
    const std::vector<Entry> changes = fill("pxj33");
    // The main row is split by sponsor, location and category; otherRows sends further source rows
    // straight to a type row of their own.
    struct Placement {
        int mainRow;
        QMap<int, int> otherRows;
    };
    const auto place = [&](const Entry& entry, const QString& source, const Placement& placement,
                           bool junior) {
        // Called for every row and not only for the main one, because each record with a wrong
        // code has its own line.
        const int type = classify(entry, source);
        // From pxj33 the eighth and the third figure go to columns 1 and 2; the other sources fill
        // the columns from 3 on.
        const Row x = source == "pxj33" ? Row{entry.x[7], entry.x[2]} : entry.x;
        const int column = source == "pxj33" ? 1 : 3;
        add(placement.otherRows.value(entry.row()), x, column);
        if (entry.row() == placement.mainRow) {
            add(type, x, column);
            add(junior && entry.throughTrain() ? 11 : 0, x, column);
            add(entry.category() != 29 ? 0 : junior ? 12 : 10, x, column);
            add(!entry.minority() ? 0 : junior ? 16 : 14, x, column);
        }
    };
    for (const Entry& entry : fill("pxj31")) {
        place(entry, "pxj31", {1, {{12, 10}, {14, 13}, {15, 14}, {13, 15}, {2, 17}}}, true);
    }
    for (const Entry& entry : changes) {
        // The junior figures stand in rows 2 to 4 of pxj33, the senior ones in rows 5 to 7, hence
        // main row 5 further down.
        place(entry, "pxj33", {2, {{4, 15}, {3, 17}}}, true);
    }
    // Type row 17 stands directly below the total, before the splits.
    expectTable("pfz32", kTotal + copies(17, 17) + kSplits + copies(10, 16));

    for (const Entry& entry : fill("pxj32")) {
        place(entry, "pxj32", {1, {{13, 11}, {14, 12}, {12, 13}, {16, 15}, {2, 16}}}, false);
    }
    for (const Entry& entry : changes) {
        place(entry, "pxj33", {5, {{7, 13}, {6, 16}}}, false);
    }
    expectTable("pfz335", kTotal + copies(16, 16) + kSplits + copies(10, 15));

    for (const Entry& entry : changes) {
        const int inBlock = QList{2, 3, 5, 6}.indexOf(entry.row()) + 1;
        // Four type rows for each location: location 3 with row 5 gives 4 x 2 + 3 = 11. Rows 4 and
        // 7 go to 13 and 14 whatever the location code.
        add(located(entry, "pxj33") && inBlock ? 4 * (entry.location() - 1) + inBlock : 0, entry.x);
        add(entry.row() == 4 ? 13 : entry.row() == 7 ? 14 : 0, entry.x);
    }
    expectTable("pfz34",
                Rules{{1, 11, 2}, {1, 9, 4}, {2, 10, 4}, {13}, {3, 11, 4}, {4, 12, 4}, {14}, {1, 3, 2}} +
                    copies(1, 4) + Rules{{5, 7, 2}} + copies(5, 8) + Rules{{9, 11, 2}} + copies(9, 12));
}

TEST_F(Reference, StaffAndTeachers) {
    for (const Entry& entry : fill("pxj41")) {
        // Classified before the row is looked at, so that wrong codes are reported for all rows.
        // Rows 2 and 3 are added even where the code is wrong.
        const int type = classify(entry, "PXJ41");
        add(entry.row() == 1 ? type : entry.row() == 2 ? 10 : entry.row() == 3 ? 11 : 0, entry.x);
    }
    expectTable("pfz41", kTotal + copies(10, 11) + kSplits);

    // The sixteen type rows are two blocks of eight with the same rows; the first eight target
    // rows add them in pairs, 1 with 9 up to 8 with 16.
    Rules bothBlocks;
    for (int row = 1; row <= 8; ++row) {
        bothBlocks.push_back({row, row + 8, 8});
    }
    for (const QString number : {"42", "43"}) {
        const std::vector<Entry> entries = fill("pxj" + number);
        for (int location = 0; location <= 3; ++location) {
            for (const Entry& entry : entries) {
                const int type =
                    QList{2, 5, 6, 7, 8, 9, 3, 4, 10, 13, 14, 15, 16, 17, 11, 12}.indexOf(entry.row()) + 1;
                // For location 0 every record counts, also one with a wrong location code; the
                // targets end in 1 for all schools and in 2 to 4 for the three locations.
                add(location == 0 || entry.location() == location ? type : 0, entry.x);
            }
            expectTable("pfz" + number + QString::number(location + 1), bothBlocks + copies(1, 16));
        }
    }
}

}  // namespace
}  // namespace morvel::sum
