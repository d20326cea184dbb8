/*
 * Exercises the exchange of survey tables with Excel workbooks in both directions. Most tests
 * write a workbook by an export, from short lines of text or as raw sheet XML, and read it back
 * through an Import, which checks the workbook when it is made and changes the store at its
 * commit. They hold the two sides to one rule: a table comes back byte for byte, or it is refused
 * with the place of the fault and nothing is taken. Others cover failing disks, the reports on
 * progress, and how a change in the register sheet spreads to the other tables.
 */
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <cmath>
#include <map>
#include <set>

#include "progs/check/run.h"
#include "progs/exchange/takings.h"
#include "progs/sum/generators.h"
#include "progs/upkeep/recoding.h"
#include "sample/sample.h"
#include "sheets/calc.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "sheets/workbook_reader.h"
#include "sheets/workbooks.h"
#include "sheets/zip_entry.h"
#include "support/disks.h"
#include "support/fake_programs.h"
#include "support/files.h"

namespace morvel::sheets {
namespace {

using survey::Family;
using survey::table;
using survey::TableList;
using testing::ElementsAre;
using testing::HasSubstr;

// In these lines a bar parts the cells and a leading quote marks a cell as text; one without it is
// a number. The eight columns run from A to H, so x1 is column D.
const QString kHeading = "'xxdm|'xxmc|'bh|'x1|'x2|'x3|'x4|'x5";

class Sheets : public testing::Test {
protected:
    // The first code begins with a zero, which a cell read as a number would lose. The years in
    // gdnz differ so that a test can see from which school a value was filled in.
    void registerSchools() {
        test.append("zxj11", {{"xxdm", "010102001001"}, {"xxmc", "一中"}, {"xz", "4111"}, {"gdnz", "3年制"}});
        test.append("zxj11", {{"xxdm", "370102001002"}, {"xxmc", "二中"}, {"xz", "4113"}, {"gdnz", "4年制"}});
    }

    // Takes the raw bytes of the records, so that a comparison also covers padding and fields that
    // a test does not name.
    std::vector<std::string> recordsOf(const TableList& tables) {
        std::vector<std::string> records;
        for (const survey::TableDef* each : tables) {
            for (const store::RecordView record : test->open(*each)) {
                records.emplace_back(record.data(), record.schema().recordSize());
            }
        }
        return records;
    }

    // Empties the tables before the import, so that records left in place cannot pass for imported
    // ones. The import runs against the same session, and on success the store is as it was, which
    // lets callers go on with another workbook.
    void expectRoundTrip(const TableList& tables, const QString& workbook) {
        const std::vector<std::string> before = recordsOf(tables);
        store::Transaction clearing(test->store());
        for (const survey::TableDef* each : tables) {
            clearing.rewrite(each->path);
        }
        clearing.commit();
        Import(*test, tables, workbook).commit();
        EXPECT_EQ(recordsOf(tables), before);
    }

    // Covers the reading as well as the commit, since either may refuse. Where nothing is refused
    // the data really is imported, and the answer is "no failure".
    std::string importFailure(const QString& code = "zxj2") {
        return failureOf([&] { Import(*test, {&table(code)}, path).commit(); });
    }

    // A workbook whose one sheet has this XML, or another part.
    void writeSheetXml(const QByteArray& xml, const char* part = "xl/worksheets/sheet1.xml") {
        writeParts({{part, xml}});
    }

    // A workbook of one sheet with these parts in place of its own.
    void writeParts(const std::vector<std::pair<const char*, QByteArray>>& parts) {
        writeLines(path, "zxj2", {});
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, nullptr);
        for (const auto& [part, xml] : parts) {
            zip_file_add(archive, part, zip_source_buffer(archive, xml.constData(), xml.size(), 0),
                         ZIP_FL_OVERWRITE);
        }
        ASSERT_EQ(zip_close(archive), 0);
    }

    support::TestSession test;
    const QString path = test->root().path("xls/book.xlsx");
};

TEST_F(Sheets, CodesAreTextFiguresAreNumbersAndNothingIsAFormula) {
    test.append("zxj632", {{"xxdm", "010102001001"},
                           {"xxmc", "=1+1"},
                           {"bh", "01"},
                           {"bhname", "  <r>&</r>"},
                           {"xxsx", "<r>x</r>"},
                           {"x1", "123456789.07"}});
    test->year1().set({{"year1", "2005"}, {"year2", "2006"}});
    // The angle brackets and the ampersand must come through as characters, the leading blanks
    // must stay, and the name that looks like a sum must stay text. Empty figures are written as
    // 0, empty texts as empty cells.
    const QString row = "'010102001001|'=1+1|'01|'  <r>&</r>|123456789.07|0|0|0|0|0|||'<r>x</r>";

    exportTables(*test, {&table("zxj632")}, path, Heading::FieldNames);
    EXPECT_THAT(
        linesOf(path),
        ElementsAre("1: 'xxdm|'xxmc|'bh|'bhname|'x1|'x2|'x3|'x4|'x5|'x6|'xz|'xzxx|'xxsx", "2: " + row));

    exportTables(*test, {&table("zxj632")}, path, Heading::Captions);
    // With captions three lines stand above the figures, namely title, school year and columns, so
    // the same record moves from row 2 to row 4.
    const Lines lines = linesOf(path);
    EXPECT_THAT(lines, ElementsAre("1: '" + table("zxj632").caption, "2: '（2005—2006学年初）", testing::_,
                                   "4: " + row));
    EXPECT_TRUE(lines[2].startsWith("3: '学校代码|'学校名称|'编号|'编号名称|'1.固定资产总值(万元)|"));
}

TEST_F(Sheets, AHeadedSheetNamesEachGroupOverItsColumnsAndComesBack) {
    test.append("pfj11", {{"distcode", "370102000000"}, {"distname", "历下区"}});
    const int rows = table("pfj12").rowCount();  // an import takes a unit's rows only whole
    for (int row = 1; row <= rows; ++row) {
        test.append("pfj12", {{"distcode", "370102000000"},
                              {"distname", "历下区"},
                              {"bh", QString::number(row).rightJustified(2, '0')},
                              {"bhname", table("pfj12").rows[row - 1]},
                              {"x2", QString::number(row + 2)}});
    }
    exportTables(*test, {&table("pfj12")}, path, Heading::Captions);
    const Lines lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4 + rows);
    EXPECT_EQ(lines[2], "3: |||||'城市|||'县镇|||'农村");
    EXPECT_TRUE(lines[3].startsWith("4: '单位代码|'单位名称|'编号|'编号名称|'1.合计|'2.教育部门和集体办|"));
    // A page across breaks between the groups, not through one.
    EXPECT_THAT(ZipEntry(path, "xl/worksheets/sheet1.xml").read(1 << 20).toStdString(),
                HasSubstr("<brk id=\"11\""));
    expectRoundTrip({&table("pfj12")}, path);
}

TEST_F(Sheets, AFailedExportKeepsThePreviousWorkbook) {
    support::writeFile(path, "previous");
    // The second table's file is taken away, so the export meets the failure when it has more than
    // one table to write. The listing includes hidden entries, to find a half-written workbook or
    // folder too.
    QFile::remove(test->store().filePath(table("zxj31").path));
    EXPECT_THAT(failureOf([&] {
                    exportTables(*test, {&table("zxj2"), &table("zxj31")}, path, Heading::Captions);
                }),
                HasSubstr("zxj31"));
    EXPECT_EQ(support::readFile(path), "previous");
    EXPECT_THAT(
        QDir(test->root().path("xls")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        ElementsAre("book.xlsx"));
}

// A folder that cannot take a workbook says why, in the store's words: a read-only disk, or a path too long.
TEST_F(Sheets, AFolderThatCannotTakeTheWorkbookSaysWhy) {
    const support::MemoryDisk disk("ro,size=64k");
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QTemporaryDir folder;
    const auto deep = [&](qsizetype room) { return support::deepFolder(folder.path(), room); };
    const char* tooLong = "无法写入工作簿 book.xlsx：路径太长，请缩短目录名称或移到较短的路径下再试。";
    const std::pair<QString, const char*> cases[] = {
        {disk.path() + "/book.xlsx", "无法写入工作簿 book.xlsx：磁盘是只读的，请换用可以写入的磁盘后再试。"},
        // Room for the workbook's name, not for the folder in which it is written beside its place;
        {deep(20) + "/book.xlsx", tooLong},
        // room for that folder, not for the workbook in it.
        {deep(30) + "/book.xlsx", tooLong},
    };
    // The reason is compared as a whole sentence, which also makes sure that it names the workbook
    // and not a folder the clerk has not chosen.
    for (const auto& [workbook, told] : cases) {
        EXPECT_EQ(failureOf([&] { exportTables(*test, {&table("zxj2")}, workbook, Heading::Captions); }),
                  told);
    }
}

// The records are packed into scratch files beside the workbook, and the workbook put together there.
TEST_F(Sheets, ADiskThatFillsUpKeepsThePreviousWorkbook) {
    const support::MemoryDisk disk("size=1m");
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const survey::Kind& kind = survey::kind("pz");
    // The sample has to be large enough for its packed records and workbook to overrun the one
    // megabyte; a much smaller one would fit and the export would succeed.
    sample::fill(*test, kind, 400);
    const QString workbook = disk.path() + "/book.xlsx";
    support::writeFile(workbook, "previous");
    EXPECT_EQ(failureOf([&] {
                  exportTables(*test, survey::tablesWithRegister(kind, Family::School), workbook,
                               Heading::FieldNames);
              }),
              "无法写入工作簿 book.xlsx，请检查磁盘空间和权限。");
    EXPECT_EQ(support::readFile(workbook), "previous");
    EXPECT_THAT(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                ElementsAre("book.xlsx"));
}

// Putting the workbook together from its packed records takes seconds at a province's size: the export
// reports on it, sheet by sheet, up to the whole.
TEST_F(Sheets, AnExportReportsHowFarItHasPutTheWorkbookTogether) {
    const survey::Kind& kind = survey::kind("pz");
    sample::fill(*test, kind, 400);
    std::vector<double> packed;
    test->progress().listen([&](const QString& table, double done) {
        // The reports on putting the workbook together carry the workbook's file name in place of
        // a table's, which is how they are told apart here.
        if (table == "book.xlsx") {
            packed.push_back(done);
        }
    });
    exportTables(*test, survey::tablesWithRegister(kind, Family::School), path, Heading::Captions);
    ASSERT_FALSE(packed.empty());
    EXPECT_TRUE(std::ranges::is_sorted(packed));
    // A report strictly between the first and the whole is asked for, as a bar that jumps from
    // start to end would pass the other two checks.
    EXPECT_TRUE(std::ranges::any_of(packed, [&](double done) { return done > packed.front() && done < 1; }));
    EXPECT_EQ(packed.back(), 1);
}

// So that a large table does not hold the bar for long at one place.
TEST_F(Sheets, EachTableTakesItsShareOfTheFillingByItsRecords) {
    sample::fill(*test, survey::kind("pz"), 40);
    const TableList tables = {&survey::table("pxj11"), &survey::table("pxj43")};
    std::map<QString, double> begun;
    // try_emplace keeps the first share heard for a name, so begun holds where each table starts
    // on the bar, not where it ends.
    test->progress().listen([&](const QString& table, double done) { begun.try_emplace(table, done); });
    exportTables(*test, tables, path, Heading::FieldNames);
    // Each record is a step, and putting the workbook together a twenty-fourth as many; a table reports
    // after its first record.
    const double first = static_cast<double>(test->open(*tables[0]).size()) + 1;
    const double records = first + static_cast<double>(test->open(*tables[1]).size()) + 1;
    const double steps = records + std::floor(records / 24) + 1;
    EXPECT_NEAR(begun[tables[1]->caption], first / steps, 1.5 / steps);
}

// A sheet of a province's largest table takes seconds to put into the workbook alone.
TEST_F(Sheets, AnExportReportsHowFarItHasPutTheWorkbookTogetherWithinASheet) {
    const survey::Kind& kind = survey::kind("pz");
    sample::fill(*test, kind, 4000);
    // A set counts different shares, so the same value reported again does not help. The whole is
    // left out, because it would come at the end anyway.
    std::set<double> packed;
    test->progress().listen([&](const QString& table, double done) {
        if (table == "book.xlsx" && done < 1) {
            packed.insert(done);
        }
    });
    exportTables(*test, {&survey::table("pxj43")}, path, Heading::FieldNames);
    EXPECT_GE(packed.size(), 4);
}

TEST_F(Sheets, EveryKindComesBackAsItWentAlsoOverSeveralSheets) {
    for (const survey::Kind& kind : survey::kinds()) {
        SCOPED_TRACE(kind.folder.toStdString());
        sample::fill(*test, kind, 4);
        // The county tables are made by summing the schools just filled in, so that the county
        // family below has records to send out and back.
        sum::grade(*test, sum::transcribedTables(kind), survey::Level::County);
        sum::grade(*test, {&survey::registerOf(kind, Family::Comprehensive)}, survey::Level::County);
        for (const Family family : {Family::School, Family::County}) {
            const TableList tables = survey::tablesWithRegister(kind, family);
            exportTables(*test, tables, path, Heading::FieldNames);
            expectRoundTrip(tables, path);
            // The last argument, 6, makes the sheets so short that the register needs a second
            // one, whose name ends in (2). The round trip below then shows that the parts are
            // joined again on import.
            exportTables(*test, tables, path, Heading::Captions, 6);
            if (family == Family::School) {
                EXPECT_TRUE(WorkbookReader(path).sheets().contains(kind.sign + "基11 (2)"));
            }
            expectRoundTrip(tables, path);
        }
    }
}

TEST_F(Sheets, EveryTableHasSheetNamesOfItsOwn) {
    for (const survey::Kind& kind : survey::kinds()) {
        TableList tables;
        for (const survey::TableDef& each : survey::allTables()) {
            if (each.kind == &kind) {
                tables.push_back(&each);
            }
        }
        exportTables(*test, tables, path, Heading::Captions);
        // Sheets that shared a name could not both be in the workbook, so as many sheets as tables
        // means that the names differ.
        EXPECT_EQ(WorkbookReader(path).sheets().size(), std::ssize(tables));
    }
}

TEST_F(Sheets, WhatCalcHasSavedComesBackToo) {
    sample::fill(*test, survey::kind("zz"), 5);
    const TableList tables = survey::tablesWithRegister(survey::kind("zz"), Family::School);
    exportTables(*test, tables, path, Heading::Captions);
    expectRoundTrip(tables, savedByCalc(path, "xlsx", test->root().path("temp")));

    exportTables(*test, tables, path, Heading::FieldNames);
    const QString xls = savedByCalc(path, "xls", test->root().path("temp"));
    ASSERT_TRUE(isXls(xls));
    expectRoundTrip(tables, xls);

    // Cut to 3000 bytes, the .xls is put under the .xlsx name, and it must still be called damaged
    // rather than read in part.
    support::writeFile(path, support::readFile(xls).left(3000));
    EXPECT_THAT(importFailure(), HasSubstr("已损坏"));
}

// Calc takes seconds to start and to convert a workbook: meanwhile the import tells a few times a second that
// it waits for it, so that the window paints. Calc here starts only after the third time.
TEST_F(Sheets, AnXlsImportTellsThatItWaitsWhileCalcConvertsIt) {
    sample::fill(*test, survey::kind("zz"), 2);
    exportTables(*test, {&table("zxj2")}, path, Heading::FieldNames);
    const QString xls = savedByCalc(path, "xls", test->root().path("xls"));
    const QString go = test->root().path("temp/go");
    // The real Calc is looked up before the script takes its name; afterwards the search could
    // find the script, which would then start itself. The .xls above is made earlier for the same
    // reason.
    const QByteArray calc = QFile::encodeName(QStandardPaths::findExecutable(kCalcProgram));
    support::FakePrograms programs;
    programs.keepRealOnes();
    // Waits for the go file, then hands its arguments to the real Calc. After 600 turns of 0.05
    // seconds, about half a minute, it gives up with an error, so an import that does not report
    // fails the test and does not hang it.
    programs.add(kCalcProgram, "for i in $(seq 600); do [ -e '" + QFile::encodeName(go) + "' ] && exec '" +
                                   calc + "' \"$@\"; sleep 0.05; done; exit 1");
    int waits = 0;
    test->progress().listen([&](const QString& step, double done) {
        if (done == survey::Progress::kUnknownShare) {
            EXPECT_EQ(step, "book.xls");
            // Equality, not "at least", so that the go file is written once, at the third report.
            if (++waits == 3) {
                support::writeFile(go, "");
            }
        }
    });
    const Import import(*test, {&table("zxj2")}, xls);
    ASSERT_EQ(import.tables().size(), 1);
    EXPECT_EQ(import.tables().front().rows, test->open(table("zxj2")).size());
    EXPECT_GE(waits, 3);
}

TEST_F(Sheets, ImportReplacesOnlyItsUnitsWholeAndCompletesShortRows) {
    registerSchools();
    test.append("zxj2", {{"xxdm", "010102001001"}, {"xxmc", "一中"}, {"bh", "01"}, {"x1", "7"}});
    test.append("zxj2", {{"xxdm", "370102001002"}, {"bh", "01"}, {"x1", "8"}});
    test.append("zxj2", {{"xxdm", "370102001002"}, {"bh", "03"}, {"x1", "9"}});
    // The columns stand in reverse order under mixed spellings, below a line of title, with a
    // blank line among the rows. A code and a row number come as numbers, others as text with
    // blanks around them, and 2.0000000000000004 must be taken as the whole number 2.
    Lines lines{"'班数", "'X5|'x4|'x3|'x2|'1.合计|'编号|'XXDM|'编号名称",
                "||||2.0000000000000004|1|370102001002|'别的名称", "", "||||' 5 |'02|' 370102001002"};
    for (int row = 3; row <= 8; ++row) {
        lines << QString("||||%1|'%2|'370102001002").arg(row * 10).arg(survey::rowCode(row));
    }
    writeLines(path, "Sheet1", lines);

    Import import(*test, {&table("zxj2")}, path);
    // Eight rows are found in the workbook, and two records of that school, 01 and 03, will give
    // way to them. Up to the commit the store still shows the old figures.
    EXPECT_THAT(import.tables(), ElementsAre(testing::FieldsAre(&table("zxj2"), 8, 2)));
    EXPECT_THAT(test.column("zxj2", "x1"), ElementsAre("7", "8", "9"));
    import.commit();
    // The 7 belongs to the other school and stays. The 2 and the 5 come from the untidy rows and
    // 30 to 80 from the loop.
    EXPECT_THAT(test.column("zxj2", "x1"), ElementsAre("7", "2", "5", "30", "40", "50", "60", "70", "80"));
    EXPECT_EQ(test.column("zxj2", "bh"), Lines({"01", "01", "02", "03", "04", "05", "06", "07", "08"}));
    // Name, years and row names are filled in from the register and the catalogue: the "别的名称" in
    // the sheet is not taken, and "4年制" gives 4. The other school's record keeps its empty fields,
    // as it was not in the workbook.
    EXPECT_EQ(test.column("zxj2", "xxmc"), Lines({"一中"}) + Lines(8, "二中"));
    EXPECT_EQ(test.column("zxj2", "gdnz"), Lines({""}) + Lines(8, "4"));
    EXPECT_EQ(test.column("zxj2", "bhname"), Lines({""}) + test->catalogue().rowNames(table("zxj2")));

    // A unit's rows come whole: the entry form could not add the missing ones later.
    lines.removeAt(5);
    // The later line goes first so that the earlier one keeps its place. What is left out is rows
    // 02 and 03, and the refused import leaves the 1 + 8 records of the first one.
    lines.removeAt(4);
    writeLines(path, "Sheet1", lines);
    EXPECT_THAT(importFailure(), HasSubstr("工作表“Sheet1”中学校代码“370102001002”缺少编号 02、03 的行"));
    EXPECT_EQ(test.column("zxj2", "x1").size(), 9);
}

TEST_F(Sheets, AFaultIsPlacedAndNothingIsTaken) {
    registerSchools();
    test.append("zxj2", {{"xxdm", "370102001002"}, {"bh", "01"}, {"x1", "8"}});
    // A row the import accepts. Behind the heading it is row 2, so the faulty line that follows it
    // is told as row 3, and the fault cannot be laid to the first one.
    const QString good = "'370102001002||'01|1";
    const std::pair<Lines, std::string> cases[] = {
        {{kHeading, good, "'370102001002||'02|1|'十二"}, "工作表“zxj2”第 3 行 E 列：“十二”不是数字"},
        {{kHeading, good, "'370102001002||'02|'nan"}, "第 3 行 D 列：“nan”不是数字"},
        {{kHeading, good, "'370102001002||'02|1.5"}, "第 3 行 D 列：“1.5”应为整数"},
        {{kHeading, good, "'370102001002||'02|1e12"}, "第 3 行 D 列：“1000000000000”数值过大"},
        {{kHeading, good, "'370102001002||'02|1e300"}, "数值过大"},
        {{kHeading, good, "'370102001002||'09"}, "第 3 行 C 列：职基2 没有编号“09”"},
        {{kHeading, good, "'370102001002|||4"}, "第 3 行 C 列：职基2 没有编号“”"},
        {{kHeading, good, good}, "第 3 行 C 列：370102001002 的编号 01 重复"},
        {{kHeading, good, "10102001001||'01"}, "第 3 行 A 列：学校代码“10102001001”不是 12 位数字"},
        {{kHeading, "||'01|4"}, "第 2 行 A 列：学校代码“”不是 12 位数字"},
        {{kHeading, good, "'370102001003||'01"}, "第 3 行 A 列：学校代码“370102001003”不在代码库中"},
        {{kHeading, "'370102001002|'😀|'01"}, "第 2 行 B 列：“😀”含有换行或无法保存的字符"},
        {{kHeading, "'370102001002|'" + QString(31, u'校') + "|'01"}, "太长"},
        {{kHeading + "|'x6", good}, "第 1 行 I 列：职基2 没有栏目“x6”"},
        {{kHeading + "|'x1", good}, "第 1 行 I 列：栏目“x1”重复"},
        {{kHeading.chopped(4), good}, "缺少栏目“5.四年级”"},
        {{good}, "没有含“xxdm”或“学校代码”的栏目行"},
        {{kHeading}, "没有职基2的数据"},
        {Lines{kHeading} + Lines(50, good), "其余的错误没有列出"},
    };
    // The one figure stored before, 8, must be there after every case: the good row beside a bad
    // one is not taken either.
    for (const auto& [lines, fault] : cases) {
        writeLines(path, "zxj2", lines);
        EXPECT_THAT(importFailure(), HasSubstr(fault));
        EXPECT_THAT(test.column("zxj2", "x1"), ElementsAre("8"));
    }
    // The heading and row are good ones, but the sheet is named for another kind's table, so its
    // data is not taken for this one's.
    writeLines(path, "yxj2", {kHeading, good});
    EXPECT_THAT(importFailure(), HasSubstr("没有职基2的数据"));
}

TEST_F(Sheets, ACellIsTakenOnlyWhereTheEntryFormTakesIt) {
    registerSchools();
    QString heading = "'xxdm|'bh";
    // The heading is built for the table's full width because an import asks for its columns; the
    // rows may be shorter and are completed.
    for (int column = 1; column <= table("zxj5").columnCount(); ++column) {
        heading += "|'" + survey::columnField(column);
    }
    // The 5 stands in x1 of row 02, a cell the form shows as a dash. A 0 in such a cell, as in row
    // 01, is no fault, and the second workbook is taken with it.
    writeLines(path, "zxj5", {heading, "'370102001002|'01|0|3", "'370102001002|'02|5"});
    EXPECT_THAT(importFailure("zxj5"),
                HasSubstr("工作表“zxj5”第 3 行 C 列：此格在表上为“—”，不填数，却填了“5”"));
    writeLines(path, "zxj5", {heading, "'370102001002|'01|0|3", "'370102001002|'02|0|4"});
    Import(*test, {&table("zxj5")}, path).commit();
    EXPECT_THAT(test.column("zxj5", "x2"), ElementsAre("3", "4"));
}

TEST_F(Sheets, AStrayCellIsPlacedAndNotPassedOver) {
    // Row 2 is left open so that a stray cell can be put behind the two good ones and the row
    // closed after it. The cells of row 1 have no reference and take the columns in turn.
    QByteArray cells = "<row r='1'>";
    for (const char* name : {"xxdm", "bh", "x1", "x2", "x3", "x4", "x5"}) {
        cells += "<c t='str'><v>" + QByteArray(name) + "</v></c>";
    }
    cells += "</row><row r='2'><c r='A2' t='str'><v>370102001002</v></c><c r='B2' t='str'><v>01</v></c>";
    // A reference must be a column up to XFD and the number of the row it stands in, written
    // plainly. "C7" within row 2, a leading zero, no row number or a fourth letter are faults,
    // even where the cell holds no value.
    const std::pair<QByteArray, std::string> strays[] = {
        {"<c r='XFDZZZZ99999999999'><v>5</v></c>",
         "第 2 行 XFDZZZZ 列：单元格的位置写作“XFDZZZZ99999999999”"},
        {"<c r='C7'><v>5</v></c>", "第 2 行 C 列：单元格的位置写作“C7”，不是这一行中的单元格"},
        {"<c r='AAAA2'/>", "第 2 行 AAAA 列"},
        {"<c r='C02'/>", "第 2 行 C 列"},
        {"<c r='C'><v>5</v></c>", "第 2 行 C 列"},
    };
    for (const auto& [stray, fault] : strays) {
        writeSheetXml("<w><sheetData>" + cells + stray + "</row></sheetData></w>");
        EXPECT_THAT(importFailure(), HasSubstr(fault));
    }
}

TEST_F(Sheets, TheFaceSheetPassesTheRegisterEditorsTestsAndPushesANewName) {
    sample::fill(*test, survey::kind("zz"), 2);
    exportTables(*test, {&table("zxj11")}, path, Heading::FieldNames);
    Lines exported;
    // Cuts the row number off the line, so that the text can be written into a new workbook as it
    // is.
    for (const QString& line : linesOf(path)) {
        exported << line.section(": ", 1);
    }
    const QStringList heading = exported[0].split('|');
    const QString school = test.column("zxj11", "xxdm")[0];
    // Finds the column from the heading of the export, so the expected place stays right when the
    // register gets another column.
    const auto place = [&](const QString& field) {
        return QString("工作表“zxj11”第 2 行 %1 列：").arg(columnName(heading.indexOf("'" + field)));
    };
    // The sheet with one cell of the first school changed.
    const auto changed = [&](const QString& field, const QString& cell) {
        QStringList first = exported[1].split('|');
        first[heading.indexOf("'" + field)] = cell;
        writeLines(path, "zxj11", Lines{exported[0], first.join('|')} + exported.mid(2));
    };
    // The faulty cell and the place told can differ: a school called a county town's is refused at
    // the column of its location, which is still empty. The full-width blank and the capital
    // letter before "dele" check that neither gets the word past the test.
    const struct {
        QString field, cell, faultAt, fault;
    } cases[] = {
        {"xxmc", "", "xxmc", "学校名称为空，请输入学校名称！"},
        {"lb", "'99", "lb", "类别码[99]==> 超界！"},
        {"cx", "'2县镇", "xzxxmc", "县镇学校具体所在地为空，请选择！"},
        {"yzbm", "'25010", "yzbm", "邮政编码非法，请输入邮政编码！"},
        {"xxdm", "'380102001001", "xxdm", "学校代码前2位与您选择的省级码不一致,请重新输入！"},
        // Only the editor can ask whether the school goes with all its rows.
        {"xxmc", "'\u3000Dele", "xxmc", "名称不能以“dele”开头；删除请用代码编辑或数据删除。"},
    };
    const QStringList before = test.column("zxj11", "xxmc");
    for (const auto& each : cases) {
        changed(each.field, each.cell);
        EXPECT_THAT(importFailure("zxj11"), HasSubstr((place(each.faultAt) + each.fault).toStdString()));
        EXPECT_EQ(test.column("zxj11", "xxmc"), before);
    }

    // The nature code is what its columns make up, as the editor saves it.
    const QString nature = test.column("zxj11", "xz")[0];
    // A nature typed into the sheet is not refused but replaced by the one made up from the other
    // columns, so the stored value does not change.
    changed("xz", "'9999");
    Import(*test, {&table("zxj11")}, path).commit();
    EXPECT_EQ(test.column("zxj11", "xz")[0], nature);

    changed("xxmc", "'新的学校");
    Import(*test, {&table("zxj11")}, path).commit();
    const QStringList codes = test.column("zxj2", "xxdm");
    const QStringList names = test.column("zxj2", "xxmc");
    ASSERT_TRUE(codes.contains(school));
    // Comparing two truths checks both directions at once: every row of the school has the new
    // name, and no row of another school has it.
    for (int row = 0; row < codes.size(); ++row) {
        EXPECT_EQ(names[row] == "新的学校", codes[row] == school) << row;
    }
}

// A code registered anew from a workbook is that school's: a package made since is read as its own, and one
// made before the renumbering as the school's that moved.
TEST_F(Sheets, ACodeRegisteredFromAWorkbookIsItsOwnForPackages) {
    sample::fill(*test, survey::kind("zz"), 2);
    // The workbook is written before the renumbering, so it still holds the old code, which the
    // import below registers again.
    exportTables(*test, {&table("zxj11")}, path, Heading::FieldNames);
    const QString school = test.column("zxj11", "xxdm")[0];
    // The first nine digits stay and the last three become 999, which gives a code of the same
    // twelve digits.
    const QString moved = school.left(9) + "999";
    upkeep::Recoding::ofUnit(*test, table("zxj11"), school, moved).commit();
    // Asks under which code a package made at the given moment means the old code. The moments lie
    // an hour before and after now, far enough that the few seconds of the test do not matter.
    const auto readAs = [&](qint64 madeFromNow) {
        return exchange::Takings(test->store(), table("zxj11"))
            .recodings()
            .madeAt(QDateTime::currentDateTime().addSecs(madeFromNow))
            .of(school);
    };
    const qint64 hour = 60 * 60;
    // Checked before the import too, so that the answers below show what the new registration
    // changes and what it leaves.
    EXPECT_EQ(readAs(-hour), moved);
    Import(*test, {&table("zxj11")}, path).commit();
    EXPECT_EQ(readAs(hour), school);
    EXPECT_EQ(readAs(-hour), moved);
}

// A whole workbook whose face sheet gives a school another name and category, while its other sheets still
// show the school as it was, ends as the face sheet alone would: every table follows the register, and the
// full check finds nothing.
TEST_F(Sheets, TheWholeWorkbookCarriesTheFaceSheetsChangeIntoEveryTable) {
    const survey::Kind& kind = survey::kind("zz");
    sample::fill(*test, kind, 2);
    const TableList tables = survey::tablesWithRegister(kind, Family::School);
    // Changes the first register record and returns it as it was, which gives the code to look for
    // and the values to put back.
    const auto change = [&](const QString& field, const QString& value) {
        return support::changeFirst(*test, "zxj11", field, value);
    };
    const store::Record was = change("xxmc", "新的学校");
    const QString school = was.text("xxdm");
    // The sample must not have this category already, or the change would be none. The first two
    // digits of the nature are the category, so both are changed together to fit.
    ASSERT_NE(was.text("lb"), "49");
    const QString nature = "49" + was.text("xz").mid(2);
    change("lb", "49");
    change("xz", nature);
    exportTables(*test, tables, path, Heading::Captions);
    // The store gets the old values back after the export. The changes now stand in the workbook's
    // face sheet alone, and what the tables show afterwards has come through the import.
    for (const char* field : {"xxmc", "lb", "xz"}) {
        change(field, was.text(field));
    }

    Import(*test, tables, path).commit();
    for (const survey::TableDef* each : tables) {
        const QStringList codes = test.column(each->code, "xxdm");
        const QStringList names = test.column(each->code, "xxmc");
        const QStringList natures = test.column(each->code, "xz");
        ASSERT_TRUE(codes.contains(school)) << each->code.toStdString();
        // The other schools are looked at as well: the change must reach each table's rows of this
        // school and stop there.
        for (int row = 0; row < codes.size(); ++row) {
            EXPECT_EQ(names[row] == "新的学校", codes[row] == school) << each->code.toStdString() << row;
            EXPECT_EQ(natures[row] == nature, codes[row] == school) << each->code.toStdString() << row;
        }
    }
    // Runs over all units, so that a record which fits its own table but no longer the register
    // would be reported.
    check::run(*test, check::checkedTables(kind, Family::School), check::Units::All);
    EXPECT_THAT(test->messages().lines(), testing::IsEmpty());
}

TEST_F(Sheets, AFaultInOneTableKeepsAllOut) {
    test.append("zxj11", {{"xxdm", "370102001002"}});
    // The code ends in three zeros, which the register refuses. As the second school under three
    // heading lines it is told as row 5. The zxj99 record below belongs to a school that is not
    // registered, in row 4 of its sheet.
    test.append("zxj11", {{"xxdm", "370102001000"}});
    test.append("zxj2", {{"xxdm", "370102001002"}, {"bh", "01"}});
    test.append("zxj99", {{"xxdm", "370102001009"}, {"bh", "01"}});
    const TableList tables = survey::tablesWithRegister(survey::kind("zz"), Family::School);
    exportTables(*test, tables, path, Heading::Captions);

    // A second, empty session takes the workbook, so that a record found in it afterwards could
    // have come from this import alone. Both faults are told in one message.
    support::TestSession other;
    EXPECT_THAT(failureOf([&] { Import(*other, tables, path).commit(); }),
                testing::AllOf(HasSubstr("“职基11”第 5 行 A 列：学校代码“370102001000”的后三位不应全为零"),
                               HasSubstr("“职基99”第 4 行 A 列")));
    EXPECT_TRUE(other.column("zxj11", "xxdm").isEmpty());
    EXPECT_TRUE(other.column("zxj2", "xxdm").isEmpty());
}

TEST_F(Sheets, ReadsRichTextPrefixesAndCellsWithoutReferences) {
    writeSheetXml(
        "<x:worksheet xmlns:x='x'><x:sheetData><x:row><x:c t='inlineStr'><x:is><x:r><x:t>一</x:t></x:r>"
        "<x:r><x:t>中</x:t></x:r><x:rPh><x:t>yi</x:t></x:rPh></x:is></x:c><x:c/><x:c><x:f>1+2</x:f><x:v>3</"
        "x:v></x:c>"
        "<x:c r='XFD1'><x:v>4</x:v></x:c></x:row></x:sheetData></x:worksheet>");
    // The two runs of text are joined and the reading aid "yi" is left out. The empty cell still
    // takes its column, the formula gives its stored result 3, and the 4 far out in column XFD
    // does not show in the line.
    EXPECT_THAT(linesOf(path), ElementsAre("1: '一中||3"));
}

TEST_F(Sheets, AFormulaWithoutAResultIsNotZero) {
    registerSchools();
    QByteArray heading;
    for (const char* name : {"xxdm", "bh", "x1", "x2", "x3", "x4", "x5"}) {
        heading += "<c t='str'><v>" + QByteArray(name) + "</v></c>";
    }
    // The formula has no stored result, the second cell holds an error and the third a truth
    // value. None may pass as a figure; the code and row number before them are good, so the fault
    // falls on column C.
    for (const QByteArray cell :
         {"<c><f>1+2</f></c>", "<c t='e'><v>#REF!</v></c>", "<c t='b'><v>1</v></c>"}) {
        writeSheetXml("<w><row>" + heading + "</row><row><c><v>3.70102001002E+011</v></c><c><v>1</v></c>" +
                      cell + "</row></w>");
        EXPECT_THAT(importFailure(), HasSubstr("第 2 行 C 列：不是数字或文字"));
    }
}

// A number under a format that shows a date or a time is read as the sheet shows it, and is no figure: a date
// typed into a figure cell is refused as text is.
TEST_F(Sheets, ADateIsReadAsTheSheetShowsItAndIsNoFigure) {
    // A cell's style is a place in cellXfs, counted from 0, which leads to the format. The letters
    // d, m and h stand quoted or escaped in 166 and 167, so those are no dates, and 14, otherwise
    // a date, is declared here as an ordinary number.
    const QByteArray styles =
        "<styleSheet><numFmts>"
        "<numFmt numFmtId='164' formatCode='yyyy\\-mm\\-dd'/><numFmt numFmtId='165' formatCode='[h]:mm'/>"
        "<numFmt numFmtId='166' formatCode='0&quot;天&quot;_d;[Red]\\-0\\d'/>"
        "<numFmt numFmtId='167' formatCode='0.00&quot; m²/h&quot;'/>"
        "<numFmt numFmtId='14' formatCode='General'/></numFmts>"
        "<cellXfs><xf numFmtId='0'/><xf numFmtId='164'/><xf numFmtId='31'/><xf numFmtId='165'/>"
        "<xf numFmtId='166'/><xf numFmtId='22'/><xf numFmtId='14'/><xf "
        "numFmtId='167'/></cellXfs></styleSheet>";
    // Pairs of style and value. Style 9 lies beyond the eight declared, and its 3 is read as a
    // plain number. Day 59 is 28 February 1900 and day 61 is 1 March, because Excel counts a 29
    // February that year did not have. The fraction is the time: 1.25 is day 1 at 06:00.
    const std::pair<int, const char*> cells[] = {{0, "45413"}, {1, "45413"}, {2, "45413.5"}, {3, "1.25"},
                                                 {4, "12"},    {5, "0.5"},   {6, "7"},       {1, "59"},
                                                 {1, "61.75"}, {9, "3"},     {7, "12.5"}};
    QByteArray rows;
    for (const auto& [style, value] : cells) {
        rows += QString("<row><c s='%1'><v>%2</v></c></row>").arg(style).arg(value).toUtf8();
    }
    writeParts({{"xl/worksheets/sheet1.xml", "<w><sheetData>" + rows + "</sheetData></w>"},
                {"xl/styles.xml", styles}});
    EXPECT_THAT(linesOf(path), ElementsAre("1: 45413", "2: 2024-05-01", "3: 2024-05-01 12:00",
                                           "4: 1900-01-01 06:00", "5: 12", "6: 12:00", "7: 7",
                                           "8: 1900-02-28", "9: 1900-03-01 18:00", "10: 3", "11: 12.5"));

    const QByteArray book = ZipEntry(path, "xl/workbook.xml").readAll();
    // Without this text the replacement below would change nothing, and the cases would test the
    // ordinary count.
    ASSERT_TRUE(book.contains("<workbookPr "));
    // A workbook counted from 1904 says so either way; 1,462 days lie between the counts.
    for (const auto& [counts, day] : {std::pair{"1", "2024-05-01"}, std::pair{"true", "2024-05-01"},
                                      std::pair{"0", "2020-04-30"}, std::pair{"false", "2020-04-30"}}) {
        writeParts(
            {{"xl/worksheets/sheet1.xml", "<w><row><c s='1'><v>43951</v></c></row></w>"},
             {"xl/styles.xml", styles},
             {"xl/workbook.xml", QByteArray(book).replace("<workbookPr ", "<workbookPr date1904=\"" +
                                                                              QByteArray(counts) + "\" ")}});
        EXPECT_THAT(linesOf(path), ElementsAre(QString("1: ") + day)) << counts;
    }

    registerSchools();
    QByteArray heading;
    for (const char* name : {"xxdm", "bh", "x1", "x2", "x3", "x4", "x5"}) {
        heading += "<c t='str'><v>" + QByteArray(name) + "</v></c>";
    }
    // The style sits on the figure cell alone. The number 45413 would be a valid count of classes,
    // so it is the date format that gets it refused.
    writeParts(
        {{"xl/worksheets/sheet1.xml",
          "<w><row>" + heading + "</row><row><c t='str'><v>370102001002</v></c><c t='str'><v>01</v></c>" +
              "<c s='1'><v>45413</v></c></row></w>"},
         {"xl/styles.xml", styles}});
    EXPECT_THAT(importFailure(), HasSubstr("第 2 行 C 列：“2024-05-01”不是数字"));
}

TEST_F(Sheets, DamagedAndSwollenWorkbooksAreRefused) {
    const std::string damaged = "文件已损坏，或者不是 EXCEL 工作簿。";
    // Several cases stand at or just past a limit: row 1048576 is allowed and fails merely for
    // want of a heading, while 40,000 characters in a cell are more than 32767. The last one has
    // 400 pieces of 100,000 letters, some 40 MB that pack into a very small file.
    const std::pair<QByteArray, std::string> hostile[] = {
        {"<w><row r='1'><c><v>1</v></c></row>", damaged},
        {"<!DOCTYPE w [<!ENTITY a 'aaaa'>]><w>&a;</w>", damaged},
        {"<w><row><c t='s'><v>7</v></c></row></w>", damaged},
        {"<w><row r='2000000000'/></w>", "工作簿过大：工作表“zxj2”超过 1048576 行。"},
        {"<w><row r='1048576'><c><v>1</v></c></row></w>", "没有含“xxdm”或“学校代码”的栏目行"},
        {"<w><row r='2'/><row r='2'/></w>", damaged},
        {"<w>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) + "</w>", damaged},
        {"<w a='" + QByteArray(1 << 20, 'a') + "'/>",
         "工作簿过大：其中的 xl/worksheets/sheet1.xml 有一项内容超过 256 KB。"},
        {"<w><row><c><v>" + QByteArray(40'000, '1') + "</v></c></row></w>",
         "工作簿过大：其中的 xl/worksheets/sheet1.xml 有单元格的内容超过 32767 个字符。"},
        {"<w>" + ("<a>" + QByteArray(100'000, 'a') + "</a>").repeated(400) + "</w>",
         "工作簿过大：其中的 xl/worksheets/sheet1.xml 解压后大于整个文件的 200 倍，像是压缩炸弹，不予读取。"},
    };
    for (const auto& [xml, refusal] : hostile) {
        writeSheetXml(xml);
        EXPECT_THAT(importFailure(), HasSubstr(refusal)) << xml.left(40).toStdString();
    }
    // The limit is tried from both sides: with 1000 relationships the workbook is refused for its
    // content, with 1001 for their number.
    for (const int parts : {1000, 1001}) {
        QByteArray links;
        for (int part = 0; part < parts; ++part) {
            links += "<Relationship Id='p" + QByteArray::number(part) + "' Target='p'/>";
        }
        writeSheetXml("<Relationships>" + links + "</Relationships>", "xl/_rels/workbook.xml.rels");
        EXPECT_THAT(importFailure(),
                    parts > 1000 ? HasSubstr("工作簿过大：超过 1000 个部分。") : HasSubstr(damaged));
    }

    // The school must be registered, as the undamaged workbook has to be one the import would
    // take; otherwise each round below would be refused for another reason.
    registerSchools();
    writeLines(path, "zxj2", {kHeading, "'370102001002||'01|41"});
    const QByteArray whole = support::readFile(path);
    // Flips one bit in every 23rd byte, one at a time, always from the whole workbook. Some bytes
    // do not matter to the reader, so an import may succeed, but then it must bring exactly the 41
    // and no figure changed on the way.
    for (int at = 0; at < whole.size(); at += 23) {
        QByteArray bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        support::writeFile(path, bytes);
        if (importFailure() == "no failure") {
            EXPECT_THAT(test.column("zxj2", "x1"), ElementsAre("41")) << at;
        }
    }
    // The directory of a zip archive stands at its end, so half a file has lost it.
    support::writeFile(path, whole.left(whole.size() / 2));
    EXPECT_THAT(importFailure(), HasSubstr("文件已损坏"));
}

}  // namespace
}  // namespace morvel::sheets
