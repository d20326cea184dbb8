/*
 * Exercises the rows that an entry form edits for one unit, against tables in a temporary session.
 * The fixture registers a school and picks it as the current unit, and the UnitRows built
 * afterwards work on that school's rows. Edits go through setFigure and reach the table with save,
 * so the tests compare what the rows show with what the stored columns hold. The last tests turn
 * to the register itself and to the pick list rebuilt from it.
 */
#include "progs/entry/unit_rows.h"

#include <QFile>

#include "progs/entry/current_unit.h"
#include "support/test_session.h"

namespace morvel::entry {
namespace {

using survey::table;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

const QString kSchool = "370102001001";

class Entry : public testing::Test {
protected:
    Entry() {
        // The register holds 3年制 and 12岁 with their suffixes, while the rows saved from it are
        // expected to carry the bare 3 and 12.
        test.append("pxj11", {{"xxdm", kSchool}, {"xxmc", "一中"}, {"gdnz", "3年制"}, {"rxnl", "12岁"}});
        CurrentUnit(*test, table("pxj11")).pick(kSchool);
    }

    support::TestSession test;
};

TEST_F(Entry, NewRowsComeFromTheCatalogueAndReachTheTableOnlyWhenSaved) {
    UnitRows rows(*test, table("pxj31"));
    EXPECT_THAT(test.column("pxj31", "bh"), IsEmpty());

    rows.save();

    EXPECT_EQ(test.column("pxj31", "bhname"), table("pxj31").rows);
    // Row codes are padded to two digits, so the ninth and tenth rows read 09 and 10.
    EXPECT_EQ(test.column("pxj31", "bh").mid(8, 2), QStringList({"09", "10"}));
    EXPECT_THAT(test.column("pxj31", "xxmc"), Each("一中"));
    EXPECT_THAT(test.column("pxj31", "gdnz"), Each("3"));
    EXPECT_THAT(test.column("pxj31", "rxnl"), Each("12"));
}

TEST_F(Entry, OddRowsStayInStoredOrderAndAreLockedByTheirOwnCode) {
    // The blank code still takes up index 1, which puts the second 01 at index 3. Column 6 is
    // locked for 08 at index 0 but open for 01.
    for (const char* code : {"08", "", "01", "01"}) {
        test.append("pxj2", {{"xxdm", kSchool}, {"bh", code}});
    }
    // A row of another unit, also without a row code; the purge below removes it along with the
    // blank one above.
    test.append("pxj2", {{"xxdm", "370102001002"}});

    UnitRows rows(*test, table("pxj2"));
    EXPECT_FALSE(rows.setFigure(0, 6, "5"));
    EXPECT_TRUE(rows.setFigure(3, 6, "5"));
    rows.save();
    purgeEmptyRows(*test, table("pxj2"));

    EXPECT_THAT(test.column("pxj2", "bh"), ElementsAre("08", "01", "01"));
    EXPECT_THAT(test.column("pxj2", "x6"), ElementsAre("0", "0", "5"));
}

TEST_F(Entry, RowsThatAnotherProgramMarkedForDeletionAreNeitherShownNorKept) {
    for (const char* code : {"01", "02", "03"}) {
        test.append("pxj2", {{"xxdm", kSchool}, {"bh", code}, {"x1", "4"}});
    }
    support::markForDeletion(*test, "pxj2", 1);

    UnitRows rows(*test, table("pxj2"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.text(1, "bh"), "03");
    rows.save();
    EXPECT_THAT(test.column("pxj2", "bh"), ElementsAre("01", "03"));

    // The marked row stays in the file, behind the first.
    support::markForDeletion(*test, "pxj2", 0);
    // Record numbers count marked rows too: 02 still holds number 1, so 03 is number 2.
    support::markForDeletion(*test, "pxj2", 2);
    EXPECT_EQ(UnitRows(*test, table("pxj2")).figure(0, 1), "");  // anew from the catalogue
}

// The fixture's school was registered before; another program marked that record and registered it anew.
TEST_F(Entry, ARegisterRecordThatAnotherProgramMarkedForDeletionIsNotTheUnit) {
    support::markForDeletion(*test, "pxj11", 0);
    CurrentUnit current(*test, table("pxj11"));
    EXPECT_FALSE(current.isRegistered(kSchool));
    rebuildPickList(*test, table("pxj11"));
    EXPECT_EQ(pickList(*test).size(), 0);

    // The code is the same as the marked record's, so only the name tells which of the two was
    // read.
    test.append("pxj11", {{"xxdm", kSchool}, {"xxmc", "二中"}});
    current.set(kSchool);
    EXPECT_EQ(test->xxflag1().text("xxmc"), "二中");
    rebuildPickList(*test, table("pxj11"));
    EXPECT_EQ(pickList(*test).size(), 1);
}

TEST_F(Entry, AFigureIsTakenExactlyOrNotAtAll) {
    const struct {
        const char *table, *typed, *shown;
    } cases[] = {
        {"pxj2", "-12", "-12"},
        {"pxj2", "0", ""},
        {"pxj2", "3.0", "3"},
        {"pxj2", "3.5", "7"},
        {"pxj2", "3.001", "7"},
        {"pxj2", "1-2", "7"},
        {"pxj2", "-", "7"},
        {"pxj2", "1234567890123", "7"},
        {"pxj2", "123456789012", "123456789012"},
        {"pfj12", "", "0"},
        {"pxj611", "3.5", "3.50"},
        {"pxj611", "3.456", "7.00"},
        {"pxj611", "1234567890", "7.00"},
    };
    for (const auto& each : cases) {
        UnitRows rows(*test, table(each.table));
        // The 7 goes in first, so a refused entry shows as 7 left standing. In pxj2, 3.0 becomes 3
        // but 3.5 is refused, and twelve digits fit where thirteen do not.
        rows.setFigure(0, 1, "7");
        rows.setFigure(0, 1, each.typed);
        EXPECT_EQ(rows.figure(0, 1), each.shown) << each.typed;
    }
}

TEST_F(Entry, ThePickListFollowsItsRegisterInCodeOrder) {
    const auto offered = [this](const QString& unitRegister) {
        rebuildPickList(*test, table(unitRegister));
        QStringList names;
        for (const store::RecordView unit : pickList(*test)) {
            names << unit.text(table(unitRegister).nameField());
        }
        return names;
    };
    // Appended after the fixture's 370102001001 but lower in code, so 二中 coming first proves the
    // order is by code and not by record.
    test.append("pxj11", {{"xxdm", "370101001001"}, {"xxmc", "二中"}});
    test.append("zxj11", {{"xxdm", "370101001001"}, {"xxmc", "二中"}});
    test.append("zxj11", {{"xxdm", kSchool}, {"xxmc", "职中"}});

    EXPECT_THAT(offered("pxj11"), ElementsAre("二中", "一中"));
    EXPECT_THAT(offered("zxj11"), ElementsAre("二中", "职中"));
    EXPECT_THAT(offered("pfj11"), IsEmpty());
}

}  // namespace
}  // namespace morvel::entry
