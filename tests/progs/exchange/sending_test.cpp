/*
 * Checks how a Sending is gathered from a unit's tables and written as a package: which rows it
 * takes, which it refuses, and what a failed write leaves behind. An Office stands for one unit at
 * a given level, with tables that the tests fill directly. Sending::whole and Sending::converted
 * check those tables while gathering, so a refusal over the data comes before a package is
 * written. Then write puts the package into a folder, where a Package opens it or a higher Office
 * takes it in with receiveAll. Gathering and writing are separate steps, so a test can bring in a
 * size limit or a disk fault after the data has been read.
 */
#include <sys/resource.h>

#include <csignal>

#include "progs/exchange/exchange_fixture.h"
#include "progs/exchange/package.h"
#include "support/fails_with.h"
#include "support/faulty_file_system.h"

namespace morvel::exchange {
namespace {

using support::failsWith;
using testing::ElementsAreArray;

TEST(Sending, ConversionPutsTheSumsIntoThePackageOnly) {
    Office county(Level::County);
    // Each call gathers anew, so the same lambda meets a different refusal as the tables below are
    // filled step by step.
    const auto convert = [&] { return Sending::converted(*county, workStudy()); };
    EXPECT_THAT(convert, failsWith("请先进行数据汇总"));
    support::append(*county, "gfz2", wholeUnit("gfz2", "370102000000", "4"));
    support::append(*county, "gfz99", wholeUnit("gfz99", "370102000000"));
    // The county's own row differs from the sum in both code and figure (1 against 4), so the last
    // checks can tell which of the two was sent and whether the county's table was touched.
    county.append("gfj2", {{"distcode", "370102001000"}, {"bh", "01"}, {"x1", "1"}});
    EXPECT_THAT(convert, failsWith("主管代码中没有单位(370102000000)"));
    county.append("gfz11", {{"distcode", "370102000000"}, {"distname", "历下区"}});

    Office province(Level::Province);
    convert().write(province.inbox());
    province.receiveAll(Intake::whole(workStudy(), Family::County));
    // The sum was read from gfz2 but arrives in gfj2, the table in which the receiver keeps the
    // figures of the units below it.
    EXPECT_THAT(figures(*province, "gfj2"), ElementsAre("370102000000=4"));
    EXPECT_THAT(province.column("gfj11", "distname"), ElementsAre("历下区"));
    // Still the one row from above: had the conversion gone through the county's own gfj2,
    // 370102000000=4 would stand here too.
    EXPECT_THAT(figures(*county, "gfj2"), ElementsAre("370102001000=1"));

    // A row with a number but no distcode is enough to stop a conversion that succeeded a moment
    // ago.
    county.append("gfz2", {{"bh", "02"}});
    EXPECT_THAT(convert, failsWith("没有单位代码"));
}

// The sums take their stamp from the last school stored, which a root holding other counties' schools may
// put outside the user's area; then every table of the package would be empty under another unit's name.
TEST(Sending, ConversionRefusesSumsStampedWithAUnitOutsideTheUsersArea) {
    // A stamp passes when it begins with the area of the user's level. The county's area is
    // 370102, so neither 370202000000 nor the wider 370100000000 passes; the district's is 3701,
    // which admits 370102000000 but not 370202000000; the province's is 37, which shuts out
    // 410000000000.
    const std::tuple<Level, const char*, bool> cases[] = {
        {Level::County, "370102000000", true},    {Level::County, "370202000000", false},
        {Level::County, "370100000000", false},   {Level::District, "370102000000", true},
        {Level::District, "370202000000", false}, {Level::Province, "410000000000", false},
    };
    for (const auto& [level, stamp, sent] : cases) {
        Office office(level);
        office.append("gfz11", {{"distcode", stamp}, {"distname", "长原县"}});
        // The stamp is entered as a unit even where it lies outside the area, so the refusal
        // expected below rests on the area and not on an unknown code.
        office.append("xxjdm", {{"distcode", stamp}, {"distname", "长原县"}});
        support::append(*office, "gfz2", wholeUnit("gfz2", stamp, "4"));
        const auto convert = [&] { return Sending::converted(*office, workStudy()); };
        if (sent) {
            const Manifest manifest = convert().manifest();
            EXPECT_EQ(manifest.sender, stamp);
            // The manifest lists the rows under the table they are meant for, gfj2, although they
            // were gathered from gfz2.
            EXPECT_EQ(
                std::ranges::find(manifest.tables, &survey::table("gfj2"), &Manifest::Entry::table)->records,
                survey::table("gfj2").rowCount());
        } else {
            EXPECT_THAT(convert, failsWith(QString("综表的单位代码(%1)不在本单位所辖范围（%2）内，不能转换")
                                               .arg(stamp, office->boundingArea())
                                               .toStdString()))
                << stamp;
        }
    }
}

// The lines between the heading and the advice of a refusal.
std::vector<std::string> refusedUnits(const std::function<Sending()>& gather) {
    // Only an Error is turned into lines; when nothing is thrown the result is empty. The message
    // must have at least one line after its heading, because the last line is dropped as the
    // advice: a heading, one unit and the advice give one line.
    try {
        gather();
    } catch (const Error& error) {
        std::vector<std::string> lines;
        for (const QString& line : error.message().split('\n').mid(1)) {
            lines.push_back(line.toStdString());
        }
        lines.pop_back();
        return lines;
    }
    return {};
}

// Another program may mark a row, or add one twice; the receiver refuses such a unit, and so its package.
TEST(Sending, RefusesEveryUnitWhoseRowsAreNotItsTablesFullSetEachOnce) {
    struct Case {
        std::vector<int>
            marked;  // positions in stored order: two rows of each of 001, 002, 003 and 410102001001
        std::vector<support::Values> added;
        // The expected lines in the order of the message; an empty list means that the gathering
        // must succeed.
        std::vector<std::string> refused;
    };
    const auto row = [](const QString& school, const QString& code) {
        return support::Values{{"xxdm", school}, {"bh", code}};
    };
    // Position 2 is row 01 of 370102001002, and position 3 its row 02. The lines follow the order
    // of the codes, not that in which rows were added: 003 is added before 001 yet named last. A
    // number found three times still gives one line. Marked rows do not count, so with 0 and 1
    // marked and 02 added twice, 001 lacks 01 and has 02 twice.
    const Case cases[] = {
        {{}, {}, {}},
        {{2}, {}, {"工基2 中，学校(370102001002)缺少编号 01 的行"}},
        {{}, {row("370102001003", "02")}, {"工基2 中，学校(370102001003)的编号 02 重复"}},
        {{3},
         {row("370102001003", "01"), row("370102001001", "02"), row("370102001001", "02")},
         {"工基2 中，学校(370102001001)的编号 02 重复", "工基2 中，学校(370102001002)缺少编号 02 的行",
          "工基2 中，学校(370102001003)的编号 01 重复"}},
        {{0, 1},
         {row("370102001001", "02"), row("370102001001", "02")},
         {"工基2 中，学校(370102001001)缺少编号 01 的行", "工基2 中，学校(370102001001)的编号 02 重复"}},
        // Not sent, so not refused.
        {{6}, {row("410102001001", "02")}, {}},
    };
    for (const auto& [marked, added, refused] : cases) {
        Office township(Level::Township);
        for (const char* code : {"370102001001", "370102001002", "370102001003", "410102001001"}) {
            township.addSchool(code, 1);
        }
        // The marks are set while the table holds just the eight rows that the positions count.
        for (const int position : marked) {
            support::markForDeletion(*township, "gxj2", position);
        }
        support::append(*township, "gxj2", added);
        const auto gather = [&] { return Sending::whole(*township, workStudy(), Family::School); };
        EXPECT_THAT(refusedUnits(gather), ElementsAreArray(refused));
        if (refused.empty()) {
            // Gathering again outside refusedUnits proves that nothing was thrown. The one unit
            // left out is 410102001001, counted once however many rows it has.
            EXPECT_EQ(gather().leftOut(), 1);
        } else {
            EXPECT_THAT(gather, failsWith("以下单位的数据行不全或有重复，上级无法接收，没有上报：\n"));
        }
    }
}

TEST(Sending, ConversionRefusesSumsWhoseRowsAreNotTheFullSetEachOnce) {
    Office county(Level::County);
    county.append("gfz11", {{"distcode", "370102000000"}, {"distname", "历下区"}});
    support::append(*county, "gfz2", wholeUnit("gfz2", "370102000000", "4"));
    const auto convert = [&] { return Sending::converted(*county, workStudy()); };
    EXPECT_THAT(refusedUnits(convert), ElementsAre());

    // Position 1 is the unit's second row, number 02. With 01 added again the unit still has two
    // live rows, so a check of their count alone would let it through.
    support::markForDeletion(*county, "gfz2", 1);
    county.append("gfz2", {{"distcode", "370102000000"}, {"bh", "01"}});
    EXPECT_THAT(refusedUnits(convert), ElementsAre("工综2表 中，单位(370102000000)缺少编号 02 的行",
                                                   "工综2表 中，单位(370102000000)的编号 01 重复"));
    EXPECT_THAT(convert, failsWith("不能转换"));
}

// At a province, reading the tables takes seconds, and packing them the most of a write.
TEST(Sending, ReportsItsProgressThroughTheReadingOfEveryTableAndThroughThePacking) {
    Office county(Level::County);
    std::vector<support::Values> registered;
    std::vector<support::Values> rows;
    // 3000 schools with two rows each make 6000 rows of gxj2, enough for a report in the middle of
    // the table. School 1 gets the code 370102000001.
    for (int school = 1; school <= 3000; ++school) {
        const QString code = QString("370102%1").arg(school, 6, 10, QChar('0'));
        registered.push_back({{"xxdm", code}, {"xxmc", "工读学校"}});
        for (const support::Values& row : wholeUnit("gxj2", code, QString::number(school))) {
            rows.push_back(row);
        }
    }
    support::append(*county, "gxj11", registered);
    support::append(*county, "gxj2", rows);
    std::vector<std::pair<QString, double>> reports;
    county->progress().listen([&](const QString& table, double done) { reports.emplace_back(table, done); });

    const Sending sending = Sending::whole(*county, workStudy(), Family::School);
    const survey::TableList tables = survey::tablesWithRegister(workStudy(), Family::School);
    ASSERT_EQ(reports.size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // The share is that of the tables before this one: with four tables it would run 0, 0.25,
        // 0.5, 0.75 and not reach 1. The doubles can be compared exactly because the expected
        // value comes from a single division, not from added steps.
        EXPECT_EQ(reports[i], std::pair(tables[i]->caption, static_cast<double>(i) / tables.size()));
    }

    // The listener is still attached, so the reports of the reading must go before those of the
    // writing are judged.
    reports.clear();
    sending.write(county.inbox());
    EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &std::pair<QString, double>::second));
    EXPECT_EQ(reports.front(), std::pair(tables.front()->caption, 0.0));
    EXPECT_EQ(reports.back(), std::pair(sending.fileName(), 1.0));
    // The rows of a large table are reported while they are written, every few thousand.
    EXPECT_EQ(std::ranges::count(reports, survey::table("gxj2").caption, &std::pair<QString, double>::first),
              2);
    // Reports made during packing carry the package's file name, while those made during the
    // writing of a table carry its caption.
    const auto packing = std::ranges::count_if(reports, [&](const auto& report) {
        return report.first == sending.fileName() && report.second > 0.2 && report.second < 0.9;
    });
    EXPECT_GT(packing, 10);
}

TEST(Sending, AFailureLeavesNoFileAndKeepsTheEarlierOne) {
    Office school(Level::School);
    const QString folder = school->root().path("上报");
    EXPECT_THAT([&] { school.sendSchools(folder); }, failsWith("没有数据"));
    school.addSchool("370102001001", 1);
    EXPECT_THAT([&] { school.sendSchools(folder + "/absent"); }, failsWith("数据没有上报"));
    const QString earlier = school.sendSchools(folder);

    // A limit on the size of files stands in for a full disk.
    school.addSchool("370102001002", 2);
    // Gathered before the limit is set, so that only the write can run into it.
    const Sending sending = Sending::whole(*school, workStudy(), Family::School);
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it
    // again afterwards.
    const rlimit small{600, usual.rlim_max};
    // By default SIGXFSZ ends the process. Ignored, it lets the write that passes the limit return
    // an error, which the code under test can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The outcome is kept and checked after the limit is restored, since the limit holds for the
    // whole process, including a test log written to a file.
    bool failed = false;
    try {
        sending.write(folder);
    } catch (const Error&) {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, handler);

    EXPECT_TRUE(failed);
    // Hidden files are listed too, so a partial file under a hidden name would show.
    EXPECT_THAT(QDir(folder).entryList(QDir::Files | QDir::Hidden), ElementsAre("gxj_370102001001_2005.zip"));
    // One row means the earlier package, gathered before the second school was added.
    EXPECT_EQ(Package(earlier, folder).table(survey::table("gxj11")).size(), 1);
    EXPECT_TRUE(QDir(school->root().path("temp")).isEmpty());
}

// Drive A fails in each step of taking the package: its write, its sync, its rename or the folder's sync.
TEST(Sending, APackageThatDriveAFailsToTakeIsNotLeftThereAndTheBoxNamesTheCause) {
    // Shared with the session, so that the test can arm a fault while the session uses the file
    // system.
    const auto files = std::make_shared<support::FaultyFileSystem>();
    support::TestSession school(files);
    school->flag1().set({{"level1", "6"}, {"dist3", "370102000000"}});
    school->year1().set("year1", "2005");
    school.append("gxj11", {{"xxdm", "370102001001"}, {"xxmc", "工读学校"}});
    support::append(*school, "gxj2", wholeUnit("gxj2", "370102001001", "1"));
    const QTemporaryDir driveA;
    const Sending sending = Sending::whole(*school, workStudy(), Family::School);
    const QString path = driveA.filePath(sending.fileName());

    int steps = 0;
    // Each round lets one more step succeed before the fault, until a write meets none. The
    // increment also runs after that last round, so steps ends as the number of failing steps plus
    // one: four failures and one success give 5.
    for (bool failed = true; failed; ++steps) {
        // Put back each round, because a late failure may have removed it.
        support::writeFile(path, "earlier");
        files->arm(driveA.path(), support::FaultyFileSystem::Fault::Error, steps, driveA.path());
        try {
            sending.write(driveA.path());
            failed = false;
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), QString("无法写入 %1：磁盘故障。数据没有上报。").arg(path));
        }
        // Steps are counted from 0, so -1 disarms the fault before the folder is examined.
        files->arm(driveA.path(), support::FaultyFileSystem::Fault::Error, -1);
        const QStringList left = QDir(driveA.path()).entryList(QDir::Files | QDir::Hidden);
        if (failed) {
            // The earlier package stays until the new one has taken its name; then neither does.
            EXPECT_TRUE(left.isEmpty() ||
                        (left == QStringList{sending.fileName()} && support::readFile(path) == "earlier"))
                << steps << ": " << left.join(' ').toStdString();
        } else {
            EXPECT_EQ(left, QStringList{sending.fileName()});
            EXPECT_EQ(Package(path, driveA.path()).table(survey::table("gxj2")).size(), 2);
        }
    }
    EXPECT_GE(steps, 5) << "its write, its sync, its rename and the folder's sync each failed once";
}

TEST(Sending, APackageHoldsOnlyTheUnitsOfItsUsersArea) {
    for (const auto& [level, area] : {std::pair{Level::School, "370102"},
                                      {Level::Township, "370102"},
                                      {Level::County, "370102"},
                                      {Level::District, "3701"},
                                      {Level::Province, "37"},
                                      {Level::Country, "37"}}) {
        Office office(level);
        // This code begins with 41 and so lies outside even the widest area listed, 37; alone, it
        // leaves nothing to send at any of the levels.
        office.addSchool("410102001001", 1);
        EXPECT_THAT([&] { Sending::whole(*office, workStudy(), Family::School); },
                    failsWith(QString("没有本单位所辖范围（%1）内的数据").arg(area).toStdString()));
        office.addSchool("370102001001", 2);
        const Sending sending = Sending::whole(*office, workStudy(), Family::School);
        EXPECT_EQ(sending.manifest().area, area);
        EXPECT_EQ(sending.leftOut(), 1);
        EXPECT_EQ(Package(sending.write(office.inbox()), office.inbox()).table(survey::table("gxj2")).size(),
                  survey::table("gxj2").rowCount());
    }
}

TEST(Sending, ASchoolsTranscriptionsComeFromItsOwnSchool) {
    Office school(Level::School);
    school.addSchool("370102001001", 1);
    // The lines of a transcription are groups, here of a township.
    school.append("glgxj2", {{"xxdm", "370102001000"}, {"bh", "01"}, {"x1", "1"}});
    Office county(Level::County);
    Sending::transcriptions(*school, workStudy(), Family::School).write(county.inbox());
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(HasSubstr("->已接收 工读学校(370102001001)的工读学校基表过录表")));
    EXPECT_THAT(figures(*county, "glgxj2"), ElementsAre("370102001000=1"));
}

// Marked in the middle of the table, where the header's count of records cannot hide it.
TEST(Sending, LeavesOutRecordsMarkedForDeletion) {
    Office township(Level::Township);
    for (const auto& [code, figure] :
         {std::pair{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}}) {
        township.addSchool(code, figure);
    }
    QFile table(township->store().filePath(survey::table("gxj2").path));
    ASSERT_TRUE(table.open(QIODevice::ReadWrite));
    const QByteArray records = table.readAll();
    // The space before the code is the record's deletion mark, and a star there marks it as
    // deleted. Only that one byte is overwritten, so the offsets found in the copy read beforehand
    // stay right for the file.
    for (qsizetype at = records.indexOf(" 370102001002"); at >= 0;
         at = records.indexOf(" 370102001002", at + 1)) {
        table.seek(at);
        table.write("*");
    }
    // Closing flushes the marks to the file before the township reads the table.
    table.close();

    Office county(Level::County);
    {
        Package package(township.sendSchools(county.inbox()), county->root().path("temp"));
        // The two rows of each school that stays.
        EXPECT_EQ(package.table(survey::table("gxj2")).size(), 4);
    }
    county.receiveAll();
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1", "370102001003=3"));
}

}  // namespace
}  // namespace morvel::exchange
