#include <QDir>
#include <QtEndian>
#include <set>

#include "driver/driver.h"
#include "progs/compare/comparison.h"
#include "progs/compare/totals.h"
#include "progs/sum/generators.h"
#include "sample/sample.h"
#include "store/transaction.h"
#include "support/files.h"
#include "support/test_session.h"

namespace morvel::compare {
namespace {

using survey::Family;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

// Row 01 of a unit named after its code.
void put(survey::Session& session, const QString& table, const QString& code, support::Values figures) {
    const survey::TableDef& definition = survey::table(table);
    figures.insert(
        figures.begin(),
        {{definition.codeField(), code}, {definition.nameField(), "名" + code.right(1)}, {"bh", "01"}});
    support::append(session, table, {figures});
}

// Copies the table to `file` in last year's folder.
void keepForLastYear(survey::Session& session, const QString& table, const QString& file) {
    const QString copy = session.root().path("上年数据") + "/" + file;
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(session.store().filePath(survey::table(table).path), copy));
}

// The same, and empties it.
void retire(survey::Session& session, const QString& table, const QString& file) {
    keepForLastYear(session, table, file);
    store::Transaction transaction(session.store());
    transaction.rewrite(survey::table(table).path);
    transaction.commit();
}

QStringList linesOf(const test::Screen& screen) {
    QStringList lines;
    for (const QStringList& row : screen.rows) {
        lines << row.join('|').trimmed();
    }
    return lines;
}

QStringList growthReport(test::Driver& driver) {
    driver.menu({"数据校验", "与上年数据对照(格式二)", "与上年数据对照"});
    QStringList lines = linesOf(driver.click("是"));
    driver.click("退出");
    lines.removeAll("");
    return lines;
}

// Kindergarten 1 changes, 2 has closed and 3 is new.
class TwoYears : public ::testing::Test {
protected:
    void SetUp() override {
        driver.enter("幼儿园", "县级", "学校基表");
        survey::Session& session = driver.session();
        put(session, "yxj2", "370102001001", {{"x1", "10"}, {"x7", "0"}, {"x13", "300"}, {"x19", "90"}});
        put(session, "yxj2", "370102001002", {{"x1", "2"}});
        put(session, "yxj31", "370102001001", {{"x1", "10"}, {"x3", "8"}});
        retire(session, "yxj2", "YXJ2.DBF");
        retire(session, "yxj31", "data/ye/yedata/yxj31.dbf");
        put(session, "yxj2", "370102001003", {{"x1", "3"}});
        put(session, "yxj2", "370102001001", {{"x1", "12"}, {"x7", "5"}, {"x13", "200"}, {"x19", "90"}});
        put(session, "yxj31", "370102001001", {{"x1", "20"}, {"x3", "8"}});
    }

    QString lastYear(const QString& file) { return driver.folder() + "/上年数据/" + file; }

    test::Driver driver;
};

TEST_F(TwoYears, FormatOneShowsTheOverallTotalsAndEachUnits) {
    const test::Screen screen = driver.menu({"数据校验", "与上年数据对照(格式一)"});
    EXPECT_EQ(screen.form, "sndzqye");
    EXPECT_EQ(screen.headers.join('|'), "学校代码|学校名称|指标|本年|上年|增减|增长率(%)|说明");
    EXPECT_THAT(linesOf(screen), IsSupersetOf<QString>({
                                     "|合计|园数|2|2|0|0.00|",
                                     "|合计|班数|15|12|3|25.00|",
                                     "370102001001|名1|在园人数|200|300|-100|-33.33|",
                                     "370102001001|名1|入园人数|5|0|5||",
                                     "370102001002|名2|班数|0|2|-2|-100.00|减少，本年无数据",
                                     "370102001003|名3|班数|3|0|3||新增，上年无数据",
                                 }));
    EXPECT_FALSE(driver.click("退出").busy);
}

// The gauge moves through this year's tables and then last year's, the lines of the units and their commit.
TEST_F(TwoYears, FormatOneMovesTheGaugeThroughEachTableOfBothYears) {
    std::vector<double> shares;
    driver.session().progress().listen([&](const QString&, double done) { shares.push_back(done); });
    driver.menu({"数据校验", "与上年数据对照(格式一)"});
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_EQ(shares.back(), 1);
    const std::set<double> reading(shares.begin(),
                                   std::ranges::find_if(shares, [](double share) { return share >= 0.8; }));
    EXPECT_GE(reading.size(), 4);
    EXPECT_TRUE(std::ranges::any_of(reading, [](double share) { return share > 0.4; }));
    EXPECT_FALSE(driver.click("退出").busy);
}

TEST_F(TwoYears, FormatTwoReportsWhatPassesTheWarningValues) {
    // The classes have grown by just the usual 20%.
    EXPECT_THAT(
        growthReport(driver),
        ElementsAre("[幼儿教育学校基表与上年数据对照报告]",
                    "学校(370102001001)名1->入园人数 本年[5] 上年[0]==>超过警示值[20%]",
                    "学校(370102001001)名1->在园人数 本年[200] 上年[300] 增长率[-33.33%]==>超过警示值[20%]",
                    "学校(370102001001)名1->教职工数 本年[20] 上年[10] 增长率[100.00%]==>超过警示值[20%]",
                    "学校(370102001002)名2==>减少，本年无数据", "学校(370102001003)名3==>新增，上年无数据",
                    "***本次检测共有[ 5 ]条警示信息***"));

    driver.menu({"数据校验", "与上年数据对照(格式二)", "输入增长率警示值"});
    for (const auto& [total, value] : {std::pair{"班数", "19.5"}, {"在园人数", "40"}, {"教职工数", ""}}) {
        driver.click(total);
        driver.key("Ctrl+A");
        driver.key("Delete");
        driver.type(value);
    }
    EXPECT_FALSE(driver.click("确定").busy);
    const QStringList report = growthReport(driver);
    EXPECT_EQ(report.at(1),
              "学校(370102001001)名1->班数 本年[12] 上年[10] 增长率[20.00%]==>超过警示值[19.5%]");
    EXPECT_EQ(report.last(), "***本次检测共有[ 4 ]条警示信息***");
}

TEST_F(TwoYears, ATableThatCannotBeReadCostsALineAndOnlyItsOwnTotals) {
    const QString staff = lastYear("data/ye/yedata/yxj31.dbf");
    const auto expectProblem = [&](const QString& why) {
        const QStringList report = growthReport(driver);
        EXPECT_THAT(report.at(1).toStdString(),
                    AllOf(HasSubstr("yxj31->上年数据无法对照"), HasSubstr(why.toStdString())));
        EXPECT_EQ(report.filter("教职工数").size(), 0);
        EXPECT_EQ(report.filter("在园人数").size(), 1);
    };
    QDir().mkpath(lastYear("data/2003/yedata"));
    QFile::copy(staff, lastYear("data/2003/yedata/yxj31.dbf"));
    expectProblem("多个");
    QDir(lastYear("data/2003")).removeRecursively();
    // A record whose flag is a NUL byte, and a unit code with control bytes, are read as the store reads
    // them.
    const QByteArray good = support::readFile(staff);
    QByteArray spoilt = good;
    spoilt[qFromLittleEndian<quint16>(good.constData() + 8)] = '\0';
    support::writeFile(staff, spoilt);
    expectProblem(R"(\Morvel\上年数据\data\ye\yedata\yxj31.dbf 已损坏或不是数据表)");
    // A unit code with control bytes is refused as a package's is, and shows none.
    support::writeFile(staff, QByteArray(good).replace("370102001001", "3701\x01\x02\x1b[2J01"));
    expectProblem(R"(\Morvel\上年数据\data\ye\yedata\yxj31.dbf 中的单位代码含有非法字符)");
    support::writeFile(staff, good);
    QFile::resize(staff, QFileInfo(staff).size() - 20);
    expectProblem("损坏");
    QFile::remove(staff);
    expectProblem("没有 yxj31.dbf");

    EXPECT_THAT(
        linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"})),
        Contains(R"(|合计|教职工数|20||||yxj31->上年数据无法对照：\Morvel\上年数据\中没有 yxj31.dbf)"));
}

TEST_F(TwoYears, ATableThatFailsHalfwayCountsNoSchools) {
    QFile::remove(lastYear("data/ye/yedata/yxj31.dbf"));
    QFile file(lastYear("YXJ2.DBF"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll().replace(" 300", " ***");
    file.seek(0);
    file.write(bytes);
    file.close();
    const QStringList lines = linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"}));
    EXPECT_THAT(lines.first().toStdString(), testing::StartsWith("|合计|园数|2||||yxj2->上年数据无法对照"));
    EXPECT_TRUE(lines.filter("新增").isEmpty());
}

// Where last year's table lies: one copy, in any folder, is read; of several, none is, and all are named.
// Only within a copy of a whole install root are the tables in its own last-year folder older still.
TEST_F(TwoYears, OfSeveralCopiesOfATableNoneIsReadAndEachIsNamed) {
    const QByteArray table = support::readFile(lastYear("YXJ2.DBF"));
    QFile::remove(lastYear("YXJ2.DBF"));
    const QString several =
        R"(yxj2->上年数据无法对照：\Morvel\上年数据\中有多个 yxj2.dbf，请只保留一个：\Morvel\上年数据\)";
    const std::pair<QStringList, QString> layouts[] = {
        {{"data/ye/yedata/yxj2.dbf", "YXJ2.DBF"},
         several + R"(YXJ2.DBF、\Morvel\上年数据\data\ye\yedata\yxj2.dbf)"},
        {{"a/yxj2.dbf", "b/YXJ2.dbf"}, several + R"(a\yxj2.dbf、\Morvel\上年数据\b\YXJ2.dbf)"},
        {{"yxj2.dbf", "旧/上年数据/yxj2.dbf"},
         several + R"(yxj2.dbf、\Morvel\上年数据\旧\上年数据\yxj2.dbf)"},
        {{"Morvel/DATA/ye/yedata/yxj2.dbf", "Morvel/上年数据/yxj2.dbf",
          "Morvel/上年数据/data/ye/yedata/yxj2.dbf"},
         ""},
        {{"data/ye/yedata/yxj2.dbf", "上年数据/YXJ2.DBF"}, ""},
    };
    for (const auto& [files, refusal] : layouts) {
        SCOPED_TRACE(files.join(' ').toStdString());
        // Only the first is a table: what reads another says that it is damaged.
        for (const QString& file : files) {
            QDir().mkpath(QFileInfo(lastYear(file)).path());
            support::writeFile(lastYear(file), file == files.first() ? table : "older");
        }
        EXPECT_THAT(linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"})),
                    Contains("|合计|班数|15|" + (refusal.isEmpty() ? "12|3|25.00|" : "|||" + refusal)));
        driver.click("退出");
        for (const QString& file : files) {
            QFile::remove(lastYear(file));
        }
    }
}

// Units are met in every table of the totals, so that the count of them, and who is new or gone, take all.
TEST_F(TwoYears, AUnitCountAndWhoIsNewNeedEveryTable) {
    QFile::remove(lastYear("YXJ2.DBF"));
    const QString missing = R"(yxj2->上年数据无法对照：\Morvel\上年数据\中没有 yxj2.dbf)";
    const QStringList lines = linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"}));
    EXPECT_THAT(lines,
                IsSupersetOf<QString>({"|合计|园数|2||||" + missing, "|合计|教职工数|20|10|10|100.00|",
                                       "370102001003|名3|园数|1||||", "370102001003|名3|教职工数|0|0|0||"}));
    EXPECT_TRUE(lines.filter("新增").isEmpty());
    driver.click("退出");
    const QStringList report = growthReport(driver);
    EXPECT_THAT(report, Contains(missing));
    EXPECT_TRUE(report.filter("新增").isEmpty()) << report.join('\n').toStdString();
}

// A damaged table of this year is told under 本年 alone, and last year's copy of it is compared as read.
TEST_F(TwoYears, ADamagedTableOfThisYearIsToldUnderThisYear) {
    const QString staff = driver.session().store().filePath(survey::table("yxj31").path);
    QByteArray spoilt = support::readFile(staff);
    spoilt[qFromLittleEndian<quint16>(spoilt.constData() + 8)] = '\0';
    support::writeFile(staff, spoilt);
    const QString damaged =
        R"(yxj31->本年数据无法对照：\Morvel\data\ye\yedata\yxj31.dbf 已损坏或不是数据表（记录标志无效），请换用完好的文件。)";

    const QStringList report = growthReport(driver);
    EXPECT_THAT(report.filter("yxj31"), ElementsAre(damaged));
    EXPECT_TRUE(report.filter("减少").isEmpty()) << report.join('\n').toStdString();
    const QStringList lines = linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"}));
    EXPECT_THAT(lines,
                IsSupersetOf<QString>({"|合计|园数||2|||" + damaged, "|合计|教职工数||10|||" + damaged,
                                       "|合计|班数|15|12|3|25.00|", "370102001001|名1|专任教师数||8|||",
                                       "370102001002|名2|班数|0|2|-2|-100.00|"}));
}

// Another program's tables, whose figures are wider than ours: the rows of last year would add up to more
// than a figure can hold, by just enough to wrap around to 3, within one kindergarten or over all. The first
// figure that our field cannot hold refuses the table before anything is summed.
TEST_F(TwoYears, LastYearsFiguresThatAddUpBeyondWhatAFigureHoldsAreAnErrorOfTheirTable) {
    survey::Session& session = driver.session();
    const store::Schema wide({store::Field::text("xxdm", 12), store::Field::text("xxmc", 40),
                              store::Field::text("bh", 2), store::Field::number("x1", 20, 2),
                              store::Field::number("x7", 20, 2), store::Field::number("x13", 20, 2),
                              store::Field::number("x19", 20, 2)});
    const auto writeLastYear = [&](bool oneKindergarten) {
        store::Transaction transaction(session.store());
        store::TableEdit& foreign = transaction.create("temp/foreign", wide);
        store::Record row(wide);
        row.setText("bh", "01");
        row.setNumber("x13", 200);
        // 2^64 + 300 hundredths in all.
        for (int school = 1; school <= 19; ++school) {
            row.setText("xxdm", QString("3701020010%1").arg(oneKindergarten ? 1 : school, 2, 10, QChar('0')));
            row.setNumber("x1", *Decimal::parse(school < 19 ? "9999999999999999" : "4467440737095537.16"));
            foreign.append(row);
        }
        transaction.commit();
        QFile::remove(lastYear("YXJ2.DBF"));
        ASSERT_TRUE(QFile::copy(session.store().filePath("temp/foreign"), lastYear("YXJ2.DBF")));
    };

    const QString problem =
        R"(yxj2->上年数据无法对照：\Morvel\上年数据\YXJ2.DBF 中，学校(370102001001)编号 01 的 列1 位数过多)";
    for (const bool oneKindergarten : {true, false}) {
        SCOPED_TRACE(oneKindergarten);
        writeLastYear(oneKindergarten);
        const QStringList report = growthReport(driver);
        EXPECT_EQ(report.at(1), problem);
        EXPECT_TRUE(report.filter("班数").isEmpty()) << report.join('\n').toStdString();
        EXPECT_TRUE(report.filter("在园人数").isEmpty());
        EXPECT_EQ(report.filter("教职工数").size(), 1);
        EXPECT_THAT(
            linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"})),
            IsSupersetOf<QString>({"|合计|班数|15||||" + problem, "|合计|在园人数|200||||" + problem}));
        driver.click("退出");
    }
}

// Last year's tables are held to what a package's tables are: a row code that is none of the table's (as a
// spreadsheet writes "1" for "01"), a repeated row (two files appended), a code field of another type, a
// figure that our field cannot hold. Such a table is not compared, and the lines name its file and why.
TEST_F(TwoYears, LastYearsTableThatAPackageCouldNotBringIsNotCompared) {
    survey::Session& session = driver.session();
    const store::Schema ours = survey::table("yxj2").schema();
    const auto withFields = [&](std::vector<store::Field> replaced) {
        std::vector<store::Field> fields = ours.fields();
        for (const store::Field& field : replaced) {
            *std::ranges::find(fields, field.name, &store::Field::name) = field;
        }
        return store::Schema(fields);
    };
    struct Case {
        store::Schema schema;
        std::vector<std::pair<const char*, const char*>> rows;  // of kindergarten 1: bh, x1
        const char* why;
    };
    const Case kCases[] = {
        {ours, {{"1", "10"}}, "学校(370102001001)的编号 1 不是本表的编号"},
        {ours, {{"01", "10"}, {"01", "10"}}, "学校(370102001001)的编号 01 重复"},
        {withFields({store::Field::number("x1", 10, 2)}),
         {{"01", "12.5"}},
         "学校(370102001001)编号 01 的 列1 不是整数"},
        {withFields({store::Field::number("xxdm", 12), store::Field::number("bh", 2)}),
         {{"1", "10"}},
         "字段 xxdm 的类型不对"},
    };
    for (const auto& [schema, rows, why] : kCases) {
        SCOPED_TRACE(why);
        store::Transaction transaction(session.store());
        store::TableEdit& foreign = transaction.create("temp/foreign", schema);
        store::Record row(schema);
        for (const auto& [code, classes] : rows) {
            row.setText("xxdm", "370102001001");
            row.setText("bh", code);
            row.setNumber("x1", *Decimal::parse(classes));
            foreign.append(row);
        }
        transaction.commit();
        QFile::remove(lastYear("YXJ2.DBF"));
        ASSERT_TRUE(QFile::copy(session.store().filePath("temp/foreign"), lastYear("YXJ2.DBF")));

        const QString problem = QString(R"(yxj2->上年数据无法对照：\Morvel\上年数据\YXJ2.DBF 中%1%2)")
                                    .arg(QString(why).startsWith("字段") ? "" : "，", why);
        const QStringList report = growthReport(driver);
        EXPECT_EQ(report.at(1), problem);
        EXPECT_TRUE(report.filter("班数").isEmpty()) << report.join('\n').toStdString();
        EXPECT_EQ(report.filter("教职工数").size(), 1);
        const QStringList tabulated = linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"}));
        EXPECT_THAT(tabulated,
                    IsSupersetOf<QString>({"|合计|班数|15||||" + problem, "370102001001|名1|班数|12||||",
                                           "|合计|教职工数|20|10|10|100.00|"}));
        driver.click("退出");
    }
}

TEST(YearComparison, CountyTablesWithoutLastYearsDataAreNeitherCleanNorNew) {
    test::Driver driver;
    driver.enter("特殊教育", "省级", "县（乡）基表");
    retire(driver.session(), "tfj31", "tfj31.dbf");
    put(driver.session(), "tfj31", "370102000000", {{"x1", "7"}});
    EXPECT_THAT(growthReport(driver).mid(3),
                ElementsAre(R"(tfj31->上年数据无法对照：\Morvel\上年数据\tfj31.dbf 表中无数据)",
                            "***本次检测共有[ 3 ]条警示信息***"));

    driver.menu({"数据校验", "与上年数据对照(格式一)"});
    const test::Screen screen = driver.click("是");
    EXPECT_EQ(screen.form, "sndzxf");
    EXPECT_THAT(linesOf(screen), Contains("370102000000|名0|教职工数|7||||"));
}

// A table of this year that holds none of the user's units, while another does, is held to be 0 and compared
// with last year's copy as read: 0 where that holds none either. Not where that copy is missing, nor where
// nothing at all is typed this year, which is no year to compare yet.
TEST(YearComparison, ATableLeftEmptyThisYearIsComparedWithLastYearsCopyAsRead) {
    const QString empty = R"(yxj31->上年数据无法对照：\Morvel\上年数据\yxj31.dbf 表中无数据)";
    const struct {
        const char* what;
        bool typed;         // this year's classes
        const char* staff;  // last year's, or "" for none, or nullptr for no copy
        QStringList shown;
    } cases[] = {
        {"nothing typed", false, "", {"|合计|班数|0|10|-10|-100.00|", "|合计|教职工数|0||||" + empty}},
        {"both empty", true, "", {"|合计|班数|12|10|2|20.00|", "|合计|教职工数|0|0|0||"}},
        {"last year's staff", true, "4", {"|合计|教职工数|0|4|-4|-100.00|"}},
        {"no copy",
         true,
         nullptr,
         {R"(|合计|教职工数|0||||yxj31->上年数据无法对照：\Morvel\上年数据\中没有 yxj31.dbf)"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        test::Driver driver;
        driver.enter("幼儿园", "县级", "学校基表");
        survey::Session& session = driver.session();
        put(session, "yxj2", "370102001001", {{"x1", "10"}});
        if (each.staff && *each.staff) {
            put(session, "yxj31", "370102001001", {{"x1", each.staff}});
        }
        retire(session, "yxj2", "yxj2.dbf");
        retire(session, "yxj31", "yxj31.dbf");
        if (!each.staff) {
            QFile::remove(driver.folder() + "/上年数据/yxj31.dbf");
        }
        if (each.typed) {
            put(session, "yxj2", "370102001001", {{"x1", "12"}});
        }
        EXPECT_THAT(linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"})), IsSupersetOf(each.shown));
        driver.click("退出");
        const QStringList report = growthReport(driver);
        EXPECT_EQ(report.contains(empty), !each.typed) << report.join('\n').toStdString();
    }
}

// A county clerk given the province's files of last year.
TEST(YearComparison, LastYearsRecordsAreHeldToTheUsersArea) {
    test::Driver driver;
    driver.enter("幼儿园", "县级", "学校基表");
    survey::Session& session = driver.session();
    session.flag1().set({{"dist1", "370000000000"}, {"dist2", "370100000000"}, {"dist3", "370102000000"}});
    put(session, "yxj2", "370102001001", {{"x1", "10"}});
    put(session, "yxj2", "370202001001", {{"x1", "5"}});
    put(session, "yxj2", "370202001002", {{"x1", "1"}});
    put(session, "yxj31", "370202001001", {{"x1", "4"}});
    retire(session, "yxj2", "YXJ2.DBF");
    retire(session, "yxj31", "yxj31.dbf");
    put(session, "yxj2", "370102001001", {{"x1", "12"}});
    put(session, "yxj31", "370102001001", {{"x1", "3"}});

    const QString staff =
        R"(yxj31->上年数据无法对照：\Morvel\上年数据\yxj31.dbf 表中没有本单位所辖范围（370102）内的数据)";
    const QStringList tabulated = linesOf(driver.menu({"数据校验", "与上年数据对照(格式一)"}));
    EXPECT_THAT(tabulated, IsSupersetOf<QString>({"|合计|园数|1||||" + staff, "|合计|班数|12|10|2|20.00|",
                                                  "|合计|教职工数|3||||" + staff}));
    EXPECT_TRUE(tabulated.filter("370202").isEmpty());
    EXPECT_TRUE(tabulated.filter("减少").isEmpty());
    driver.click("退出");

    const QStringList report = growthReport(driver);
    EXPECT_THAT(report, Contains(staff));
    EXPECT_TRUE(report.filter("370202").isEmpty());
}

// A county clerk whose root also holds another county's kindergartens, with last year's files as this year's.
// The staff table holds only the other county's, and so may rightly hold none of the user's.
TEST(YearComparison, ThisYearIsHeldToTheUsersAreaToo) {
    test::Driver driver;
    driver.enter("幼儿园", "县级", "学校基表");
    survey::Session& session = driver.session();
    session.flag1().set({{"dist1", "370000000000"}, {"dist2", "370100000000"}, {"dist3", "370121000000"}});
    for (const QString county : {"370121", "370122"}) {
        for (int school = 1; school <= 5; ++school) {
            const QString code = county + QString("00100%1").arg(school);
            put(session, "yxj2", code, {{"x1", QString::number(school)}, {"x13", "30"}});
            if (county == "370122") {
                put(session, "yxj31", code, {{"x1", "2"}});
            }
        }
    }
    keepForLastYear(session, "yxj2", "yxj2.dbf");
    keepForLastYear(session, "yxj31", "yxj31.dbf");

    const test::Screen screen = driver.menu({"数据校验", "与上年数据对照(格式一)"});
    EXPECT_THAT(linesOf(screen),
                IsSupersetOf<QString>({"|合计|园数|5|5|0|0.00|", "|合计|班数|15|15|0|0.00|",
                                       "|合计|教职工数|0|0|0||", "370121001005|名5|班数|5|5|0|0.00|"}));
    EXPECT_EQ(screen.rows.size(), 7 * 6);
    for (const QStringList& row : screen.rows) {
        EXPECT_EQ(row.value(5), "0") << row.join('|').toStdString();
        EXPECT_FALSE(row.value(0).startsWith("370122")) << row.join('|').toStdString();
    }
    driver.click("退出");

    const QStringList report = growthReport(driver);
    EXPECT_EQ(report.size(), 2) << report.join('\n').toStdString();
    EXPECT_THAT(report.last().toStdString(), HasSubstr("本次检测没有发现问题"));
}

// Figures that the stored comparison cannot hold: one kindergarten grown from 1 to the widest figure of a
// school table, and a province whose counties add up to 16 digits. The rest is shown as ever.
TEST(YearComparison, AFigureOrGrowthTooWideForItsColumnIsLeftBlankAndSaidSo) {
    const struct {
        QString level;
        QString tables;
        QString table;
        QStringList codes;
        QStringList before;  // of each unit
        QString now;
        QStringList shown;
        QString warned;
    } cases[] = {
        {"县级",
         "学校基表",
         "yxj2",
         {"370102001001"},
         {"1"},
         "999999999999",
         {"|合计|班数|999999999999|1|999999999998||增长率过大", "|合计|入园人数|0|0|0||",
          "370102001001|名1|班数|999999999999|1|999999999998||增长率过大"},
         "学校(370102001001)名1->班数 本年[999999999999] 上年[1] "
         "增长率[99999999999800.00%]==>超过警示值[20%]"},
        {"省级",
         "县（乡）基表",
         "yfj211",
         {"370102000000", "370103000000"},
         {"999999999999999", "1"},
         "999999999999999",
         {"|合计|班数|||999999999999998|100.00|数值过大",
          "370102000000|名0|班数|999999999999999|999999999999999|0|0.00|",
          "370103000000|名0|班数|999999999999999|1|999999999999998||增长率过大"},
         ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.table.toStdString());
        test::Driver driver;
        driver.enter("幼儿园", each.level, each.tables);
        survey::Session& session = driver.session();
        for (int unit = 0; unit < each.codes.size(); ++unit) {
            put(session, each.table, each.codes[unit], {{"x1", each.before[unit]}});
        }
        retire(session, each.table, each.table + ".dbf");
        for (const QString& code : each.codes) {
            put(session, each.table, code, {{"x1", each.now}});
        }
        test::Screen screen = driver.menu({"数据校验", "与上年数据对照(格式一)"});
        if (screen.box && screen.box->startsWith("是否")) {
            screen = driver.click("是");
        }
        EXPECT_EQ(screen.box, std::nullopt);
        EXPECT_THAT(linesOf(screen), IsSupersetOf(each.shown));
        driver.click("退出");
        if (!each.warned.isEmpty()) {
            EXPECT_THAT(growthReport(driver), Contains(each.warned));
        }
    }
}

// Holds the cells that the totals name in the one family against those in the other.
TEST(YearComparison, BothFamiliesGiveTheSameTotals) {
    for (const survey::Kind& kind : survey::kinds()) {
        if (!hasTotals(kind)) {
            continue;
        }
        support::TestSession test;
        sample::fill(*test, kind, 12);
        sum::grade(*test, sum::transcribedTables(kind), survey::Level::County);
        const Comparison schools = compareYears(*test, kind, Family::School);
        const Comparison counties = compareYears(*test, kind, Family::County);
        EXPECT_EQ(schools.totals[0].overall.thisYear, Decimal(12));
        for (std::size_t at = 1; at < schools.totals.size(); ++at) {
            SCOPED_TRACE((kind.folder + schools.totals[at].name).toStdString());
            EXPECT_GT(schools.totals[at].overall.thisYear, Decimal(0));
            EXPECT_EQ(schools.totals[at].overall.thisYear, counties.totals[at].overall.thisYear);
        }
    }
}

// Last year's tables are checked before their figures are read, each a pass over a province's records: the
// gauge moves within the first half of a table's share while it is checked, and within the second as it is
// read.
TEST(YearComparison, TheGaugeMovesWhileEachOfLastYearsTablesIsCheckedAndRead) {
    support::TestSession test;
    const survey::Kind& kind = survey::kind("pz");
    sample::fill(*test, kind, 3000);
    std::set<const survey::TableDef*> tables;
    for (const Total& total : totalsOf(kind)) {
        for (const survey::Cell& cell : total.school) {
            tables.insert(cell.table);
        }
    }
    const survey::TableDef* largest = *tables.begin();
    for (const survey::TableDef* table : tables) {
        keepForLastYear(*test, table->code, table->code + ".dbf");
        largest = test->open(*table).size() > test->open(*largest).size() ? table : largest;
    }
    const std::size_t records = test->open(*largest).size();
    ASSERT_GT(records, 2 * 4096);
    std::vector<double> shares;  // of the largest of last year's tables, within its share of the run
    double all = 0;
    test->progress().listen([&](const QString& table, double done) {
        EXPECT_GE(done, all);
        all = done;
        if (table == largest->caption && done > 0.5) {
            shares.push_back(done);
        }
    });
    compareYears(*test, kind, Family::School);
    ASSERT_FALSE(shares.empty());
    const double first = shares.front();
    const double width = 0.5 / static_cast<double>(tables.size());
    const auto within = [&](double from, double to) {
        return std::ranges::count_if(
            shares, [&](double share) { return share > first + from * width && share < first + to * width; });
    };
    EXPECT_GE(within(0, 0.5), 2 * (records / 4096));
    EXPECT_GE(within(0.5, 1), records / 4096);
}

TEST(Rates, AreWorkedOutFromEachProvincesSums) {
    test::Driver driver;
    driver.enter("小学", "国家级", "县（乡）基表");
    survey::Session& session = driver.session();
    put(session, "xfj311", "370102000000", {{"x1", "100"}, {"x3", "100"}});
    put(session, "xfj311", "370103000000", {{"x1", "200"}, {"x3", "100"}});
    put(session, "xfj311", "110101000000", {{"x3", "10"}});
    put(session, "xfj32", "370102000000", {{"x4", "45"}});
    put(session, "xfj41", "370103000000", {{"x2", "2"}});

    const test::Screen screen = driver.menu({"数据校验", "计算分省的各种率"});
    EXPECT_FALSE(screen.busy);
    EXPECT_THAT(screen.note.toStdString(), HasSubstr("数据查看"));
    const auto view = [&](const QString& rate) {
        driver.pick(rate);
        const QStringList lines = linesOf(driver.click("确定"));
        driver.click("退出");
        return lines;
    };
    driver.menu({"数据管理", "数据查看", "查看数据库中的综表内容"});
    EXPECT_THAT(view("分省率1"), ElementsAre("|合计|210|300|70.00", "110000000000|北京市|10|0|",
                                             "370000000000|山东省|200|300|66.67"));
    EXPECT_THAT(view("分省率3"), Contains("370000000000|山东省|45|2|22.50"));
    EXPECT_THAT(view("分省率6"), ElementsAre("|合计|0.00|0.00|"));
}

TEST(Rates, AUnitBesideItsSubUnitsIsPointedOut) {
    test::Driver driver;
    driver.enter("小学", "国家级", "县（乡）基表");
    for (const char* code : {"370100000000", "370102000000", "370200000000", "370302000000"}) {
        put(driver.session(), "xfj41", code, {{"x2", "2"}});
    }
    EXPECT_THAT(driver.menu({"数据校验", "计算分省的各种率"}).box.value_or("").toStdString(),
                testing::EndsWith("重复计入，如：\n370100000000"));
    driver.click("确定");
    driver.menu({"数据校验", "与上年数据对照(格式一)"});
    EXPECT_THAT(linesOf(driver.click("是")).first().toStdString(),
                HasSubstr("本年单位(370100000000)与其下级单位"));
}

}  // namespace
}  // namespace morvel::compare
