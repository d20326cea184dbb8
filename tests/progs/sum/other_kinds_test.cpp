// Attached kindergarten classes and disabled pupils in ordinary classes are reported by schools of other
// kinds.
#include "progs/sum/generators.h"
#include "sample/sample.h"
#include "support/test_session.h"

namespace morvel::sum {
namespace {

// Adds one cell over all units that have a record in the table. The row code is compared as text,
// so "1" would not match "01".
Decimal total(survey::Session& session, const QString& table, const QString& row, const QString& column) {
    Decimal result;
    for (const store::RecordView record : session.open(survey::table(table))) {
        if (record.text("bh") == row) {
            result += record.number(column);
        }
    }
    return result;
}

TEST(OtherKinds, FeedTheKindergartenAndSpecialEducationTables) {
    support::TestSession test;
    for (const char* folder : {"xx", "pz", "zz", "ye", "tj"}) {
        sample::fill(*test, survey::kind(folder), 30);
    }

    // The value in reported is worked out by the caller before the target is generated. It must be
    // above zero, or an empty target would match an empty source.
    const auto expectFed = [&](const QString& table, const QString& row, const QString& column,
                               Decimal reported) {
        SCOPED_TRACE((table + ' ' + row).toStdString());
        generate(*test, {&survey::table(table)});
        EXPECT_GT(reported, 0);
        EXPECT_EQ(total(*test, table, row, column), reported);
    };
    expectFed("yfz213", "01", "x13", total(*test, "xxj81", "01", "x13"));
    expectFed("yfz33", "01", "x1", total(*test, "xxj82", "01", "x1"));
    expectFed("tfz211", "17", "x4", total(*test, "xxj7", "01", "x3"));
    // Two kinds of school report into this one cell, so both sources are added; a map that left
    // out either would fall short.
    expectFed("tfz211", "27", "x4", total(*test, "pxj7", "01", "x3") + total(*test, "zxj7", "01", "x3"));
}

}  // namespace
}  // namespace morvel::sum
