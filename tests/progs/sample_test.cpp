#include "sample/sample.h"

#include <set>

#include "progs/check/run.h"
#include "progs/sum/generators.h"
#include "store/transaction.h"
#include "support/test_session.h"

namespace morvel {
namespace {

using namespace survey;
using testing::IsEmpty;
using testing::Not;

class Sample : public testing::Test {
protected:
    static constexpr int kSchools = 60;

    void fill(const Kind& kind) { sample::fill(*session_, kind, kSchools); }
    void gradeByCounty(const Kind& kind) {
        sum::grade(*session_, sum::transcribedTables(kind), Level::County);
    }

    QStringList findings(const check::Program& program) {
        check::run(*session_, program, check::Units::All, check::Title::Own);
        return session_->messages().lines().mid(1);
    }
    QStringList findings(const TableDef& table) { return findings(check::compile(table)); }

    // Changes a figure in a row of the table's first unit, and returns what it was.
    Decimal exchange(const TableDef& table, int row, const QString& field, Decimal figure) {
        const store::RecordList records = session_->open(table).ordered();
        const QString unit = store::Record(records.front()).text(table.codeField());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const store::Record record(records[i]);
            if (record.text(table.codeField()) == unit && record.text("bh").toInt() == row) {
                store::Record changed(record);
                changed.setText(field, figure.toString());
                store::Transaction transaction(session_->store());
                transaction.edit(table.path).update(records[i], changed);
                transaction.commit();
                return record.number(field);
            }
        }
        ADD_FAILURE() << qPrintable(table.code) << " has no row " << row;
        return {};
    }

    // The tables of both families that a full check runs, without the registers, and the population table.
    static TableList checkedDataTables(const Kind& kind) {
        TableList tables = check::checkedTables(kind, Family::School);
        std::ranges::copy(check::checkedTables(kind, Family::County), std::back_inserter(tables));
        std::erase_if(tables, [](const TableDef* table) { return table->isRegister(); });
        if (kind.folder == "xx") {
            tables.push_back(&table("xrk"));
        }
        return tables;
    }

    support::TestSession session_;
};

TEST_F(Sample, EveryKindPassesItsFullCheck) {
    for (const Kind& kind : kinds()) {
        fill(kind);
        EXPECT_EQ(session_->open(registerOf(kind, Family::School)).size(), kSchools);
        for (const TableDef* table : tablesWithRegister(kind, Family::School)) {
            EXPECT_FALSE(session_->open(*table).empty()) << qPrintable(table->code);
            EXPECT_THAT(findings(*table), IsEmpty());
        }
        EXPECT_THAT(findings(registerOf(kind, Family::County)), IsEmpty());
    }
    EXPECT_THAT(findings(table("xrk")), IsEmpty());
    EXPECT_THAT(findings(table("prk")), IsEmpty());
}

// A rule or a map meets real figures only where some school has them: with a row or a column that no model
// school fills, a map that swaps it for another still passes. A row that the rules keep at zero is marked so
// in its table's definition, and must stay empty.
TEST_F(Sample, EveryOpenRowAndColumnHoldsAFigureInSomeSchool) {
    for (const Kind& kind : kinds()) {
        fill(kind);
        for (const TableDef* table : tablesOf(kind, Family::School)) {
            if (table->isRegister()) {
                continue;
            }
            std::set<int> filledRows, filledColumns, openRows, openColumns;
            for (const store::RecordView record : session_->open(*table)) {
                for (int column = 1; column <= table->columnCount(); ++column) {
                    if (record.number(columnField(column)) != 0) {
                        filledRows.insert(record.text("bh").toInt());
                        filledColumns.insert(column);
                    }
                }
            }
            for (int row = 1; row <= table->rowCount(); ++row) {
                for (int column = 1; column <= table->columnCount(); ++column) {
                    if (!table->zeroRows.contains(row) && !table->isLocked(row, column)) {
                        openRows.insert(row);
                        openColumns.insert(column);
                    }
                }
            }
            const std::string code = table->code.toStdString();
            if (filledRows.empty()) {
                ADD_FAILURE() << code << " is zero in every school";
                continue;
            }
            for (const int row : openRows) {
                EXPECT_TRUE(filledRows.contains(row))
                    << code << " row " << rowCode(row).toStdString() << " is zero in every school";
            }
            for (const int column : openColumns) {
                EXPECT_TRUE(filledColumns.contains(column))
                    << code << " column " << column << " is zero in every school";
            }
            for (const int row : filledRows) {
                EXPECT_FALSE(table->zeroRows.contains(row))
                    << code << " row " << rowCode(row).toStdString()
                    << " holds figures, but its definition says it is always zero";
            }
        }
    }
}

TEST_F(Sample, FillingAgainGivesTheSameProvince) {
    fill(kind("xx"));
    const QStringList pupils = session_.column("xxj31", "x3");
    const QStringList supervisors = session_.column("xxjdm", "distcode");
    gradeByCounty(kind("xx"));

    fill(kind("xx"));
    EXPECT_EQ(session_.column("xxj31", "x3"), pupils);
    EXPECT_EQ(session_.column("xxjdm", "distcode"), supervisors);
    EXPECT_THAT(session_.column("xfj32", "x4"), IsEmpty());
}

// Columns 1 and 2 hold a total, a part of one, a bounded area or a code in every table, but for the computers
// of table 631 and the site of a county's special schools, which nothing bounds. The work-study tables have
// only the rules they were given, which leave row 1 unbounded.
TEST_F(Sample, EveryCheckNoticesAWildFigure) {
    const QStringList unbounded = {"xxj631", "pxj631", "zxj631", "tfj4"};
    for (const Kind& kind : kinds()) {
        if (kind.folder == "gd") {
            continue;
        }
        fill(kind);
        gradeByCounty(kind);
        for (const TableDef* table : checkedDataTables(kind)) {
            for (const QString field : {"x1", "x2"}) {
                if (field == "x1" && unbounded.contains(table->code)) {
                    continue;
                }
                const Decimal figure = exchange(*table, 1, field, 900'000);
                EXPECT_THAT(findings(*table), Not(IsEmpty()))
                    << qPrintable(table->code + " " + field)
                    << ": 900000 in row 1 is no finding, so the table "
                    << "wants a rule that bounds " << qPrintable(field) << ", such as "
                    << (field == "x1" ? "x1 == x2..x4 or x1 <= 50000" : "x1 >= x2 or x2 <= 50000") << " "
                    << "(where nothing can bound x1, list the table in `unbounded`)";
                exchange(*table, 1, field, figure);
            }
        }
    }
}

// Only a received file can bring a figure into a locked cell. The first cell of every locked block is tried.
TEST_F(Sample, EveryCheckNoticesAFigureInALockedCell) {
    const auto first = [](const NumberSet& set, int last) {
        int number = 1;
        while (number < last && !set.contains(number)) {
            ++number;
        }
        return number;
    };
    for (const Kind& kind : kinds()) {
        fill(kind);
        gradeByCounty(kind);
        for (const TableDef* table : checkedDataTables(kind)) {
            for (const LockedCells& lock : table->locked) {
                const int row = first(lock.rows, table->rowCount());
                const QString field = QString("x%1").arg(first(lock.columns, table->columnCount()));
                const Decimal figure = exchange(*table, row, field, 900'000);
                EXPECT_THAT(findings(*table), Not(IsEmpty()))
                    << qPrintable(table->code) << " " << row << " " << qPrintable(field);
                exchange(*table, row, field, figure);
            }
        }
    }
}

TEST_F(Sample, TheCrossBlockCheckNoticesSchoolsWithoutBuildings) {
    fill(kind("xx"));
    gradeByCounty(kind("xx"));
    const check::Program crossBlock = check::compileWalk("kk1");
    EXPECT_THAT(findings(crossBlock), IsEmpty());

    exchange(table("xfj611"), 1, "x2", 0);
    EXPECT_THAT(findings(crossBlock),
                testing::ElementsAre(
                    "跨块校验->单位(370121000000)->xfj12->行列(1,1)有数据，但xfj611->行列(1,2)为零"));
}

}  // namespace
}  // namespace morvel
