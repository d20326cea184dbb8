#include "sample/sample.h"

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

    // Changes a figure of the table's first record, and returns what it was.
    Decimal exchange(const TableDef& table, const QString& field, Decimal figure) {
        return support::changeFirst(*session_, table.code, field, figure.toString()).number(field);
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

// Column 2 is a part of some total, or a code, in every table. The work-study tables have only the rules they
// were given, which leave row 1 unbounded.
TEST_F(Sample, EveryCheckNoticesAWildFigure) {
    for (const Kind& kind : kinds()) {
        if (kind.folder == "gd") {
            continue;
        }
        fill(kind);
        gradeByCounty(kind);
        TableList tables = check::checkedTables(kind, Family::School);
        std::ranges::copy(check::checkedTables(kind, Family::County), std::back_inserter(tables));
        std::erase_if(tables, [](const TableDef* table) { return table->isRegister(); });
        if (kind.folder == "xx") {
            tables.push_back(&table("xrk"));
        }
        for (const TableDef* table : tables) {
            const Decimal figure = exchange(*table, "x2", 900'000);
            EXPECT_THAT(findings(*table), Not(IsEmpty())) << qPrintable(table->code);
            exchange(*table, "x2", figure);
        }
    }
}

TEST_F(Sample, TheCrossBlockCheckNoticesSchoolsWithoutBuildings) {
    fill(kind("xx"));
    gradeByCounty(kind("xx"));
    const check::Program crossBlock = check::compileWalk("kk1");
    EXPECT_THAT(findings(crossBlock), IsEmpty());

    exchange(table("xfj611"), "x2", 0);
    EXPECT_THAT(findings(crossBlock),
                testing::ElementsAre(
                    "跨块校验->单位(370121000000)->xfj12->行列(1,1)有数据，但xfj611->行列(1,2)为零"));
}

}  // namespace
}  // namespace morvel
