// The whole road, for each kind's sample province: school tables to comprehensive tables, directly and
// through the county tables.
#include <set>

#include "progs/check/run.h"
#include "progs/sum/county_sums.h"
#include "progs/sum/generators.h"
#include "progs/sum/summer.h"
#include "sample/sample.h"
#include "support/files.h"
#include "support/test_session.h"

namespace morvel::sum {
namespace {

using survey::Family;
using survey::TableDef;
using testing::IsEmpty;

// One figure of a province, possibly spread over several rows: a table's code, the row numbers as
// the field bh gives them, and the column, where 1 is x1. In each pair of kTotals the two sides
// must come to the same sum, so row 5 of txj21 in x1 is held against rows 7, 12 and 22 of tfz211
// in x4 added together.
struct Cells {
    QString table;
    QList<int> rows;
    int column;
};

// Classes, pupils and staff: in the school tables, and in the comprehensive tables.
const std::map<QString, std::vector<std::pair<Cells, Cells>>> kTotals{
    {"xx",
     {{{"xxj2", {1}, 1}, {"xfz21", {1}, 1}},
      {{"xxj31", {1}, 3}, {"xfz311", {1}, 7}},
      {{"xxj41", {1}, 1}, {"xfz41", {1}, 1}}}},
    {"pz",
     {{{"pxj2", {1}, 1}, {"pfz21", {1}, 1}},
      {{"pxj31", {1}, 1}, {"pfz311", {1}, 5}},
      {{"pxj32", {1}, 1}, {"pfz331", {1}, 1}},
      {{"pxj41", {1}, 1}, {"pfz41", {1}, 1}}}},
    {"zz",
     {{{"zxj2", {1}, 1}, {"zfz21", {1}, 1}},
      {{"zxj31", {1}, 1}, {"zfz311", {1}, 3}},
      {{"zxj41", {1}, 1}, {"zfz41", {1}, 1}}}},
    {"ye",
     {{{"yxj2", {1}, 1}, {"yfz212", {1}, 1}},
      {{"yxj2", {1}, 13}, {"yfz212", {1}, 13}},
      {{"yxj31", {1}, 1}, {"yfz31", {1}, 1}}}},
    {"tj",
     {{{"txj21", {1, 2, 3, 4}, 1}, {"tfz211", {1}, 1}},
      {{"txj21", {5}, 1}, {"tfz211", {7, 12, 22}, 4}},
      {{"txj31", {1}, 1}, {"tfz31", {1}, 1}}}},
    {"gd",
     {{{"gxj2", {1}, 1}, {"gfz2", {1}, 2}},
      {{"gxj2", {1}, 4}, {"gfz2", {1}, 5}},
      {{"gxj2", {1}, 5}, {"gfz2", {1}, 6}}}},
};

class AllKinds : public testing::TestWithParam<const char*> {
protected:
    // The maps tell which kinds of school feed the tables, so a kind that takes figures from
    // schools of other kinds gets samples of those as well. The set has each kind filled once,
    // however many maps name its tables.
    AllKinds() {
        std::set<const survey::Kind*> sourceKinds;
        for (const Map& map : mapsOf(comprehensive)) {
            for (const QString& source : map.sourceTables()) {
                sourceKinds.insert(survey::table(source).kind);
            }
        }
        for (const survey::Kind* each : sourceKinds) {
            sample::fill(*test, *each, each == &kind ? 90 : 40);
        }
        // Lines written while the samples were filled must not count as lines of the sums.
        test->messages().start("title");
    }

    // Gives the lines since the last start, 20 at most and without the title at their head, then
    // starts afresh. Each call so reports on the steps since the call before.
    QStringList newLines() {
        const QStringList lines = test->messages().lines().mid(1, 20);
        test->messages().start("title");
        return lines;
    }

    // Lines of an earlier step that nobody has read yet come back among the findings too.
    QStringList findings(const survey::TableList& tables) {
        check::run(*test, tables, check::Units::All);
        return newLines();
    }

    // Adds over the records of all units. A row code that is no number reads as 0, which no entry
    // of kTotals lists.
    qint64 sumOf(const Cells& cells) {
        Decimal sum;
        for (const store::RecordView record : test->open(survey::table(cells.table))) {
            if (cells.rows.contains(record.text("bh").toInt())) {
                sum += record.number(survey::columnField(cells.column));
            }
        }
        return sum.whole();
    }

    // The records' raw bytes in their order, so that two tables are equal only if their padding
    // and sequence agree too.
    std::vector<std::string> contents(const TableDef& table) {
        std::vector<std::string> records;
        for (const store::RecordView record : test->open(table)) {
            records.emplace_back(record.data(), record.schema().recordSize());
        }
        return records;
    }

    // These three are initialised in this order: comprehensive reads kind, and the constructor's
    // body needs them all.
    support::TestSession test;
    const survey::Kind& kind = survey::kind(GetParam());
    const survey::TableList comprehensive = survey::tablesWithRegister(kind, Family::Comprehensive);
};

TEST_P(AllKinds, SumsAreCheckedAndTheSameByEitherRoad) {
    generate(*test, comprehensive);
    EXPECT_THAT(newLines(), IsEmpty());
    // The sum must be above zero first, or a province without such figures would pass as 0 equals
    // 0.
    for (const auto& [school, summed] : kTotals.at(kind.folder)) {
        EXPECT_GT(sumOf(school), 0);
        EXPECT_EQ(sumOf(summed), sumOf(school)) << qPrintable(summed.table);
    }

    survey::TableList tables = transcribedTables(kind);
    tables.insert(tables.begin(), comprehensive.front());
    EXPECT_THAT(findings(tables), IsEmpty());

    grade(*test, tables, survey::Level::County);
    EXPECT_THAT(newLines(), IsEmpty());
    // With a single county, the second road would have nothing to add together.
    EXPECT_GT(test->open(survey::registerOf(kind, Family::County)).size(), 1u);
    EXPECT_THAT(findings(check::checkedTables(kind, Family::County)), IsEmpty());

    // The direct result is read out before the table is created anew and filled from the county
    // tables; it is the yardstick for the second road.
    for (const TableDef* table : tables) {
        const std::vector<std::string> direct = contents(*table);
        test->store().create(table->path, table->schema());
        if (table->isRegister()) {
            copyOwnUnit(*test, survey::registerOf(kind, Family::County), *table);
        } else {
            sumUnits(*test, survey::table(table->sourceCode), *table);
        }
        // Compared outside EXPECT_EQ, which would print the raw bytes of both tables on a failure.
        EXPECT_TRUE(contents(*table) == direct) << qPrintable(table->code);
    }
    EXPECT_THAT(newLines(), IsEmpty());
}

// Another program marked a school's first row of a table: the sums and the checks see what they would if the
// row were gone.
TEST_P(AllKinds, ARowMarkedForDeletionCountsOnNoRoad) {
    // The second pair of the kind, such as x3 of xxj31 row 1 against x7 of xfz311 row 1.
    const auto& [school, summed] = kTotals.at(kind.folder)[1];
    const TableDef& table = survey::table(school.table);
    // Sums everything again and checks the school table. Called once for each state of that table:
    // whole, marked and deleted.
    const auto measured = [&] {
        generate(*test, comprehensive);
        return std::pair(contents(survey::table(summed.table)), findings({&table}));
    };
    const auto whole = measured();
    const qint64 wholeSum = sumOf(summed);
    const QString file = test->store().filePath(table.path);
    const QByteArray original = support::readFile(file);
    // Looks for the first record that adds something to the figure. A row with zero there could be
    // marked without lowering the sum, and the comparison with wholeSum would fail.
    int position = 0;
    for (const store::RecordView record : test->open(table)) {
        if (school.rows.contains(record.text("bh").toInt()) &&
            record.number(survey::columnField(school.column)) != 0) {
            break;
        }
        ++position;
    }

    support::markForDeletion(*test, school.table, position);
    const auto marked = measured();
    EXPECT_LT(sumOf(summed), wholeSum);
    EXPECT_EQ(sumOf(summed), sumOf(school));

    // Puts the file back as it was before the mark, so that position points to the same record
    // when the store itself deletes it.
    ASSERT_TRUE(QFile::remove(file));
    support::writeFile(file, original);
    store::Transaction transaction(test->store());
    transaction.edit(table.path).remove(test->open(table).stored()[position]);
    transaction.commit();
    const auto deleted = measured();
    EXPECT_TRUE(marked.first == deleted.first);
    // Shows that the row mattered; otherwise the equality above would prove nothing.
    EXPECT_FALSE(whole.first == deleted.first);
    EXPECT_EQ(marked.second, deleted.second);
}

// The kind's folder name becomes the last part of the test's name, which may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sample, AllKinds, testing::Values("xx", "pz", "zz", "ye", "tj", "gd"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace morvel::sum
