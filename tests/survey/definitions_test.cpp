/*
 * Checks the table definitions that are built in, and how definition files are parsed. Some tests
 * walk all the tables, so a new one is covered without a change here, and a failure prints its
 * code. Others pin known values of single tables, and these need a change when such a definition
 * does.
 */
#include "survey/definitions.h"

#include <QFileInfo>

#include "store/error.h"
#include "store/gbk.h"
#include "support/fails_with.h"
#include "support/test_session.h"
#include "survey/built_in.h"
#include "survey/data_file.h"
#include "survey/text_fields.h"

namespace morvel::survey {
namespace {

using ::testing::HasSubstr;

TEST(Definitions, EveryTableFileIsListedByItsKind) {
    // Goes from the files to the tables, so a definition file whose base name finds no table fails
    // here.
    for (const QString& path : builtInFiles("data").filter("/tables/")) {
        EXPECT_NE(findTable(QFileInfo(path).completeBaseName()), nullptr) << path.toStdString();
    }
}

TEST(Definitions, EveryRowNameFitsTheCatalogue) {
    for (const TableDef& table : allTables()) {
        for (const QString& row : table.rows) {
            EXPECT_TRUE(gbk::canEncode(row) && gbk::length(row) <= kNameWidth && !row.trimmed().isEmpty())
                << (table.code + " " + row).toStdString();
        }
        EXPECT_LE(table.catalogue.size(), 6) << table.code.toStdString();
    }
}

TEST(Definitions, EveryChainTargetIsATableOfTheSameFamily) {
    for (const TableDef& table : allTables()) {
        for (const QString& form : {table.form.previous, table.form.next}) {
            if (!form.isEmpty()) {
                // The loop variable hides the function `table`, hence the qualified call. The last
                // character of a form is not part of the table's code and is cut off before the
                // lookup.
                const TableDef& target = survey::table(form.chopped(1));
                EXPECT_TRUE(target.kind == table.kind && target.family == table.family) << form.toStdString();
            }
        }
    }
}

TEST(Definitions, ATableIsFoundUnderEverySpellingOfItsPath) {
    // Letter case, the extension, the kind of slash and the leading root folder must all make no
    // difference; a bare code works too.
    for (const char* name :
         {"zxj2", "ZXJ2.DBF", R"(\Morvel\data\ZZ\ZZdata\Zxj2)", "data/zz/zzdata/zxj2.dbf"}) {
        EXPECT_EQ(table(name).path, "data/zz/zzdata/zxj2");
    }
    EXPECT_THROW(table("zxj3"), Error);
}

TEST(Definitions, ASummedTableHasItsSourcesLayoutInWiderFields) {
    EXPECT_EQ(table("pfz21").rows, table("pfj21").rows);
    EXPECT_EQ(table("gfz99").catalogue, "gxj99");
    // A sum can need more digits than any of the values added, so the same field must be wider
    // here.
    EXPECT_GT(table("gfz99").schema().field("x1").width, table("gxj99").schema().field("x1").width);
    EXPECT_FALSE(table("xrk").hasField("sxcode"));
}

TEST(Definitions, LockedCellsAreRowsTimesColumns) {
    const TableDef& classes = table("pxj2");
    // The two cells beside it show that neither row 8 nor column 6 is locked as a whole.
    EXPECT_TRUE(classes.isLocked(8, 6));
    EXPECT_FALSE(classes.isLocked(8, 5));
    EXPECT_FALSE(classes.isLocked(7, 6));
}

TEST(Definitions, ColumnGroupsSpanRunsOfRealColumnsInOrder) {
    for (const TableDef& table : allTables()) {
        // Columns count from 1, so starting at 0 lets a group begin at the first. After a group
        // over 2 to 6, the next must begin at 7 or later: gaps are allowed, overlaps are not.
        int after = 0;
        for (const ColumnGroup& group : table.groups) {
            EXPECT_TRUE(!group.name.isEmpty() && after < group.first && group.first <= group.last &&
                        group.last <= table.columnCount())
                << table.code.toStdString();
            // The folding is the name with soft breaks in it, and showing it must give back the
            // plain name.
            EXPECT_TRUE(!group.name.contains('|') && shown(group.folding()) == group.name)
                << table.code.toStdString();
            after = group.last;
        }
    }
    const TableDef& schools = table("pfz12");
    // Column 1 lies in no group, which gives an empty name and not an error.
    EXPECT_EQ(QStringList({schools.groupOf(1), schools.groupOf(2), schools.groupOf(7), schools.groupOf(10)}),
              QStringList({"", "城市", "县镇", "农村"}));
    EXPECT_EQ(table("yfj212").groupOf(13), "在园(班)人数");
    EXPECT_EQ(table("yfj213").groupOf(7), "入班人数");
    EXPECT_EQ(table("yfj213").groupFoldingOf(7), QString("入班|人数").replace('|', kSoftBreak));
}

TEST(Definitions, AMistakeNamesItsFileAndLine) {
    // The misspelt key stands on the second line, and the name given to the parser is the one that
    // the message must quote.
    const toml::table file = toml::parse("rows = []\ncolums = []", std::string("data/pz/tables/new.toml"));
    EXPECT_THAT(
        [&] {
            allowKeys(file, {"rows", "columns"});
        },
        support::failsWith("data/pz/tables/new.toml:2: "));
    // With a limit of 8, both 0 and 9 are out of range; the others are empty, descending, doubly
    // ranged, missing an item or no number.
    for (const char* set : {"", "0", "3-2", "1-2-3", "1,,2", "9", "x"}) {
        EXPECT_FALSE(NumberSet::parse(set, 8)) << set;
    }
}

}  // namespace
}  // namespace morvel::survey
