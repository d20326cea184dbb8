// The programs that add a table up row code by row code.
#include "progs/sum/county_sums.h"
#include "progs/sum/school_groups.h"
#include "progs/sum/situation_list.h"
#include "progs/sum/sum_fixture.h"
#include "sample/sample.h"

namespace morvel::sum {
namespace {

using survey::Level;
using survey::table;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs the programs that add tables up by row code against a small register, then compares the
// stored results and the message lines. CountySums replaces the fixture's level 4 with 3 and gives
// three units the figures 100, 1 and 10, so the digits of a sum tell which units went into it: 101
// means the first and the second. The school tests keep the fixture's level. The gauge tests
// listen to the session's progress during a run and check the shares reported.
class CountySums : public SumFixture {
protected:
    CountySums() {
        setLevel("3");
        // The row carries the flags 1100000000 while the register has 0100000000 for the same
        // unit. The sum 101 for the flags "1-" therefore shows that the row's own flags are
        // compared.
        addUnitRow("gfj2", "370103000000", "01", 100, "1100000000");
        addUnitRow("gfj2", "370102001000", "01", 1, "1000000000");
        addUnitRow("gfj2", "370102002000", "01", 10, "0000000000");
    }

    QStringList summed(const UnitCondition& condition = {}) {
        return linesOf([&] { sumUnits(*test, table("gfj2"), table("gfz2"), condition); });
    }
};

TEST_F(CountySums, TheConditionPicksUnitsByAreaAndFlags) {
    // A dash accepts either flag, and flags are compared from the left. "10" under area 37 refuses
    // 1100000000 at its second place and 0000000000 at its first, which leaves the unit with the
    // figure 1.
    const std::pair<UnitCondition, QString> cases[] = {{{}, "111"},
                                                       {{"370102", ""}, "11"},
                                                       {{"", "1-"}, "101"},
                                                       {{"37", "10"}, "1"},
                                                       {{"", "-0--------"}, "11"}};
    for (const auto& [condition, sum] : cases) {
        // The condition goes through the session and back, so the sum also depends on Choices
        // keeping both of its parts.
        Choices(*test).setCondition(condition);
        EXPECT_THAT(summed(Choices(*test).condition()), IsEmpty());
        // Exactly one record is expected after each round, so a new sum has to replace the one
        // before it in gfz2.
        EXPECT_THAT(rows("gfz2", "01", {"distname", "x1"}), ElementsAre("清江市 " + sum));
    }
    EXPECT_THAT(summed({"38", ""}), ElementsAre("gfj2 表中没有符合汇总条件的单位"));
}

TEST_F(CountySums, WhatWouldFalsifyTheSumGetsALine) {
    // This unit stands above 370102001000 and 370102002000, which both have figures. One line is
    // expected for it, naming the first of the two.
    addUnitRow("gfj2", "370102000000", "01", 11);
    addUnitRow("gfj2", "370103000000", "03", 5);
    addUnitRow("gfj2", "370100000000", "", 0);
    EXPECT_THAT(summed(),
                ElementsAre("GFJ2->单位(370103000000)的编号(03)==>超界",
                            "GFJ2->单位(370102000000)与其下级单位(370102001000)同时有数据，会重复汇总"));
}

// As another program may write them.
TEST_F(CountySums, ARowCodePaddedWithABlankCounts) {
    addUnitRow("gfj2", "370102003000", " 1", 1000);
    addUnitRow("gfj2", "370102004000", "1 ", 2000);
    EXPECT_THAT(summed(), IsEmpty());
    EXPECT_THAT(rows("gfz2", "01", {"distname", "x1"}), ElementsAre("清江市 3111"));
}

TEST_F(CountySums, ATranscriptionIsByDefaultAtTheLevelBelowTheUsers) {
    transcribeUnits(*test, table("gfj2"), table("glgfz2"), Choices(*test).transcriptionLevel());
    // Level 3 leads to one record per county, in code order although 370103000000 was added first,
    // with the total ahead of them.
    EXPECT_THAT(rows("glgfz2", "01", {"distname", "x1"}), ElementsAre("合计 111", "东山县 11", "西河县 100"));
}

using SchoolGroups = SumFixture;

TEST_F(SchoolGroups, EachGroupsSumLeadsItsSchools) {
    // One school alone gets a register record. It supplies the name 农村 for location 3, while
    // location 1 has no such record and appears as 城乡[1].
    test.append("pxj11", {{"xxdm", "370102001001"}, {"cx", "3农村"}});
    addSchoolRow("pxj2", "370103001001", "2313", "01", 1);
    addSchoolRow("pxj2", "370102001002", "2311", "01", 2);
    addSchoolRow("pxj2", "370102001001", "2313", "01", 1);
    const auto grouped = [&](Grouping grouping, Listing listing) {
        groupSchools(*test, table("pxj2"), table("glpxj2"), grouping, listing);
        return rows("glpxj2", "01", {"xxdm", "xxmc", "x1"});
    };
    EXPECT_THAT(grouped(Grouping::County, Listing::SumsAndSchools),
                ElementsAre("370102000000 东山县合计 3", "370102001001  1", "370102001002  2",
                            "370103000000 西河县合计 1", "370103001001  1"));
    // The location follows the last digit of xz: 2311 gives 1 with the figure 2, and the two
    // schools with 2313 give 3 with 1 + 1 = 2. The county listing written before must be gone from
    // glpxj2.
    EXPECT_THAT(grouped(Grouping::Location, Listing::SumsOnly),
                ElementsAre("1 城乡[1]合计 2", "3 农村合计 2"));
}

// A province's table takes seconds: the gauge moves within it, every few thousand records while they are
// grouped and then summed, and while its result is written.
TEST_F(SchoolGroups, TheGaugeMovesWithinTheTable) {
    sample::fill(*test, survey::kind("pz"), 600);
    const std::size_t records = test->open(table("pxj43")).size();
    ASSERT_GT(records, 2 * 4096);
    std::vector<double> shares;
    // Listening starts after the table is filled, so the shares come from the grouping alone.
    test->progress().listen([&](const QString&, double done) { shares.push_back(done); });
    groupSchools(*test, table("pxj43"), table("glpxj43"), Grouping::County, Listing::SumsAndSchools);
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    const auto within = [&](double from, double to) {
        return std::ranges::count_if(shares, [&](double share) { return share > from && share < to; });
    };
    // The bounds are exclusive, so a report at exactly 0 or 0.375 does not count. With 10,000
    // records, 10,000 / 4096 asks for at least 2 reports inside the first span.
    EXPECT_GE(within(0, 0.375), records / 4096);
    EXPECT_GE(within(0.375, 0.75), 1);
    EXPECT_EQ(shares.back(), 1);
}

// A province's list takes seconds: the gauge moves while each table is read, while the units are looked up in
// the register and while the list is written, every few thousand records.
TEST_F(SchoolGroups, TheSituationListMovesTheGaugeThroughEachStep) {
    sample::fill(*test, survey::kind("pz"), 4500);
    const SituationList list(survey::kind("pz"));
    std::vector<double> shares;
    test->progress().listen([&](const QString&, double done) { shares.push_back(done); });
    list.generate(*test);
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_EQ(shares.back(), 1);
    const auto within = [&](double from, double to) {
        return std::ranges::count_if(shares, [&](double share) { return share > from && share < to; });
    };
    const std::size_t records = test->open(table("pxj43")).size();
    // The spans follow the steps in order: reading up to 0.8, the register up to 0.9, then
    // writing. The records of pxj43 alone set the lower bound for reading.
    EXPECT_GE(within(0, 0.8), records / 4096);
    EXPECT_GE(within(0.8, 0.9), 1);
    EXPECT_GE(within(0.9, 1), 1);
}

}  // namespace
}  // namespace morvel::sum
