/*
 * Generates two primary school tables from a few rows and compares chosen cells: school age, which
 * depends on each school's own entry age and number of years, and areas, which must not reach
 * locked cells.
 */
#include "progs/sum/generators.h"
#include "support/test_session.h"

namespace morvel {
namespace {

TEST(PrimarySums, SchoolAgeFollowsEachSchoolsEntryAgeAndYears) {
    support::TestSession test;
    // One pupil of every age from 5 to 15 in the first school, ten in the second.
    const auto addSchool = [&](const QString& code, const QString& entryAge, const QString& years,
                               const QString& pupils) {
        for (int row = 3; row <= 13; ++row) {
            test.append("xxj31", {{"xxdm", code},
                                  {"xz", "1113"},
                                  {"rxnl", entryAge},
                                  {"gdnz", years},
                                  {"bh", survey::rowCode(row)},
                                  {"x3", pupils}});
        }
    };
    addSchool("370121001001", "06", "5", "1");
    addSchool("370121001002", "07", "6", "10");

    sum::generate(*test, {&survey::table("xfz311")});

    // Entry at 6 for five years takes ages 6 to 10, and entry at 7 for six years takes 7 to 12.
    // The total is 5 x 1 + 6 x 10 = 65; age 6 has 1, ages 7 to 10 have 11 and ages 11 and 12 have
    // 10.
    EXPECT_EQ(test.column("xfz311", "x3").mid(0, 12).join(' '), "65 0 1 11 11 11 11 10 10 0 0 0");
}

TEST(PrimarySums, SiteAreaOfAStructureStaysOutOfTheLockedCells) {
    support::TestSession test;
    for (const QString row : {"01", "03"}) {
        test.append("xxj611",
                    {{"xxdm", "370121001001"}, {"xz", "1112"}, {"bh", row}, {"x1", "900"}, {"x2", "80"}});
    }

    sum::generate(*test, {&survey::table("xfz611")});

    // Rows 7 to 9 of the target. Source row 03 has 900 in x1 as well, but only its 80 may arrive,
    // in row 9.
    EXPECT_EQ(test.column("xfz611", "x1").mid(6, 3).join(' '), "900.00 0.00 0.00");
    EXPECT_EQ(test.column("xfz611", "x2").mid(6, 3).join(' '), "80.00 0.00 80.00");
}

}  // namespace
}  // namespace morvel
