/*
 * Runs the generators on a handful of school and county rows and reads back both the tables they
 * write and the lines they report. The first tests make one comprehensive table at a time and look
 * at its unit, row names, population and behaviour when a source is empty or absent. The later
 * ones transcribe and grade by area, where a run replaces rows of earlier runs and must leave
 * alone what it did not write. Rows are put in before the run, since a run reads the tables as
 * they stand. Report lines are compared word for word, spaces included.
 */
#include <QFile>

#include "progs/registers/unit_data.h"
#include "progs/sum/sum_fixture.h"
#include "progs/upkeep/removal.h"
#include "store/error.h"
#include "store/gbk.h"
#include "store/transaction.h"
#include "survey/shared_tables.h"

namespace morvel::sum {
namespace {

using survey::Level;
using survey::table;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using Generators = SumFixture;

// The last row of pxj42 belongs to a school in 370102, and the unit is taken from there: the
// county for levels 4 and 6, the city 370100000000 for level 3. For level 5 and for no level the
// unit stays blank and a line says so, yet the figures are summed all the same. x1 is 5 and not 12
// because pfz422 takes schools whose fourth nature character is 1, and the second school has a 3
// there.
TEST_F(Generators, TheOwnUnitFollowsTheLevelAndTheLastSchool) {
    addSchoolRow("pxj42", "370103001001", "2311", "02", 5);
    addSchoolRow("pxj42", "370102001001", "2313", "02", 7);
    const QString unknown = "请在主管代码库中输入[%1 ]代码及相关信息方可生成正确综表!.";
    const std::tuple<QString, QString, QStringList> cases[] = {
        {"4", "370102000000 东山县 1000000000 5", {}},
        {"6", "370102000000 东山县 1000000000 5", {}},
        {"3", "370100000000 清江市 0000000000 5", {}},
        {"5", "   5", {unknown.arg("乡级")}},
        {"", "   5", {unknown.arg("")}},
    };
    for (const auto& [level, firstRow, lines] : cases) {
        setLevel(level);
        EXPECT_EQ(generated("pfz422"), lines);
        EXPECT_THAT(rows("pfz422", "01", {"distcode", "distname", "sxcode", "x1"}), ElementsAre(firstRow));
        EXPECT_EQ(test.column("pfz422", "bhname"), table("pfj422").rows);
    }
}

// The same rows give different units. pfz21 takes the county of the last row in pxj2, while pfz12
// takes that of 370103001001, which has the highest code but stands in the middle.
TEST_F(Generators, TablesDifferInTheSchoolThatTheyFollow) {
    addSchoolRow("pxj2", "370102001001", "2311", "01", 1);
    addSchoolRow("pxj2", "370103001001", "2911", "01", 1);
    addSchoolRow("pxj2", "370102001002", "2311", "01", 1);
    addSchoolRow("pxj31", "370103001001", "2311", "01", 1);
    for (const auto& [target, unit] :
         {std::pair{"pfz12", "西河县"}, {"pfz21", "东山县"}, {"pfz32", "西河县"}}) {
        EXPECT_THAT(generated(target), IsEmpty());
        EXPECT_THAT(test.column(target, "distname"), Each(QString(unit))) << target;
    }
    // Once pxj33 has a row, pfz32 follows the school there and no longer the one in pxj31.
    addSchoolRow("pxj33", "370102001001", "2311", "01", 1);
    generated("pfz32");
    EXPECT_THAT(test.column("pfz32", "distname"), Each(QString("东山县")));
}

TEST_F(Generators, RowNamesComeFromTheTablesOwnCatalogueRecords) {
    store::Transaction transaction(test->store());
    store::TableEdit& catalogue = transaction.edit(survey::sharedPath("bhxxj"));
    // These come after the usual records. A space before the code does no harm and a later record
    // for a row wins, so rows 02 and 05 get new names. A longer code, a blank row number and a
    // code in capitals change nothing, so rows 01 and 06 keep theirs.
    for (const auto& [code, row, name] : {std::tuple{"pfj41x", "01", "别的表"},
                                          {" pfj41", "02", "代码前有空格"},
                                          {"pfj41", "  ", "没有编号"},
                                          {"pfj41", "05", "后来的名字"},
                                          {"PFJ41", "06", "大写"}}) {
        store::Record entry(catalogue.schema());
        entry.setText("tabcode", code);
        entry.setText("bh", row);
        entry.setText("bhname", name);
        catalogue.append(entry);
    }
    transaction.commit();
    generated("pfz41");
    const QStringList usual = table("pfj41").rows;
    EXPECT_THAT(test.column("pfz41", "bhname").mid(0, 6),
                ElementsAre(usual[0], "代码前有空格", usual[2], usual[3], "后来的名字", usual[5]));
}

// Without schools the table still gets its one record, with a blank unit. With schools from two
// counties the first row decides, so the unit is 370102 and not 370103. The space before the name
// belongs to the expected value.
TEST_F(Generators, TheFaceTableIsTheSupervisorRecordOfTheFirstSchool) {
    EXPECT_THAT(generated("gfz11"), ElementsAre("gxj2 表中无数据，不能生成正确综表!."));
    EXPECT_THAT(test.column("gfz11", "distcode"), ElementsAre(""));

    addSchoolRow("gxj2", "370102001001", "81-1", "01", 1);
    addSchoolRow("gxj2", "370103001001", "81-1", "01", 1);
    EXPECT_THAT(generated("gfz11"), IsEmpty());
    EXPECT_THAT(test.column("gfz11", "distname"), ElementsAre(" 东山县"));
    EXPECT_THAT(test.column("gfz11", "tbr"), ElementsAre("王芳"));
}

TEST_F(Generators, EmptySourcesAreNamedInEachTablesOwnWords) {
    // The wording differs from table to table, down to two spaces, one or none before the last
    // word. These differences are what is tested, so they must not be evened out.
    const std::pair<QString, QString> cases[] = {
        {"pfz12", "pxj2  表"},  {"pfz21", "pxj2 表"},  {"pfz312", "pxj31 表"},       {"pfz313", "pxj31 基表"},
        {"pfz431", "pxj43 表"}, {"pfz434", "pxj43表"}, {"pfz335", "pxj32 pxj33 表"}, {"zfz432", "zxj43 表"}};
    for (const auto& [target, words] : cases) {
        // Further lines may follow the first one, so only that is compared; value(0) gives an
        // empty string if there is none at all.
        EXPECT_EQ(generated(target).value(0), words + "中无数据，不能生成正确综表!.");
        // The table is made in spite of the empty source, with all its rows and zeros in them.
        EXPECT_EQ(test.column(target, "x5"), QStringList(table(target).rowCount(), "0"));
    }
    // A school's record in zxj11 is enough to give zfz99 its unit.
    test.append("zxj11", {{"xxdm", "370103001001"}});
    EXPECT_THAT(generated("zfz99"), IsEmpty());
    EXPECT_THAT(test.column("zfz99", "distname"), Each(QString("西河县")));
}

// Of the two records for row 01 of the own unit the first counts, so x1 is 10 and not 88, and the
// 77 of the other county stays out. x2 is the 4 from x6 of prk, and x5 is the 9 from the school
// table. Row 13 has no population record, which is why the report names number 13.
TEST_F(Generators, ThePopulationComesFromTheOwnUnitsFirstRecord) {
    addSchoolRow("pxj31", "370102001001", "2312", "01", 9);
    const auto addPeople = [&](const QString& unit, int row, const QString& people) {
        test.append("prk", {{"distcode", unit}, {"bh", survey::rowCode(row)}, {"x5", people}, {"x6", "4"}});
    };
    addPeople("370103000000", 1, "77");
    for (int row = 1; row <= 12; ++row) {
        addPeople("370102000000", row, "10");
    }
    addPeople("370102000000", 1, "88");

    // The line shows the row's name as the target stores it, whatever the width of that field.
    const store::Schema usual = test->open(table("pfz313")).schema();
    // The target is created anew with bhname 40 wide and its keys kept, so the row name in the
    // expected line is padded to 40.
    std::vector<store::Field> fields = usual.fields();
    std::ranges::find(fields, "bhname", &store::Field::name)->width = 40;
    store::Transaction narrowing(test->store());
    narrowing.create(table("pfz313").path, store::Schema(fields, usual.keyNames()));
    narrowing.commit();
    EXPECT_THAT(generated("pfz313"),
                ElementsAre("请首先输入[ 县级]->编号[13]的[" + gbk::padded(table("pfj313").rows[12], 40) +
                            "]校内外学龄人口和女生数，方能生成综表"));
    EXPECT_THAT(rows("pfz313", "01", {"x1", "x2", "x5"}), ElementsAre("10 4 9"));
}

// Each round takes one file away, be it a source, a shared table or, in the last case, the target
// itself. The row "old" makes sure that the target holds something that a run could destroy.
TEST_F(Generators, AMissingTableIsNamedAndTheTargetStays) {
    addSchoolRow("pxj31", "370102001001", "2311", "01", 9);
    const std::pair<QString, QString> cases[] = {
        {"pfz32", "data/pz/pzdata/pxj33"},  {"pfz12", "data/pz/pzdata/pxj611"},
        {"pfz311", "data/pz/pzdata/prk"},   {"pfz32", "data/xx/xxlocal/bhxxj"},
        {"pfz32", "data/xx/xxlocal/xxjdm"}, {"pfz32", "data/xx/xxlocal/flag1"},
        {"pfz32", "data/pz/pzdata/pfz32"}};
    for (const auto& [target, lost] : cases) {
        addUnitRow(target, "old", "01", 1);
        const QStringList before = test.column(target, "distcode");
        const QString file = test->store().filePath(lost);
        ASSERT_TRUE(QFile::rename(file, file + ".away"));
        EXPECT_THAT(generated(target),
                    ElementsAre("找不到数据表 " + store::Store::displayName(lost) + "，不能生成正确综表!."));
        // Put back before the target is read, since in the last case it is the target that was
        // away; the next round needs the file as well.
        ASSERT_TRUE(QFile::rename(file + ".away", file));
        EXPECT_EQ(test.column(target, "distcode"), before);
    }
}

class ByArea : public SumFixture {
protected:
    // The schools stand out of order and lie in three counties, two of them in 370102 with 1 and
    // 2, which make 3. The county table already holds a stale 66 for 370102 and a 55 for 370105, a
    // county without schools. No supervisor record exists for 370104, hence the line in
    // unknownCounty.
    ByArea() {
        addSchoolRow("pxj41", "370104001001", "2311", "01", 100);
        addSchoolRow("pxj41", "370102001001", "2311", "01", 1);
        addSchoolRow("pxj41", "370103001001", "2311", "01", 10);
        addSchoolRow("pxj41", "370102002001", "2313", "01", 2);
        addSchoolRow("pxj42", "370102002001", "2313", "02", 7);
        addUnitRow("pfj41", "370105000000", "01", 55);
        addUnitRow("pfj41", "370102000000", "01", 66);
    }

    const survey::TableList tables{&table("pfz41"), &table("pfz421")};
    const QString unknownCounty = "主管代码库中没有单位(370104000000)，请输入其代码及相关信息!.";
};

// The total comes first with no unit code: 100 + 1 + 10 + 2 = 113. The areas follow in the order
// of their codes, not of the school rows, and the unknown county keeps its figure under a blank
// name.
TEST_F(ByArea, ATranscriptionListsTheAreasAfterTheirTotal) {
    EXPECT_THAT(linesOf([&] { transcribe(*test, tables, Level::County); }), ElementsAre(unknownCounty));
    EXPECT_THAT(
        rows("glpfz41", "01", {"distcode", "distname", "x1"}),
        ElementsAre(" 合计 113", "370102000000 东山县 3", "370103000000 西河县 10", "370104000000  100"));
}

TEST_F(ByArea, GradingReplacesItsAreasAndRegistersThem) {
    // The second run must give the same lines and rows as the first; if it added to what the first
    // wrote, each county would appear twice.
    for (int run = 0; run < 2; ++run) {
        // The county without schools is not the run's to remove.
        EXPECT_THAT(linesOf([&] { grade(*test, tables, Level::County); }),
                    ElementsAre(unknownCounty,
                                "单位(370105000000)没有学校，其在 pfj41 中的数据不是分级汇总生成的，未删除"));
        EXPECT_THAT(rows("pfj41", "01", {"distcode", "x1"}),
                    ElementsAre("370105000000 55", "370102000000 3", "370103000000 10", "370104000000 100"));
        // Only 370102 has a row in pxj42, but every county that has schools gets its row in
        // pfj421, with 0 where there is nothing to add.
        EXPECT_THAT(rows("pfj421", "01", {"distname", "x1"}), ElementsAre("东山县 7", "西河县 0", " 0"));
        EXPECT_THAT(test.column("pfj11", "tbr"), ElementsAre("王芳", "", ""));
    }
}

// A county graded by townships, whose schools are withdrawn one after another.
class GradedTownships : public SumFixture {
protected:
    // dist3 confines the run to the county 370102, so 370202101000 is a known unit that lies
    // outside it. Each of the three townships inside has one school, with an entry in gxj11 and a
    // figure in gxj2.
    GradedTownships() {
        test->flag1().set("dist3", "370102000000");
        for (const auto& [code, name] : {std::pair{"370102101000", "东乡"},
                                         {"370102102000", "西乡"},
                                         {"370102104000", "北乡"},
                                         {"370202101000", "外乡"}}) {
            test.append("xxjdm", {{"distcode", code}, {"distname", name}});
        }
        for (const char* school : {"370102101001", "370102102001", "370102104001"}) {
            test.append("gxj11", {{"xxdm", school}, {"xz", "8111"}});
            addSchoolRow("gxj2", school, "8111", "01", 5);
        }
    }

    QStringList graded() {
        return linesOf([&] { grade(*test, gradedTables(survey::kind("gd")), Level::Township); });
    }

    // The units of which the run keeps digests, one for each table that it wrote them in.
    QStringList digested() {
        // The unit's code starts after six other characters of the field. Units are listed as
        // often as they occur, so a count gives the number of tables with a digest.
        QStringList units;
        for (const store::RecordView digest : test->store().open(survey::sharedPath("graded"))) {
            units << digest.text("unit").mid(6);
        }
        return units;
    }

    // Leaves only the schools of the first township.
    void withdraw() {
        store::Transaction transaction(test->store());
        for (const char* table : {"gxj11", "gxj2"}) {
            // The school's entry goes together with its figures; a township is without schools
            // when neither table names one of them.
            transaction.edit(survey::table(table).path).removeIf([](const store::RecordView& row) {
                return !row.text("xxdm").startsWith("370102101");
            });
        }
        transaction.commit();
    }
};

// The first run writes all three townships, then two lose their schools. The second run may delete
// only rows that still are as it wrote them: 370102102000 goes, while 370102104000, altered in
// between, stays and is named in the report.
TEST_F(GradedTownships, ARunRemovesTheRowsItWroteOfAUnitThatHasNoSchoolNow) {
    EXPECT_THAT(graded(), IsEmpty());
    EXPECT_THAT(test.column("gfj11", "distcode"),
                ElementsAre("370102101000", "370102102000", "370102104000"));
    withdraw();
    // What the run cannot have written: a unit of another level, one outside the county, one that came from
    // elsewhere, and the rows of one that were changed since.
    const std::tuple<const char*, const char*, const char*> foreign[] = {
        {"370102000000", "01", "9"},
        {"370202101000", "01", "8"},
        {"370102103000", "01", "7"},
    };
    for (const auto& [unit, row, x1] : foreign) {
        addUnitRow("gfj2", unit, row, QString(x1).toInt());
    }
    {
        store::Transaction transaction(test->store());
        store::TableEdit& edit = transaction.edit(survey::table("gfj2").path);
        // Only x2 of row 01 changes; the unit's other rows are taken out and appended as they
        // were. One altered figure is enough to keep all of them.
        for (const store::RecordView old : test->open(survey::table("gfj2")).find("370102104000")) {
            store::Record changed(old);
            changed.setText("x2", changed.text("bh") == "01" ? "3" : changed.text("x2"));
            edit.remove(old);
            edit.append(changed);
        }
        transaction.commit();
    }

    // The units of another level or county, 370102000000 and 370202101000, are left in place
    // without a line.
    const QStringList expected{
        "单位(370102102000)西乡已没有学校，已从 gfj2、gfj11 中删除分级汇总为其生成的数据",
        "单位(370102103000)没有学校，其在 gfj2 中的数据不是分级汇总生成的，未删除",
        "单位(370102104000)北乡没有学校，其在 gfj2 中的数据不是分级汇总生成的，未删除",
    };
    EXPECT_THAT(graded(), ElementsAreArray(expected));
    EXPECT_EQ(digested().count("370102102000"), 0);
    // x1 of gfj2 counts schools, so a township with one school shows 1 and not the 5 of its school
    // row. The altered rows were appended at the end, so the order is left open.
    EXPECT_THAT(rows("gfj2", "01", {"distcode", "x1"}),
                UnorderedElementsAre("370102101000 1", "370102000000 9", "370202101000 8", "370102103000 7",
                                     "370102104000 1"));
    // A unit whose rows stay keeps its register entry.
    EXPECT_THAT(test.column("gfj11", "distcode"), ElementsAre("370102101000", "370102104000"));
    // Once removed, a unit is not named again; what the run cannot tell is, each time.
    EXPECT_THAT(graded(), ElementsAre(expected[1], expected[2]));
}

// A unit deleted by hand, through its register entry or the removal of its records, leaves no digest.
TEST_F(GradedTownships, AUnitDeletedHereTakesItsDigestsAlong) {
    graded();
    const survey::TableDef& unitRegister = table("gfj11");
    // Two ways to delete a unit: one works inside a transaction that the caller commits, the other
    // commits by itself.
    const std::pair<const char*, std::function<void()>> deletions[] = {
        {"370102102000",
         [&] {
             store::Transaction transaction(test->store());
             registers::deleteUnitRows(*test, transaction, unitRegister, "370102102000");
             transaction.commit();
         }},
        {"370102104000",
         [&] {
             upkeep::Removal(*test, registers::registerAndTables(*test, unitRegister),
                             upkeep::recordsOfUnit("370102104000"))
                 .commit();
         }},
    };
    for (const auto& [unit, deletion] : deletions) {
        // One digest for gfj2 and one for gfj11. Without this condition the 0 after the deletion
        // would prove nothing, and the township that is not deleted must keep its 2.
        ASSERT_EQ(digested().count(unit), 2) << unit;
        deletion();
        EXPECT_EQ(digested().count(unit), 0) << unit;
        EXPECT_EQ(digested().count("370102101000"), 2) << unit;
    }
}

// The county tables are written, whatever becomes of the report, and the clerk reads so first.
TEST_F(GradedTownships, ARunWhoseReportCannotBeKeptSaysFirstWhatItMadeAndRemoved) {
    // The first run leaves the digests by which the second can tell that the rows of both
    // withdrawn townships are its own and may go.
    graded();
    withdraw();
    test->messages().start("title");
    // Only the report's file is closed to writing, so the failure comes after the county tables
    // have been saved.
    QFile(test->store().filePath(survey::sharedPath("xxerr1"))).setPermissions(QFile::ReadOwner);
    EXPECT_THAT([&] { grade(*test, gradedTables(survey::kind("gd")), Level::Township); },
                testing::ThrowsMessage<Error>(testing::StrEq(
                    "已生成 2 个表：gfj2、gfj11。\n"
                    "单位(370102102000)西乡已没有学校，已从 gfj2、gfj11 中删除分级汇总为其生成的数据。\n"
                    "单位(370102104000)北乡已没有学校，已从 gfj2、gfj11 中删除分级汇总为其生成的数据。\n\n"
                    "分级汇总报告未能保存：无法保存 "
                    "\\Morvel\\data\\xx\\xxlocal\\xxerr1.dbf：没有权限，请检查文件和目录的权限。")));
    // The message is borne out by the data: both townships have really gone from the register.
    EXPECT_THAT(test.column("gfj11", "distcode"), ElementsAre("370102101000"));
}

TEST_F(ByArea, GradingThatFailsInItsLastTableChangesNoTable) {
    // The county table of the last entry in tables has room for the unit's code and nothing else,
    // so the run fails when it comes to the figures. By then the first table has been dealt with,
    // yet the old 55 and 66 must still stand and the register must be empty.
    const store::Schema tooNarrow({store::Field::text("distcode", 12)});
    test->store().create(table("pfj421").path, tooNarrow);
    EXPECT_THROW(grade(*test, tables, Level::County), Error);
    EXPECT_THAT(test.column("pfj41", "x1"), ElementsAre("55", "66"));
    EXPECT_THAT(test.column("pfj11", "distcode"), IsEmpty());
}

}  // namespace
}  // namespace morvel::sum
