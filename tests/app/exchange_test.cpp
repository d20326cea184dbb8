/*
 * Sends and receives packages of tables through the menus, forms and keys, and checks the boxes,
 * lists and stored tables that result. A package is made either by a second session that writes it
 * straight into a folder, or by a driver that goes through the sending form as a user would. A
 * driver of the level above then lists the folder, asks its question and takes what is ticked.
 * Files travel by the folder that MORVEL_DRIVE_A names or by 接收 in the receiver's own folder, and
 * the tests put them there before they choose the bar that lists them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QtEndian>
#include <optional>

#include "driver/driver.h"
#include "paint_watch.h"
#include "progs/exchange/package.h"
#include "progs/exchange/receiving.h"
#include "progs/exchange/sending.h"
#include "sample/sample.h"
#include "store/transaction.h"
#include "support/closing_folder.h"
#include "support/disks.h"
#include "support/faulty_file_system.h"
#include "support/files.h"
#include "support/test_session.h"
#include "survey/shared_tables.h"

namespace morvel {
namespace {

using survey::Family;
using test::Driver;
using test::Screen;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// The last two parts are alike because the submenu and the bar inside it bear the same caption.
const QStringList kSendAll{"数据管理", "学校基表数据上报", "全部学校基表数据上报", "全部学校基表数据上报"};

// The closing summary of a report is its last row. The report must have a row, as last() may not
// be called on an empty list.
std::string lastLine(const Screen& report) {
    return report.rows.last().first().toStdString();
}

// Drive A: is how the files travel.
class ExchangeTest : public testing::Test {
protected:
    // `drive` is built before this body runs, and the body before that of the test, so a driver
    // made in a test finds the variable set. The destructor takes it back, since it belongs to the
    // whole process.
    ExchangeTest() { qputenv("MORVEL_DRIVE_A", drive.path().toLocal8Bit()); }
    ~ExchangeTest() override { qunsetenv("MORVEL_DRIVE_A"); }

    // The codes of all three levels are derived from the one `code`, and are put into flag1 after
    // the driver has entered.
    static void enter(Driver& driver, const QString& code, const QString& level, const QString& tables) {
        driver.enter("工读学校", level, tables);
        driver.session().flag1().set({{"dist1", survey::unitCode(code, survey::Level::Province)},
                                      {"dist2", survey::unitCode(code, survey::Level::District)},
                                      {"dist3", survey::unitCode(code, survey::Level::County)}});
    }

    // A sender in the county 370102 at `level` ("5" a township, "6" a school) sends these schools whole into
    // `folder`. With `pupils`, each school has its two rows of gxj2, with that many pupils in row 01.
    static QString sendSchools(Driver& driver, const QString& level, const QStringList& schools,
                               const QString& folder, const QString& pupils = {}) {
        // The sender has a session of its own, so the receiver's tables are not touched. Only the
        // year is taken over from the receiver, so that both sides work on the same one.
        support::TestSession sender;
        sender->flag1().set({{"level1", level}, {"dist3", "370102000000"}});
        sender->year1().set("year1", driver.session().year1().text("year1"));
        for (const QString& code : schools) {
            sender.append("gxj11", {{"xxdm", code}, {"xxmc", "工读学校"}});
            // Row 02 goes in without figures to complete the unit's set, as a unit that lacks a
            // row cannot be sent from the forms. Without `pupils` the package has the schools'
            // gxj11 rows and none of gxj2.
            if (!pupils.isEmpty()) {
                sender.append("gxj2", {{"xxdm", code}, {"bh", "01"}, {"x3", pupils}});
                sender.append("gxj2", {{"xxdm", code}, {"bh", "02"}});
            }
        }
        // The result is the path of the written file, which callers use to rename or remove it.
        return exchange::Sending::whole(*sender, survey::kind("gd"), Family::School).write(folder);
    }

    // The sending form must be open. value_or("") turns a box that did not come into a failed
    // match, and the last line checks that confirming the message also closes the form.
    static void sendToDriveA(Driver& driver) {
        driver.click("A盘");
        EXPECT_THAT(driver.click("上报").box.value_or("").toStdString(), HasSubstr("上报完成"));
        EXPECT_FALSE(driver.click("确定").busy);
    }

    // For a first receipt only: the folder that the bar lists must be empty, drive A must hold
    // exactly `files` packages, and none of their units may be stored yet, as the question has to
    // count 0 replaced.
    void receiveFromDriveA(Driver& driver, const QStringList& bar, int files) {
        EXPECT_TRUE(driver.menu(bar).rows.isEmpty());
        EXPECT_EQ(driver.click("A盘").rows.size(), files);
        EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(), HasSubstr("替换已有的 0 个单位"));
        EXPECT_THAT(lastLine(driver.click("是")), HasSubstr("已全部接收"));
        EXPECT_FALSE(driver.click("退出").busy);
        // The folder is removed with its contents and made again under the same path, which
        // MORVEL_DRIVE_A still names. Without this the next round would count these files too.
        QDir(drive.path()).removeRecursively();
        QDir().mkpath(drive.path());
    }

    // "370102001001", "370102001002" and on.
    static QStringList townshipSchools(int count) {
        // The sum is made on a number and not on text: 40 gives 370102001040. A count of 1000
        // would reach 370102002000 and so change the digits before the last three.
        QStringList schools;
        for (int school = 1; school <= count; ++school) {
            schools << QString::number(370102001000 + school);
        }
        return schools;
    }

    // Takes the files ticked at first, and closes the report.
    static void receiveTicked(Driver& driver, const QStringList& bar) {
        driver.menu(bar);
        driver.key("Alt+R");
        driver.click("是");
        driver.click("退出");
    }

    // The note of the list's only row, which is shown whole in further lines of its row.
    static QString noteShownWhole(Driver& driver) {
        // The list must have exactly one row, so callers clear other packages out of the folder
        // first.
        auto* list = driver.top().findChild<QTableWidget*>();
        EXPECT_EQ(list->rowCount(), 1);
        const int column = list->columnCount() - 1;
        const QString note = list->item(0, column)->text();
        const QRect cell = list->visualRect(list->model()->index(0, column));
        // The height that the note needs is measured by wrapping its text in a little less than
        // the cell's width. The cell must be at least as high, and the note must need more than
        // one line, or the check would prove nothing about folding. The right edge is checked as
        // well, since a column that runs out of the view would cut each line.
        const QRect needed =
            list->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 16, 1000), Qt::TextWordWrap, note);
        EXPECT_LE(needed.height(), cell.height());
        EXPECT_GT(needed.height(), list->fontMetrics().height()) << "the note should need more than a line";
        EXPECT_LE(cell.right(), list->viewport()->width());
        return note;
    }

    // A school types its pupils and sends them, after the check or without it.
    static void runSchool(const QString& code, const QString& pupils, bool checked) {
        // The driver lives for this call only, so what remains for the county is the package on
        // drive A.
        Driver driver;
        enter(driver, code, "学校级", "学校基表");
        // The school has to be in the register before the editing form opens, where it is picked
        // by its code.
        support::append(driver.session(), "gxj11", {{{"xxdm", code}, {"xxmc", "工读学校"}, {"xz", "8111"}}});
        driver.menu({"数据编辑", "工基2 班数、学生数及教职工数"});
        driver.pick(code);
        // The figures go in by keys alone. The province's total shows where they land: the 1 is
        // counted in x1 and the pupils in x3.
        driver.key("Tab");
        driver.type("1");
        driver.key("Enter");
        driver.type(pupils);
        driver.key("F7");
        driver.key("F9");
        driver.menu(kSendAll);
        // “是” leads through the findings, where “继续上报” goes on to the sending form; “否” leads to
        // that form at once. Both ways end on sendxxj, which sendToDriveA() needs.
        if (checked) {
            EXPECT_EQ(driver.click("是").form, "sderrgxj");
        }
        EXPECT_EQ(driver.click(checked ? "继续上报" : "否").form, "sendxxj");
        sendToDriveA(driver);
    }

    // The county takes its schools' files, checks, sums, converts, and leaves its own file in `outbox`.
    void runCounty(const QString& code, int schools, const QString& outbox) {
        // The steps build on each other: the sum reads the schools' tables just received, and the
        // conversion reads the sums. So the receipt comes first and the conversion last.
        Driver driver;
        enter(driver, code, "县级", "学校基表");
        support::append(driver.session(), "xxjdm", {{{"distcode", code}, {"distname", "某县"}}});
        receiveFromDriveA(driver, {"数据管理", "学校基表数据接收", "全部学校基表数据接收"}, schools);
        EXPECT_EQ(driver.menu({"数据校验", "全部数据校验"}).form, "xxerr1");
        driver.click("退出");
        EXPECT_THAT(lastLine(driver.menu({"数据汇总", "全部数据汇总"})), HasSubstr("成功生成综表"));
        driver.click("退出");
        driver.menu({"数据管理", "报表转换", "县(乡)级综表转换为县(乡)基表并上报"});
        EXPECT_EQ(driver.click("是").form, "sderrxfz");
        EXPECT_EQ(driver.click("继续上报").form, "convxfz");
        driver.key("Alt+S");
        driver.click("确定");
        // The name of the county's file is read from the first row of the folder's list. If
        // nothing was written the name is empty, and the copy below fails the test.
        const QString file =
            driver.menu({"数据管理", "数据查看", "查看[上报]文件夹的内容"}).rows.value(0).value(0);
        EXPECT_TRUE(QFile::copy(driver.folder() + "/上报/" + file, outbox + '/' + file));
    }

    QTemporaryDir drive;
};

// Three schools in two counties each type 1 and their pupils, so the province must end with x1 = 1
// + 1 + 1 = 3 and x3 = 120 + 34 + 500 = 654. One of the schools sends after the check and two
// without it.
TEST_F(ExchangeTest, WhatTheSchoolsTypeAddsUpInTheProvince) {
    const QTemporaryDir province;
    // The folder is made by hand because the counties leave their files in it before the
    // province's driver exists.
    QDir(province.path()).mkdir("接收");
    runSchool("370102001001", "120", true);
    runSchool("370102002001", "34", false);
    runCounty("370102000000", 2, province.filePath("接收"));
    // The second county's school sends only now, after the first county has emptied drive A;
    // otherwise runCounty() would find three files where it expects two.
    runSchool("370203001001", "500", false);
    runCounty("370203000000", 1, province.filePath("接收"));

    Driver driver(province.path());
    enter(driver, "370102000000", "省级", "县（乡）基表");
    EXPECT_EQ(driver.menu({"数据管理", "县（乡）基表数据接收", "全部县（乡）基表数据接收"}).rows.size(), 2);
    driver.key("Alt+R");
    // “否” must take nothing, which the empty table shows. The list is still open after it, so the
    // same key asks again.
    driver.click("否");
    EXPECT_TRUE(driver.session().open(survey::table("gfj2")).empty());
    driver.key("Alt+R");
    driver.click("是");
    driver.click("退出");
    driver.menu({"数据汇总", "全部数据汇总"});

    // The first record of the sums is the province's own, as its code shows.
    const store::Record total(*driver.session().open(survey::table("gfz2")).first());
    EXPECT_EQ(total.text("distcode"), "370000000000");
    EXPECT_EQ(total.text("x1"), "3");
    EXPECT_EQ(total.text("x3"), "654");
}

// A county whose root also holds the schools of another county, stored after its own, sums them and turns
// the sums into its county tables.
// Neither checks anything, and so neither shows the check's picture.
TEST_F(ExchangeTest, TheSendAndTheReceiptShowWhatTheyDo) {
    // The optional lets the watch begin after the driver has entered and yet outlive it, so that
    // it also records what the driver inside runSchool() paints.
    std::optional<test::PaintWatch> watch;
    {
        Driver driver;
        enter(driver, "370102000000", "县级", "学校基表");
        watch.emplace();
        sendSchools(driver, "6", {"370102001001"}, drive.path());
        receiveFromDriveA(driver, {"数据管理", "学校基表数据接收", "全部学校基表数据接收"}, 1);
        EXPECT_THAT(watch->painted, testing::Contains("jieshou"));
    }
    runSchool("370102001002", "30", false);
    // The school sends without the check. `painted` holds the pictures of the receipt and of the
    // sending together, so the check's picture may appear in neither.
    EXPECT_THAT(watch->painted,
                AllOf(testing::Contains("shangbao"), testing::Not(testing::Contains("cccc"))));
}

// The two counties differ in the fourth digit, 370122 and 370222, and both have a school in this
// root. The sum therefore also makes a row for the second, which lies outside the county that is
// entered.
TEST_F(ExchangeTest, TheConversionRefusesSumsStampedWithAnotherCountysUnit) {
    Driver driver;
    enter(driver, "370122000000", "县级", "学校基表");
    support::append(driver.session(), "xxjdm",
                    {{{"distcode", "370122000000"}, {"distname", "永山县"}},
                     {{"distcode", "370222000000"}, {"distname", "长原县"}}});
    for (const QString code : {"370122001001", "370222001001"}) {
        support::append(driver.session(), "gxj11", {{{"xxdm", code}, {"xxmc", "工读学校"}, {"xz", "8111"}}});
        support::append(driver.session(), "gxj2", {{{"xxdm", code}, {"bh", "01"}, {"x1", "1"}}});
    }
    driver.menu({"数据汇总", "全部数据汇总"});
    driver.click("退出");
    driver.menu({"数据管理", "报表转换", "县(乡)级综表转换为县(乡)基表并上报"});
    // The conversion form opens all the same and gives its reason in a label, so the texts of all
    // its labels are searched.
    EXPECT_EQ(driver.click("否").form, "convxfz");
    QStringList shown;
    for (const QLabel* label : driver.top().findChildren<QLabel*>()) {
        shown << label->text();
    }
    EXPECT_THAT(shown.join('\n').toStdString(),
                HasSubstr("综表的单位代码(370222000000)不在本单位所辖范围（370122）内，不能转换。"));
    // The button cannot be pressed, and the driver reports that by throwing. The form must still
    // close, and 上报 must have stayed empty.
    EXPECT_THROW(driver.click("上报"), test::DriverError);
    EXPECT_FALSE(driver.click("退出").busy);
    EXPECT_TRUE(QDir(driver.folder() + "/上报").isEmpty());
}

// A stick that is full takes nothing, and the box says so: not the generic words of a folder that is missing.
TEST(Sending, AFullStickTakesNoPackageAndTheBoxSaysItIsFull) {
    // The disk holds 4k and the picture of 4096 bytes takes all of it, so there is no room left
    // for a package. Where such a disk cannot be had, the test is skipped with the reason.
    support::MemoryDisk stick("size=4k");
    if (!stick.whyNot().isEmpty()) {
        GTEST_SKIP() << stick.whyNot().toStdString();
    }
    support::writeFile(stick.path() + "/照片.jpg", QByteArray(4096, 'x'));
    qputenv("MORVEL_DRIVE_A", QFile::encodeName(stick.path()));
    Driver driver;
    driver.enter("工读学校", "学校级", "学校基表");
    // The school's code and this year make up the file name that the box must give,
    // gxj_370102001001_2005.zip.
    driver.session().year1().set("year1", "2005");
    support::append(driver.session(), "gxj11",
                    {{{"xxdm", "370102001001"}, {"xxmc", "工读学校"}, {"xz", "8111"}}});
    driver.menu(kSendAll);
    driver.click("否");
    driver.click("A盘");
    const Screen refused = driver.click("上报");
    // There is no fixture here to take the variable back. It is done as soon as the last step that
    // needs it is over.
    qunsetenv("MORVEL_DRIVE_A");
    EXPECT_EQ(refused.box.value_or(""),
              QString("无法写入 %1/gxj_370102001001_2005.zip：磁盘空间不足，请腾出空间后再试。"
                      "数据没有上报。")
                  .arg(stick.path()));
    // Hidden files are listed too, so a part of a package left behind under a hidden name would
    // also be found.
    EXPECT_EQ(QDir(stick.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"照片.jpg"});
    EXPECT_EQ(driver.click("确定").form, "sendxxj");
}

// Another program may mark a row of a table, or add one twice; the district would refuse that unit, and with
// it the whole package.
TEST_F(ExchangeTest, TheSendingFormsRefuseUnitsWhoseRowsAreNotTheirTablesFullSet) {
    Driver driver;
    enter(driver, "370122000000", "县级", "学校基表");
    survey::Session& session = driver.session();
    support::append(session, "xxjdm", {{{"distcode", "370122000000"}, {"distname", "永山县"}}});
    for (const QString code : {"370122001001", "370122001002"}) {
        support::append(session, "gxj11", {{{"xxdm", code}, {"xxmc", "工读学校"}, {"xz", "8111"}}});
        support::append(session, "gxj2",
                        {{{"xxdm", code}, {"bh", "01"}, {"x1", "1"}}, {{"xxdm", code}, {"bh", "02"}}});
    }
    driver.menu({"数据汇总", "全部数据汇总"});
    driver.click("退出");
    // Both tables are spoiled after the sum, which was thus made from full sets. Record 1 counts
    // from 0 and is the row with bh 02, the one that the conversion form then misses; the added
    // row gives the second school bh 01 twice, which the sending form finds.
    support::markForDeletion(session, "gfz2", 1);
    support::append(session, "gxj2", {{{"xxdm", "370122001002"}, {"bh", "01"}}});
    // The labels are read anew at each call, so the same lambda serves the conversion form and,
    // later, the sending form.
    const auto shown = [&] {
        QStringList texts;
        for (const QLabel* label : driver.top().findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join('\n').toStdString();
    };

    driver.menu({"数据管理", "报表转换", "县(乡)级综表转换为县(乡)基表并上报"});
    EXPECT_EQ(driver.click("否").form, "convxfz");
    EXPECT_THAT(shown(), HasSubstr("以下综表的数据行不全或有重复，上级无法接收，不能转换：\n"
                                   "工综2表 中，单位(370122000000)缺少编号 02 的行\n请重新汇总后再转换。"));
    EXPECT_THROW(driver.click("上报"), test::DriverError);
    EXPECT_FALSE(driver.click("退出").busy);

    // The form is opened by its name with its arguments, past the menu's question about the check,
    // so its own refusal is what shows.
    driver.open("sendxxj", {QString("gxj"), QString("工读学校"), QString("学校基表")});
    EXPECT_THAT(shown(), HasSubstr("上级无法接收，没有上报：\n工基2 中，学校(370122001002)的编号 01 重复\n"));
    EXPECT_THROW(driver.click("上报"), test::DriverError);
    EXPECT_FALSE(driver.click("退出").busy);
    EXPECT_TRUE(QDir(driver.folder() + "/上报").isEmpty());
}

// Each entry is a form's name and the arguments it is opened with, empty for a form that takes
// none. A form passes when it comes up under that name without a box and “退出” leaves nothing open.
TEST_F(ExchangeTest, EveryExchangeBarOpensItsFormAndGivesTheMenuBack) {
    Driver driver;
    sample::fill(driver.session(), survey::kind("xx"), 3);
    driver.enter("小学", "省级", "县（乡）基表");
    const std::pair<const char*, forms::Args> forms[] = {{"sendxfz", {QString("xfz"), QString("小学")}},
                                                         {"sendtabn", {QString("xxj2")}},
                                                         {"sd1xxjdm", {}},
                                                         {"sendglxxj", {}},
                                                         {"sendglxfz", {}},
                                                         {"sendjyjf", {}},
                                                         {"sderrjy", {}},
                                                         {"sderrxfj", {}},
                                                         {"recewtj", {QString("xfj")}},
                                                         {"recetabn", {QString("xfj12")}},
                                                         {"rececd", {QString("xxjdm")}},
                                                         {"recejyjf", {}},
                                                         {"dabrow1j", {}},
                                                         {"dabrowa", {}}};
    for (const auto& [name, args] : forms) {
        const Screen screen = driver.open(name, args);
        EXPECT_EQ(screen.form, name);
        EXPECT_EQ(screen.box, std::nullopt) << name;
        EXPECT_FALSE(driver.click("退出").busy) << name;
    }
}

// The drive gets three files: a package, a table whose extension is in capitals, and a table that
// bears the name of a package. All three must be listed, though the last cannot be opened.
TEST_F(ExchangeTest, DriveAShowsPackagesAndLooseTables) {
    Driver driver;
    survey::Session& session = driver.session();
    sample::fill(session, survey::kind("gd"), 2);
    exchange::Sending::whole(session, survey::kind("gd"), Family::School).write(drive.path());
    QFile::copy(session.store().filePath(survey::table("gxj11").path), drive.filePath("other.DBF"));
    QFile::copy(session.store().filePath(survey::table("gxj11").path), drive.filePath("false.zip"));
    driver.enter("工读学校", "省级", "学校基表");
    EXPECT_EQ(driver.menu({"数据管理", "数据查看", "查看A盘上表的内容"}).rows.size(), 3);

    // The package is opened first, and one of its tables is picked from what it holds. Two schools
    // with two rows each in gxj2 give the 4 rows.
    driver.key("Alt+V");
    driver.pick("工基2");
    EXPECT_EQ(driver.click("确定").rows.size(), 4);
    driver.key("Escape");
    driver.pick("false.zip");
    EXPECT_THAT(driver.key("Alt+V").box.value_or("").toStdString(), HasSubstr("无法查看 false.zip"));
    driver.click("确定");
    driver.pick("other.DBF");
    // The loose table is the register, with one row for each of the two schools.
    EXPECT_EQ(driver.key("Alt+V").rows.size(), 2);
}

// A drive A whose name is in another encoding than the system's, as GBK from a Windows PC, is refused as
// such, named as GBK spells it, where its text would name a folder that is not there.
TEST_F(ExchangeTest, ADriveAWhoseNameCannotBeSpelledBackIsRefusedAsSuch) {
    // The four bytes are 中文 in GBK and are no valid UTF-8. The folder is made and removed by the
    // system's own calls, which take the bytes as they are, while a path given to Qt as a QString
    // would be encoded first.
    const QByteArray inGbk = QFile::encodeName(drive.path()) + "/\xD6\xD0\xCE\xC4";
    ASSERT_EQ(::mkdir(inGbk.constData(), 0777), 0);
    // This replaces the folder that the fixture has set. The fixture's destructor clears the
    // variable whichever folder it names.
    qputenv("MORVEL_DRIVE_A", inGbk);
    {
        Driver driver;
        driver.enter("工读学校", "省级", "学校基表");
        EXPECT_EQ(driver.menu({"数据管理", "数据查看", "查看A盘上表的内容"}).box.value_or(""),
                  QString("A盘 %1/中文 的名称编码无法识别，无法使用，请把它改名或换用别的文件夹。")
                      .arg(drive.path()));
    }
    // rmdir() succeeds only on an empty folder, so this also shows that nothing was written into
    // it.
    EXPECT_EQ(::rmdir(inGbk.constData()), 0);
}

// A sending lists each of its tables with its caption whole on one line, and shows its rows whole, up to
// where the list begins to scroll.
TEST_F(ExchangeTest, ASendingListsEveryCaptionWhole) {
    Driver driver;
    sample::fill(driver.session(), survey::kind("ye"), 2);
    driver.enter("幼儿园", "学校级", "学校基表");
    // One bar sends a single table and the other sends all of them, so both a short and a long
    // list are measured.
    const QStringList kBars[] = {
        {"数据管理", "学校基表数据上报", "学校基表单表数据上报", "幼基2 班数、学生数"},
        {"数据管理", "学校基表数据上报", "全部学校基表数据上报", "全部学校基表数据上报"},
    };
    for (const QStringList& bar : kBars) {
        SCOPED_TRACE(bar.last().toStdString());
        // The whole sending asks first whether the tables are to be checked.
        Screen shown = driver.menu(bar);
        if (shown.box) {
            shown = driver.click("否");
        }
        ASSERT_FALSE(shown.rows.isEmpty());
        const auto* list = driver.top().findChild<QTableWidget*>();
        ASSERT_NE(list, nullptr);
        // A row lower than two lines of text can hold its caption on one line only.
        for (int row = 0; row < list->rowCount(); ++row) {
            EXPECT_LT(list->rowHeight(row), 2 * list->fontMetrics().lineSpacing())
                << list->item(row, 0)->text().toStdString();
        }
        // With no scroll bar to be seen, all the rows fit into the list at once.
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        driver.key("Escape");
    }
}

// An emptied table copied aside, and a copy of a table whose every record another program marked.
TEST_F(ExchangeTest, EveryFolderShowsATableWithNoLiveRecordUnderItsOwnFields) {
    Driver driver;
    driver.enter("工读学校", "省级", "学校基表");
    survey::Session& session = driver.session();
    support::append(session, "gxj2",
                    {{{"xxdm", "370102001001"}, {"bh", "01"}}, {{"xxdm", "370102001001"}, {"bh", "02"}}});
    // In a DBF file the length of the header stands in two bytes at 8 and that of a record in two
    // bytes at 10, low byte first. A record begins with a flag, and '*' there marks it as deleted.
    // With a header of 100, records of 50 and 201 bytes in all, the loop marks 100 and 150 and
    // stops at 200, so the end mark is not touched.
    QByteArray marked = support::readFile(session.store().filePath(survey::table("gxj2").path));
    const auto recordSize = qFromLittleEndian<quint16>(marked.constData() + 10);
    for (int at = qFromLittleEndian<quint16>(marked.constData() + 8); at + recordSize <= marked.size();
         at += recordSize) {
        marked[at] = '*';
    }
    // The table gets a record first and is then rewritten with none, so it has gone through being
    // filled and emptied before its bytes are read.
    support::append(session, "gxj11", {{{"xxdm", "370102001001"}}});
    {
        store::Transaction transaction(session.store());
        transaction.rewrite(survey::table("gxj11").path);
        transaction.commit();
    }
    const QByteArray emptied = support::readFile(session.store().filePath(survey::table("gxj11").path));
    // The expected headings are read from the file's own bytes, in the order of its fields.
    const auto fieldsOf = [](const QByteArray& bytes) {
        const store::Table table = store::Table::fromBytes(bytes, "表");
        QStringList names;
        for (const store::Field& field : table.schema().fields()) {
            names << field.name;
        }
        return names;
    };

    for (const auto& [bar, folder] : {std::pair{"查看[上报]文件夹的内容", session.root().path("上报")},
                                      {"查看[接收]文件夹的内容", session.root().path("接收")},
                                      {"查看A盘上表的内容", drive.path()}}) {
        SCOPED_TRACE(bar);
        // 上报 or 接收 may not be there yet, and mkpath() does nothing where a folder exists.
        QDir().mkpath(folder);
        support::writeFile(folder + "/备份.dbf", emptied);
        support::writeFile(folder + "/旧工基2.dbf", marked);
        driver.menu({"数据管理", "数据查看", bar});
        for (const auto& [file, bytes] : {std::pair{"备份.dbf", emptied}, {"旧工基2.dbf", marked}}) {
            driver.pick(file);
            const Screen shown = driver.key("Alt+V");
            EXPECT_EQ(shown.caption, file);
            // The list must hold xxdm besides being equal to the fields, since two empty lists
            // would be equal as well.
            EXPECT_THAT(shown.headers,
                        testing::AllOf(testing::Contains("xxdm"), testing::Eq(fieldsOf(bytes))));
            EXPECT_TRUE(shown.rows.isEmpty());
            driver.key("Escape");
        }
        // The Escape inside the loop closes the table's view, and this one the folder's list.
        EXPECT_FALSE(driver.key("Escape").busy);
    }
}

// A loose table whose name holds bytes that are no GBK and whose figure is binary shows each as "?", and a
// note says what the reader of a package would refuse.
TEST_F(ExchangeTest, AFolderViewShowsWhatIsNoTextOrNoFigureAsAQuestionMark) {
    Driver driver;
    driver.enter("工读学校", "省级", "学校基表");
    survey::Session& session = driver.session();
    support::append(session, "gxj2",
                    {{{"xxdm", "370102001001"}, {"xxmc", "工读学校"}, {"bh", "01"}, {"x1", "7"}},
                     {{"xxdm", "370102001001"}, {"xxmc", "工读学校"}, {"bh", "02"}}});
    const QByteArray sound = support::readFile(session.store().filePath(survey::table("gxj2").path));
    const store::Table table = store::Table::fromBytes(sound, "gxj2");
    // The first record begins where the header ends, and the second one record's length after it.
    // Changes are given by these starts and the name of a field.
    const int first = qFromLittleEndian<quint16>(sound.constData() + 8);
    const int second = first + table.schema().recordSize();
    // Each change overwrites as many bytes as it brings, so the file keeps its length and every
    // other field its place. Each case starts from a fresh copy of the sound bytes.
    const auto spoiled = [&](const std::vector<std::tuple<int, const char*, QByteArray>>& changes) {
        QByteArray bytes = sound;
        for (const auto& [record, field, by] : changes) {
            bytes.replace(record + table.field(field).offset, by.size(), by);
        }
        return bytes;
    };
    // The bytes 81 7F cover the two bytes of 工 and are no GBK character, so each shows as “?” and
    // the rest of the name stands. The last case spoils three fields, and its note gives the count
    // and the first place by record: x1 of record 1, though the change to record 2 is listed
    // before it. 1e3 is refused as a figure, and an x1 left unset shows as 0.
    const struct {
        QByteArray bytes;
        QStringList names, figures;
        QString note;
    } cases[] = {
        {sound, {"工读学校", "工读学校"}, {"7", "0"}, ""},
        {spoiled({{first, "xxmc", "\x81\x7f"}}),
         {"??读学校", "工读学校"},
         {"7", "0"},
         "第 1 条记录的 xxmc 含有不是 GBK 汉字编码的字节，显示为“?”。"},
        {spoiled({{second, "xxmc", "\x01\x01"}, {first, "x1", "\x01\x02"}, {second, "x1", "1e3"}}),
         {"工读学校", "??读学校"},
         {"?", "?"},
         "有 3 处显示为“?”，如第 1 条记录的 x1 不是数字。"},
    };
    const QString folder = session.root().path("接收");
    for (const auto& [bytes, names, figures, note] : cases) {
        SCOPED_TRACE(note.toStdString());
        support::writeFile(folder + "/外来.dbf", bytes);
        driver.menu({"数据管理", "数据查看", "查看[接收]文件夹的内容"});
        driver.pick("外来.dbf");
        const Screen shown = driver.key("Alt+V");
        // The columns are found by their headings, so the test does not rest on their order.
        const int name = static_cast<int>(shown.headers.indexOf("xxmc"));
        const int figure = static_cast<int>(shown.headers.indexOf("x1"));
        ASSERT_EQ(shown.rows.size(), 2);
        EXPECT_EQ((QStringList{shown.rows[0][name], shown.rows[1][name]}), names);
        EXPECT_EQ((QStringList{shown.rows[0][figure], shown.rows[1][figure]}), figures);
        const auto* label = driver.top().findChild<QLabel*>("note");
        ASSERT_TRUE(label);
        // A note that is hidden counts as no note, which is what the sound table must give.
        EXPECT_EQ(label->isVisible() ? label->text() : QString(), note);
        // The first Escape closes the table, the second the folder's list, so that the next case
        // can start from the menu.
        driver.key("Escape");
        driver.key("Escape");
    }
}

// The package is made from the receiver's own table, so its one unit is stored already. With the
// copy there are two files that hold the same unit, and the question must say 2 files but 1 unit.
TEST_F(ExchangeTest, TheQuestionCountsEachStoredUnitOnce) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    support::append(driver.session(), "gxj11", {{{"xxdm", "370102001001"}, {"xxmc", "工读学校"}}});
    const QString inbox = driver.folder() + "/接收";
    const QString sent =
        exchange::Sending::whole(driver.session(), survey::kind("gd"), Family::School).write(inbox);
    QFile::copy(sent, inbox + "/again.zip");
    driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
    EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(),
                HasSubstr("将接收 2 个文件，替换已有的 1 个单位的数据"));
}

TEST_F(ExchangeTest, TheQuestionCountsReplacedAndWithdrawnUnitsApartAndNothingTickedTakesNothing) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QString inbox = driver.folder() + "/接收";
    const auto sendTownship = [&](const QStringList& schools) {
        return sendSchools(driver, "5", schools, inbox);
    };
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    const QString first = sendTownship({"370102001001", "370102001002", "370102001003"});
    driver.menu(bar);
    driver.key("Alt+R");
    driver.click("是");
    driver.click("退出");
    // Without the first package in the folder, the list has just the new one and the broken one,
    // and the three schools are held by the tables alone.
    QFile::remove(first);

    // The township's new package has a fourth school and none of the first three. So no stored
    // unit is replaced, and 3 are withdrawn; the two numbers must not be added up.
    sendTownship({"370102001004"});
    // Opening the file for writing is enough to create it, and an empty file is no package.
    QFile(inbox + "/broken.zip").open(QIODevice::WriteOnly);
    EXPECT_EQ(driver.menu(bar).rows.size(), 2);
    EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(),
                HasSubstr("替换已有的 0 个单位的数据。将删除以前报过、这次没有报的 3 个单位。"));
    driver.click("否");
    // Alt+N takes the ticks away, so there is nothing to receive. The box must lead back to the
    // same list with both rows, and the three schools must still be stored.
    driver.key("Alt+N");
    EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(), HasSubstr("没有选择要接收的文件"));
    const Screen list = driver.click("确定");
    EXPECT_EQ(list.form, "recexxj");
    EXPECT_EQ(list.rows.size(), 2);
    EXPECT_EQ(driver.session().open(survey::table("gxj11")).size(), 3);
}

// On a screen of 1024×768 a package whose note names many units folds it over many lines of its row, and the
// other cells of the row, the tick among them, stand at its top, level with the note's first line.
TEST_F(ExchangeTest, AReceivingRowKeepsItsCellsAtItsTopHoweverLongItsNote) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    QStringList schools;
    for (int school = 1; school <= 40; ++school) {
        // The number is filled up to three digits: 7 gives 370102001007.
        schools << QString("370102001%1").arg(school, 3, 10, QChar('0'));
    }
    const QString inbox = driver.folder() + "/接收";
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    const QString whole = sendSchools(driver, "5", schools, inbox);
    driver.menu(bar);
    driver.key("Alt+R");
    driver.click("是");
    driver.click("退出");
    QFile::remove(whole);
    // The township's next package withdraws all its schools but the first.
    sendSchools(driver, "5", schools.mid(0, 1), inbox);
    QWidget& window = *driver.top().window();
    // The window must leave its maximized or full-screen state before the new size can take hold.
    window.showNormal();
    window.resize(1024, 768);
    driver.menu(bar);
    auto& grid = *driver.top().findChild<QTableWidget*>();
    // The pending layout and painting have to be done before the picture is taken.
    driver.idle();
    const QImage seen = grid.viewport()->grab().toImage();
    // The first line of a cell's ink, from the top of its row.
    const auto inkTop = [&](int column) {
        const QRect cell = grid.visualItemRect(grid.item(0, column)).adjusted(2, 2, -2, -2) & seen.rect();
        const QRgb ground = seen.pixel(cell.topLeft());
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (qGray(seen.pixel(x, y)) < qGray(ground) - 64) {
                    return y - cell.top();
                }
            }
        }
        return -1;
    };
    const int note = grid.columnCount() - 1;
    // In a row of more than ten lines, a text set in the middle would stand some five lines below
    // the top, far beyond the half line allowed below.
    ASSERT_GT(grid.rowHeight(0), 10 * grid.fontMetrics().height());
    const int first = inkTop(note);
    ASSERT_GE(first, 0);
    for (int column = 0; column < note; ++column) {
        EXPECT_NEAR(inkTop(column), first, grid.fontMetrics().height() / 2) << column;
    }
}

// On a small screen a row whose note is taller than the list scrolls through to the note's last line, as the
// list scrolls by its pixels rather than by whole rows.
TEST_F(ExchangeTest, ARowTallerThanTheListScrollsToTheEndOfItsNote) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    // The package brings figures for 40 schools, none of which is in the receiver's register. As
    // only the single table is received, all 40 are refused and named in one note.
    sendSchools(driver, "5", townshipSchools(40), driver.folder() + "/接收", "120");
    QWidget& window = *driver.top().window();
    window.showNormal();
    window.resize(1024, 768);
    driver.menu({"数据管理", "学校基表数据接收", "学校基表单表数据接收", "工基2 班数、学生数及教职工数"});
    auto& grid = *driver.top().findChild<QTableWidget*>();
    driver.idle();
    const QModelIndex note = grid.model()->index(0, grid.columnCount() - 1);
    ASSERT_THAT(note.data().toString().toStdString(),
                AllOf(HasSubstr("370102001040"), HasSubstr("没有登记，其数据没有接收")));
    ASSERT_GT(grid.rowHeight(0), grid.viewport()->height());
    // No unit's name is wider than the column, which would cut it at the column's edge.
    const int longestWord =
        grid.fontMetrics().boundingRect(QRect(0, 0, 1, 0), Qt::TextWordWrap, note.data().toString()).width();
    EXPECT_LE(longestWord + 10, grid.columnWidth(note.column()));
    // As the user drags the bars to their ends.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    driver.idle();
    EXPECT_LT(grid.visualRect(note).bottom(), grid.viewport()->height());
    EXPECT_LT(grid.visualRect(note).right(), grid.viewport()->width());
    // Halfway down, the row must stick out of the view at both ends. A list that scrolls by whole
    // rows would always put the top of a row at its upper edge.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    driver.idle();
    EXPECT_LT(grid.visualRect(note).top(), 0);
    EXPECT_GT(grid.visualRect(note).bottom(), grid.viewport()->height());
}

// Where every file of the folder is refused, the box says so, and not that the folder has none.
TEST_F(ExchangeTest, AFolderOfRefusedFilesIsSaidToHoldNoneThatCanBeTaken) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    // The folder is empty at first, and the box must say that there is nothing to receive. With
    // one empty file named as a package the list has a row, and the box must point to the notes.
    driver.menu(bar);
    EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(), HasSubstr("没有可接收的文件"));
    driver.click("确定");
    driver.click("退出");

    QFile(driver.folder() + "/接收/broken.zip").open(QIODevice::WriteOnly);
    EXPECT_EQ(driver.menu(bar).rows.size(), 1);
    EXPECT_EQ(driver.key("Alt+R").box.value_or("").toStdString(),
              "所列的 1 个文件都不能接收，原因见“说明”栏。");
}

// The packages are in whatever becomes of their report, and the box says so first. The report is kept at the
// next save once the fault has gone.
TEST_F(ExchangeTest, AReceiptWhoseReportCannotBeKeptSaysWhatItTook) {
    using support::FaultyFileSystem;
    const auto reportTable = [](Driver& driver) {
        return driver.session().store().filePath(survey::sharedPath("xxerr1"));
    };
    // Each fault is a word that the box must give as the reason, and a function that brings the
    // fault about: one takes away the right to write the report's table, the other makes the file
    // system fail on it.
    const std::pair<const char*, std::function<void(Driver&, FaultyFileSystem&)>> faults[] = {
        {"没有权限",
         [&](Driver& driver, FaultyFileSystem&) {
             QFile::setPermissions(reportTable(driver),
                                   QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         }},
        {"磁盘故障",
         [](Driver& driver, FaultyFileSystem& files) {
             files.arm(driver.folder(), FaultyFileSystem::Fault::Error, 0, "xxerr1");
         }},
    };
    for (const auto& [reason, spoil] : faults) {
        const auto files = std::make_shared<FaultyFileSystem>();
        Driver driver(files);
        enter(driver, "370102000000", "县级", "学校基表");
        survey::Session& session = driver.session();
        const QString inbox = driver.folder() + "/接收";
        const auto sendTownship = [&](const QStringList& schools) {
            return sendSchools(driver, "5", schools, inbox);
        };
        const auto intake = exchange::Intake::whole(survey::kind("gd"), Family::School);
        const QString first = sendTownship({"370102001001", "370102001002", "370102001003"});
        // The first receipt is made without the forms and its report is saved, so the report's
        // table exists before it is spoiled and three schools are stored.
        exchange::receive(session, intake, exchange::listOffers(session, intake, inbox));
        session.messages().save();
        QFile::remove(first);
        // The township's correction keeps 001, adds 004 and drops 002 and 003; another township
        // adds one school. That makes 2 files with 3 units and 2 units deleted, besides the one
        // broken file.
        sendTownship({"370102001001", "370102001004"});
        sendTownship({"370102002001"});
        QFile(inbox + "/broken.zip").open(QIODevice::WriteOnly);

        driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
        driver.key("Alt+R");
        // The fault comes after the list and the question, so the receipt itself is what meets it.
        spoil(driver, *files);
        const std::string box = driver.click("是").box.value_or("").toStdString();
        EXPECT_THAT(box,
                    testing::StartsWith(
                        "已接收 2 个文件，3 个单位；删除了不再上报的 2 个单位；1 个文件不能接收、没有选择。"
                        "\n\n接收报告未能保存："));
        EXPECT_THAT(box, AllOf(HasSubstr("xxerr1"), HasSubstr(reason)));
        // The tables must show the whole receipt, although its report was not kept.
        EXPECT_THAT(support::column(session, "gxj11", "xxdm"),
                    testing::ElementsAre("370102001001", "370102001004", "370102002001"));

        // The right to write is given back before the box is confirmed, so the report can be kept
        // from here on.
        QFile::setPermissions(reportTable(driver), QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_FALSE(driver.click("确定").busy);
        EXPECT_THAT(session.messages().lines().join('\n').toStdString(),
                    AllOf(HasSubstr("不再上报的 2 个单位"), HasSubstr("broken.zip->未接收")));
    }
}

// Where the data folder turns read-only after the journal has the receipt, the box names the files as taken
// and to be written; the start that writes them says so, and the report of that receipt is there.
TEST_F(ExchangeTest, AReceiptThatTheJournalHoldsIsToldThenAndWhenTheNextStartWritesIt) {
    // The root lies in a folder of its own that outlives the first driver, because a second one is
    // started on it.
    const QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    const auto files = std::make_shared<support::ClosingFolder>(root + "/data");
    QString taken;
    QString other;
    {
        Driver driver(root, files);
        enter(driver, "370102000000", "县级", "学校基表");
        const QString inbox = driver.folder() + "/接收";
        // The first package stores two schools. The next one from the same township has only the
        // first of them and so withdraws the second, while the package of another township brings
        // a new one: 2 files, 2 units and 1 deleted.
        sendSchools(driver, "5", {"370102001001", "370102001002"}, drive.path());
        receiveFromDriveA(driver, {"数据管理", "学校基表数据接收", "全部学校基表数据接收"}, 1);
        const QString withdrawing = QFileInfo(sendSchools(driver, "5", {"370102001001"}, inbox)).fileName();
        other = QFileInfo(sendSchools(driver, "5", {"370102002001"}, inbox)).fileName();
        taken = withdrawing + "、" + other;

        driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
        driver.key("Alt+R");
        // The folder closes between the question and its answer, so the list could still read the
        // tables.
        files->closed = true;
        EXPECT_EQ(driver.click("是").box.value_or("").toStdString(),
                  ("已接收 2 个文件，2 个单位；删除了不再上报的 1 个单位。其中 " + taken +
                   " 已记入日志，还未写入数据文件，故障排除后重新启动本系统时写入，接收报告也在那时保存。")
                      .toStdString());
        // Until then no table can be read.
        EXPECT_THAT(driver.click("确定").box.value_or("").toStdString(), HasSubstr("故障排除后会自动完成"));
        EXPECT_FALSE(driver.click("确定").busy);
    }
    // The folder has to be open again before the second driver is built, because the journal is
    // written out while it starts.
    files->closed = false;
    Driver restarted(root, files);
    EXPECT_EQ(restarted.state().box, "上次接收的 " + taken + " 已在这次启动时写入。");
    restarted.click("确定");
    // The withdrawn school is gone and the new one is there, so the start has carried out the
    // deletion as well as the additions.
    EXPECT_THAT(support::column(restarted.session(), "gxj11", "xxdm"),
                testing::ElementsAre("370102001001", "370102002001"));
    EXPECT_THAT(restarted.session().messages().lines().join('\n').toStdString(),
                AllOf(HasSubstr("[数 据 接 收 报 告]"), HasSubstr("不再上报的 1 个单位：370102001002"),
                      HasSubstr((other + "->已接收").toStdString()),
                      testing::EndsWith("***本次共有[ 2 ]个文件，已全部接收***")));
}

TEST_F(ExchangeTest, TheListSaysWhenEachPackageWasMadeAndWhichUnitsHaveNewerData) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QString inbox = driver.folder() + "/接收";
    const auto sendSchool = [&](const QString& pupils, const QString& folder) {
        return sendSchools(driver, "6", {"370102001001"}, folder, pupils);
    };
    // The order of the two sendings decides which is the older. The first is kept on drive A, out
    // of the list's sight, and its time of making is read from its manifest.
    const QString older = sendSchool("120", drive.path());
    const QDateTime made = exchange::Package(older, drive.path()).manifest().made;
    sendSchool("121", inbox);
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    driver.menu(bar);
    driver.key("Alt+R");
    driver.click("是");
    driver.click("退出");

    // The older package comes into the folder only after the newer one has been taken.
    QDir().rename(older, inbox + "/older.zip");
    const Screen list = driver.menu(bar);
    ASSERT_EQ(list.rows.size(), 2);
    // The row is found by its file name, as the list may put either file first.
    const QStringList& row = list.rows[list.rows[0][0] == "older.zip" ? 0 : 1];
    EXPECT_EQ(row[list.headers.indexOf("制作时间")], made.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_THAT(row.last().toStdString(),
                AllOf(HasSubstr("1 个单位已接收过 "),
                      HasSubstr(" 制作的、比本文件新的数据，没有接收：370102001001")));
    driver.key("Alt+R");
    // The older file is kept, and its school comes from the newer one.
    EXPECT_THAT(lastLine(driver.click("是")), HasSubstr("本次共有[ 2 ]个文件，已全部接收"));
    // The pupils of the newer package stand. The second value belongs to row 02, which was sent
    // without figures, and may be anything.
    EXPECT_THAT(support::column(driver.session(), "gxj2", "x3"), testing::ElementsAre("121", testing::_));
}

// A note that is longer than its column goes on in further lines of its row, rather than ending in "…".
TEST_F(ExchangeTest, TheListShowsEveryNoteWhole) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QString inbox = driver.folder() + "/接收";
    const QStringList schools = townshipSchools(30);
    const QString older = sendSchools(driver, "5", schools, drive.path(), "120");
    const QString newer = sendSchools(driver, "5", schools, inbox, "121");
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    receiveTicked(driver, bar);

    // The newer package is taken out so that the list has one row, as noteShownWhole() needs.
    QFile::remove(newer);
    QDir().rename(older, inbox + "/older.zip");
    driver.menu(bar);
    const QString note = noteShownWhole(driver);
    EXPECT_THAT(note.toStdString(),
                AllOf(HasSubstr("30 个单位已接收过 "),
                      HasSubstr(" 制作的、比本文件新的数据，没有接收：" + schools.join(' ').toStdString() +
                                "；确实要改回旧文件的数据，请先删除该单位，再接收")));
}

// The list names every unit that a package would withdraw, and the report every unit that it did, in as many
// lines as it needs; the summary counts the files, not the lines.
TEST_F(ExchangeTest, TheListAndTheReportNameEveryWithdrawnUnit) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QString inbox = driver.folder() + "/接收";
    const QStringList schools = townshipSchools(30);
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    const QString first = sendSchools(driver, "5", schools, inbox);
    receiveTicked(driver, bar);
    QFile::remove(first);

    // The second package holds the first of the 30 schools, so the other 29 are withdrawn and
    // `withdrawn` names them in order.
    sendSchools(driver, "5", {schools.front()}, inbox);
    const QString withdrawn = schools.mid(1).join(' ');
    driver.menu(bar);
    EXPECT_THAT(noteShownWhole(driver).toStdString(),
                HasSubstr("将删除以前报过、这次没有报的 29 个单位：" + withdrawn.toStdString() + "。"));
    driver.key("Alt+R");
    const Screen report = driver.click("是");
    // The codes run on over several lines of the report. The lines are joined and their runs of
    // spaces made single, so that the 29 codes can be looked for as one text.
    QStringList lines;
    for (const QStringList& row : report.rows) {
        lines << row.first();
    }
    // This makes sure that the report did need further lines, as the summary below must still
    // count 1 file.
    EXPECT_GT(lines.size(), 4);
    EXPECT_THAT(lines.join(' ').simplified().toStdString(), HasSubstr(withdrawn.toStdString()));
    EXPECT_THAT(lastLine(report), HasSubstr("本次共有[ 1 ]个文件，已全部接收"));
}

// The list and its question judge the ticked files together, as the receipt takes them: what the township's
// second file withdraws from its first, in the same run, never stands, so nothing is deleted; untick the
// first, and the list judges again.
TEST_F(ExchangeTest, TheListAndTheQuestionJudgeTheTickedFilesTogether) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QString inbox = driver.folder() + "/接收";
    // The first package is renamed, so that the township's second one cannot take its place, and
    // so that its row is known.
    ASSERT_TRUE(QDir().rename(sendSchools(driver, "5", {"370102001001", "370102001002"}, inbox),
                              inbox + "/first.zip"));
    sendSchools(driver, "5", {"370102001001"}, inbox);
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    Screen list = driver.menu(bar);
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_EQ(list.rows[0][0], "first.zip");
    EXPECT_THAT(list.rows[0].last().toStdString(), HasSubstr("不再上报，没有接收：370102001002"));
    EXPECT_EQ(list.rows[1].last(), "");
    // Space takes the tick from the first row. The second file is then judged alone, and as
    // nothing is stored yet, it neither replaces nor deletes a unit.
    list = driver.key("Space");
    EXPECT_EQ(list.rows[1].last(), "");
    EXPECT_EQ(driver.key("Alt+R").box.value_or(""), "将接收 1 个文件，替换已有的 0 个单位的数据。是否接收？");
    driver.click("否");
    // Alt+A ticks both files again. School 002 is in the first and dropped by the second, so it is
    // reported as not taken, and only 001 is stored.
    list = driver.key("Alt+A");
    EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(),
                AllOf(HasSubstr("将接收 2 个文件，替换已有的 0 个单位的数据。"), Not(HasSubstr("将删除"))));
    EXPECT_THAT(lastLine(driver.click("是")), HasSubstr("本次共有[ 2 ]个文件，其中[ 1 ]个单位没有接收"));
    EXPECT_THAT(support::column(driver.session(), "gxj11", "xxdm"), testing::ElementsAre("370102001001"));
}

// Escape leaves the findings before a sending and the report of a receipt, as it leaves every report.
TEST_F(ExchangeTest, EscapeLeavesTheFindingsBeforeASendingAndTheReportOfAReceipt) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    support::append(driver.session(), "gxj11", {{{"xxdm", "370102001001"}, {"xxmc", "工读学校"}}});
    driver.menu(kSendAll);
    ASSERT_EQ(driver.click("是").form, "sderrgxj");
    const Screen findingsLeft = driver.key("Escape");
    // An empty form name and no longer being busy together mean that the menu is back, with
    // neither a form nor a box left over it.
    EXPECT_EQ(findingsLeft.form, QString());
    EXPECT_FALSE(findingsLeft.busy);

    // The second half starts from the menu again, with a package of another school, so that there
    // is a report to leave.
    sendSchools(driver, "5", {"370102001002"}, driver.folder() + "/接收");
    driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
    driver.key("Alt+R");
    ASSERT_THAT(lastLine(driver.click("是")), HasSubstr("已全部接收"));
    const Screen reportLeft = driver.key("Escape");
    EXPECT_EQ(reportLeft.form, QString());
    EXPECT_FALSE(reportLeft.busy);
}

// Through the county menus: the older package that the line says to take after deleting the unit is taken
// once all of its tables are deleted, though they are one beside the register; and the unconditional receive
// refuses a code that is not twelve digits.
TEST_F(ExchangeTest, TheWayBackThatTheLineNamesIsOpenOnTheCountyTables) {
    Driver driver;
    enter(driver, "370100000000", "地级", "县（乡）基表");
    // The sender is a session of its own, as in sendSchools(), but with county tables. Every row
    // of gfj2 is written, up to the table's own rowCount(), since a unit with rows missing would
    // be refused. `figure` goes into x1 and tells the packages apart.
    const auto sendCounty = [&](const QStringList& codes, const QString& figure, const QString& folder) {
        support::TestSession sender;
        sender->flag1().set({{"level1", "4"}, {"dist3", "370102000000"}});
        sender->year1().set("year1", driver.session().year1().text("year1"));
        for (const QString& code : codes) {
            sender.append("gfj11", {{"distcode", code}, {"distname", "历下区"}});
            for (int row = 1; row <= survey::table("gfj2").rowCount(); ++row) {
                sender.append("gfj2", {{"distcode", code}, {"bh", survey::rowCode(row)}, {"x1", figure}});
            }
        }
        return exchange::Sending::whole(*sender, survey::kind("gd"), Family::County).write(folder);
    };
    const QString inbox = driver.folder() + "/接收";
    // The package with figure 1 is made first and so is the older. It waits on drive A while the
    // one with figure 5 is received.
    const QString older = sendCounty({"370102000000"}, "1", drive.path());
    const QString newer = sendCounty({"370102000000"}, "5", inbox);
    const QStringList bar{"数据管理", "县（乡）基表数据接收", "全部县（乡）基表数据接收"};
    receiveTicked(driver, bar);
    QFile::remove(newer);
    QFile::rename(older, inbox + '/' + QFileInfo(older).fileName());
    EXPECT_THAT(driver.menu(bar).rows.value(0).last().toStdString(), HasSubstr("请先删除该单位，再接收"));
    driver.click("退出");

    // The unit is chosen first, and the bar for deleting then works on that choice; its box names
    // the code.
    driver.menu({"数据管理", "数据删除", "选择单位代码"});
    driver.pick("370102000000");
    EXPECT_THAT(driver.menu({"数据管理", "数据删除", "删除一个单位的所有表"}).box.value_or("").toStdString(),
                HasSubstr("370102000000"));
    driver.click("确定");
    driver.menu(bar);
    driver.key("Alt+R");
    EXPECT_THAT(lastLine(driver.click("是")), HasSubstr("已全部接收"));
    driver.click("退出");
    // Figure 1 shows that the older package was taken, now that the unit's newer data is gone.
    EXPECT_EQ(driver.session().open(survey::table("gfj2")).find("370102000000").front().text("x1"), "1");

    QDir(inbox).removeRecursively();
    QDir().mkpath(inbox);
    // The second code has twelve characters, but one of them is a letter, so a test of its length
    // alone would let it pass.
    sendCounty({"370102000000", "3701020A1000"}, "7", inbox);
    EXPECT_THAT(driver.menu({"数据管理", "县（乡）基表数据接收", "无条件接收全部县(乡)基表"})
                    .rows.value(0)
                    .last()
                    .toStdString(),
                HasSubstr("工综11基表 中，单位“历下区”的单位代码“3701020A1000”不是12位数字"));
}

// A school that the township's correction no longer holds stays where its own package is ticked beside it:
// the list and the question count it as replaced by that package, and nothing as deleted.
TEST_F(ExchangeTest, TheListAndTheQuestionCountWhatTheTickedFilesReplaceTogether) {
    Driver driver;
    enter(driver, "370102000000", "县级", "学校基表");
    const QStringList bar{"数据管理", "学校基表数据接收", "全部学校基表数据接收"};
    sendSchools(driver, "5", {"370102001001", "370102001002"}, drive.path());
    receiveFromDriveA(driver, bar, 1);
    const QString inbox = driver.folder() + "/接收";
    // The township's correction drops 002, while that school sends its own package. Taken alone,
    // the first file would delete 002; together each file replaces one unit, which gives 1 and 1
    // in the list and 2 in the question.
    sendSchools(driver, "5", {"370102001001"}, inbox);
    sendSchools(driver, "6", {"370102001002"}, inbox);
    const Screen list = driver.menu(bar);
    ASSERT_EQ(list.rows.size(), 2);
    // The heading is checked first, so that the figures read below are known to come from the
    // right column.
    EXPECT_EQ(list.headers.value(6), "将替换的单位数");
    EXPECT_EQ((QStringList{list.rows[0].value(6), list.rows[1].value(6)}), (QStringList{"1", "1"}));
    EXPECT_THAT(driver.key("Alt+R").box.value_or("").toStdString(),
                AllOf(HasSubstr("替换已有的 2 个单位"), Not(HasSubstr("将删除"))));
    EXPECT_THAT(lastLine(driver.click("是")), HasSubstr("已全部接收"));
}

}  // namespace
}  // namespace morvel
