// Clearing, deletion, replacement, views and tools, through the menus.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTableView>

#include "driver/driver.h"
#include "paint_watch.h"
#include "reports/layouts.h"
#include "reports/print_table.h"
#include "store/transaction.h"
#include "support/fake_programs.h"
#include "support/test_session.h"
#include "survey/shared_tables.h"

namespace morvel {
namespace {

using test::Screen;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

// The first two schools share the leading digits 370102 with kUnit, while kAbroad differs from the
// fourth digit on. A run over the area 370102 or the prefix 3701 must therefore take two schools
// and leave the third.
const QString kFirst = "370102001001";
const QString kSecond = "370102002001";
const QString kAbroad = "370203001001";
const QString kUnit = "370102000000";

// Matches a screen whose box contains all the words, in whatever order. A screen without a box
// fails before the words are looked at, and the listener prints the box's text in either case.
MATCHER_P(Says, words, "") {
    *result_listener << "the box says: " << arg.box.value_or("(no box)").toStdString();
    return arg.box &&
           std::ranges::all_of(words, [&](const QString& word) { return arg.box->contains(word); });
}

// Packs the words into one list, since MATCHER_P takes a single parameter here.
template <typename... Words>
auto says(Words... words) {
    return Says(QStringList{words...});
}

class Upkeep : public testing::Test {
protected:
    // Lays the records down before a kind is entered. pxj2 gets the same school codes as the
    // tables of the kind, so that a run which reaches too far would show there.
    Upkeep() {
        for (const QString& code : {kFirst, kSecond, kAbroad}) {
            // The digit at index 8 tells the names apart: 370102002001 gives 职中2. kFirst and
            // kAbroad both have a 1 there and so share the name 职中1; only the code distinguishes
            // them.
            add("zxj11", {{"xxdm", code},
                          {"xxmc", "职中" + code.mid(8, 1)},
                          {"lb", "43"},
                          {"bb", "1"},
                          {"cx", "2"},
                          {"xzxxmc", "1"},
                          {"gdnz", "3"},
                          {"rxnl", "12"},
                          {"tbr", "王五"}});
            for (const char* table : {"zxj2", "zxj31", "pxj2"}) {
                add(table, {{"xxdm", code}, {"bh", "01"}, {"x1", "7"}});
            }
        }
        for (const char* table : {"zfj11", "zfj12", "zfz12", "glzfz12", "pfz12", "xxjdm", "xrk", "jyjf_县"}) {
            add(table, {{"distcode", kUnit}, {"distname", "历下区"}});
        }
        add("glzxj2", {{"xxdm", kFirst}});
        // dist1 is the home province. The pruning of supervisors needs it, and the replacement of
        // prefixes holds new codes against it.
        driver.session().flag1().set(
            {{"dist1", "370000000000"}, {"dist2", "370100000000"}, {"dist3", kUnit}});
    }

    void enter(const QString& tables = "学校基表") { driver.enter("职业", "省级", tables); }
    void add(const QString& table, const support::Values& record) {
        support::append(driver.session(), table, {record});
    }

    // Reads the field that the table itself names as its code, such as xxdm for a school or
    // distcode for a unit. Each record yields an entry, blank codes included, so the size also
    // counts records.
    QStringList codes(const QString& table) {
        return support::column(driver.session(), table, survey::table(table).codeField());
    }

    QString file(const QString& table) {
        return driver.session().store().filePath(survey::table(table).path);
    }
    // Cuts the last three letters and keeps the dot: zxj2.dbf becomes zxj2.cdx.
    QString index(const QString& table) { return file(table).chopped(3) + "cdx"; }

    // Confirms the box and demands that this ends the matter: no second box, no form left open.
    // The message reads the box only when the expectation fails, which is when there is one.
    void agree() {
        const Screen after = driver.click("确定");
        EXPECT_FALSE(after.box) << after.box->toStdString();
        EXPECT_FALSE(after.busy);
    }

    // Selecting all before typing matters on a second call in the same form, where the text of the
    // refused attempt would otherwise remain. The screen returned holds the question or the
    // refusal, still unanswered.
    Screen replace(const QString& from, const QString& to) {
        for (const auto& [label, text] : {std::pair{"原", from}, {"新", to}}) {
            driver.click(label);
            driver.key("Ctrl+A");
            driver.type(text);
        }
        return driver.click("置换");
    }

    test::Driver driver;
};

TEST_F(Upkeep, ClearingNamesWhatGoesAndEnterCancels) {
    enter();
    // Three tables with three schools each make the 9 records.
    EXPECT_THAT(driver.menu({"数据管理", "数据清空", "全部基表数据、代码清空"}),
                says("职业中学学校", "3 张表、9 条记录：职基11、职基2、职基31。"));
    // Enter presses the box's default button, which must be the one that cancels; the three
    // records below prove it.
    EXPECT_FALSE(driver.key("Enter").busy);
    EXPECT_EQ(codes("zxj2").size(), 3);
}

TEST_F(Upkeep, EachClearingEmptiesItsOwnTablesOnly) {
    // The order counts: the emptied tables are joined in this order and compared as one string.
    const QStringList all{"zxj11", "zxj2",    "zxj31",  "pxj2",  "zfj11", "zfj12",
                          "zfz12", "glzfz12", "glzxj2", "pfz12", "xrk",   "jyjf_县"};
    // Runs one clearing, confirms it and names the tables left without records. Each of these gets
    // a blank record again, so the next clearing starts with no table empty and cannot be credited
    // with the work of the one before.
    const auto emptiedBy = [&](const std::function<void()>& start) {
        start();
        agree();
        QStringList emptied;
        for (const QString& table : all) {
            if (codes(table).isEmpty()) {
                emptied << table;
                add(table, {});
            }
        }
        return emptied.join(' ');
    };
    const auto bar = [&](const QStringList& prompts) {
        return emptiedBy([&] { driver.menu(QStringList{"数据管理", "数据清空"} + prompts); });
    };
    enter();
    EXPECT_EQ(bar({"全部基表数据、代码清空"}), "zxj11 zxj2 zxj31");
    EXPECT_EQ(bar({"全部基表数据清空"}), "zxj2 zxj31");
    EXPECT_EQ(bar({"单表清空", "代码清空"}), "zxj11");
    EXPECT_EQ(bar({"单表清空", "职基31 初中学生"}), "zxj31");
    const QString printTable = reports::printTableOf(survey::table("zfz12"));
    reports::prepareWhole(driver.session(), survey::table("zfz12"), printTable, false);
    EXPECT_EQ(bar({"全部综表、过录表、打印表数据清空"}), "zfz12 glzfz12 glzxj2");
    // The print table is not in the list above, so its emptying needs a check of its own.
    EXPECT_TRUE(driver.session().store().open(printTable).empty());
    EXPECT_EQ(emptiedBy([&] { driver.open("delalljy"); }), "jyjf_县");

    driver.menu({"返    回"});
    driver.click("县（乡）基表");
    driver.click("确定");
    // The same prompts now clear another set, as the county tables are entered. zfj11 holds a
    // record too and has to keep it.
    EXPECT_EQ(bar({"全部基表数据清空"}), "zfj12");
    EXPECT_EQ(bar({"全部综表、过录表、打印表数据清空"}), "zfz12 glzfz12");
}

TEST_F(Upkeep, OneSchoolIsDeletedAfterItHasBeenPickedAndNamed) {
    enter();
    // A record without a school code. It has to outlast the deletion of a school and go only with
    // the last prompt of this test.
    add("zxj2", {{"bh", "01"}});
    const QStringList allTables{"数据管理", "数据删除", "删除一所学校的所有表"};
    EXPECT_THAT(driver.menu(allTables), says("尚未选择"));
    agree();

    driver.menu({"数据管理", "数据删除", "选择学校代码"});
    EXPECT_FALSE(driver.pick(kSecond).busy);
    // A lost table must not stop the deletion: the box names it, and the others are still worked
    // on.
    QFile::remove(file("zxj7"));
    // The 2 records are one each in zxj2 and zxj31. The register's own row is not counted and
    // stays until it is deleted as a single table below.
    EXPECT_THAT(driver.menu(allTables), says(kSecond + " 职中2", "2 条记录", "找不到", "职基7"));
    agree();
    EXPECT_THAT(codes("zxj2"), ElementsAre(kFirst, kAbroad, ""));
    EXPECT_THAT(codes("zxj31"), ElementsAre(kFirst, kAbroad));
    EXPECT_EQ(codes("pxj2").size(), 3);
    EXPECT_EQ(codes("zxj11").size(), 3);

    driver.menu({"数据管理", "数据删除", "删除一所学校的单表", "职基11 学校代码"});
    agree();
    EXPECT_THAT(codes("zxj11"), ElementsAre(kFirst, kAbroad));
    driver.menu({"数据管理", "数据删除", "删除基表中所有代码为空的记录"});
    agree();
    EXPECT_THAT(codes("zxj2"), ElementsAre(kFirst, kAbroad));
}

TEST_F(Upkeep, TheUnitPickerHandsItsUnitToTheDeletion) {
    enter("县（乡）基表");
    // This unit shares the digits 370102 with kUnit. It must survive, which shows that a unit is
    // matched by its whole code and not by its leading digits.
    add("zfj12", {{"distcode", "370102001000"}});
    EXPECT_EQ(driver.menu({"数据管理", "数据删除", "选择单位代码"}).caption, "删除一个单位");
    driver.pick(kUnit);
    // The picker writes the unit to three fields of the shared record, and they have to agree.
    const survey::SharedRecord handed = driver.session().xxdm1();
    EXPECT_THAT((QStringList{handed.text("deldist"), handed.text("chkdist"), handed.text("distcode")}),
                testing::Each(kUnit));
    EXPECT_THAT(driver.menu({"数据管理", "数据删除", "删除一个单位的所有表"}),
                says(kUnit + " 历下区", "1 条记录"));
    agree();
    EXPECT_THAT(codes("zfj12"), ElementsAre("370102001000"));
}

TEST_F(Upkeep, AnAreaIsDeletedByItsLeadingDigitsAndTheCountryIsNone) {
    enter();
    const QStringList choose{"数据管理", "数据删除", "省地县乡删除选择"};
    const QStringList remove{"数据管理", "数据删除", "删除一个省(地、县、乡)的全部基表数据"};
    driver.menu(choose);
    driver.click("或者输入");
    driver.type("000000000000");
    EXPECT_THAT(driver.click("确定"), says("请选择一个地区"));
    driver.click("确定");
    driver.click("退出");
    // The refused entry must not linger as a choice once the form is left.
    EXPECT_THAT(driver.menu(remove), says("尚未选择"));
    agree();

    driver.menu(choose);
    driver.pick("历下区");
    agree();
    // Two schools begin with 370102, each with a record in zxj2 and in zxj31, which makes 4. The
    // register is left alone, so it still has three codes afterwards.
    EXPECT_THAT(driver.menu(remove), says("历下区", "4 条记录"));
    agree();
    EXPECT_THAT(codes("zxj2"), ElementsAre(kAbroad));
    EXPECT_EQ(codes("zxj11").size(), 3);
}

TEST_F(Upkeep, SupervisorsArePrunedToTheProvinceAndRecodedWithTheirTables) {
    enter();
    const QStringList prune{"代码管理", "主管代码管理", "删除本省外主管代码"};
    EXPECT_THAT(driver.menu(prune), says("370000000000 山东"));
    agree();
    EXPECT_THAT(codes("xxjdm"), ElementsAre("370000000000", kUnit));

    driver.menu({"代码管理", "主管代码管理", "12位主管代码置换"});
    // One record each in xxjdm, xrk and jyjf_县. zfj12 holds the same code but is no part of this
    // replacement.
    EXPECT_THAT(replace(kUnit, "370112000000"), says("历下区", "3 条记录"));
    agree();
    for (const char* table : {"xxjdm", "xrk", "jyjf_县"}) {
        // The last code is the one to look at, since xxjdm also lists the province before it.
        EXPECT_EQ(codes(table).last(), "370112000000") << table;
    }
    EXPECT_THAT(codes("zfj12"), ElementsAre(kUnit));

    driver.session().flag1().set("dist1", "");
    EXPECT_THAT(driver.menu(prune), says("尚未设定本省"));
}

TEST_F(Upkeep, ACodeOrAPrefixIsReplacedInTheRegisterAndEveryTable) {
    enter();
    driver.menu({"代码管理", "12位学校代码置换"});
    driver.pick(kFirst);
    // The new code already belongs to another school; accepting it would merge two schools under
    // one code.
    driver.type(kSecond);
    EXPECT_THAT(driver.click("置换"), says("已经存在"));
    driver.click("确定");
    driver.click("新");
    driver.key("Ctrl+A");
    driver.type("370102001009");
    EXPECT_THAT(driver.click("置换"), says(kFirst + " 职中1", "370102001009", "3 条记录"));
    agree();

    driver.menu({"代码管理", "批量置换12位学校代码的前几位"});
    // 4101 would move the schools out of the home province: its first two digits are 41, those of
    // dist1 are 37.
    EXPECT_THAT(replace("3701", "4101"), says("学校代码前2位与您选择的省级码不一致"));
    driver.click("确定");
    // Two schools in three tables make 6 records. 370102001009 becomes 370902001009, while kAbroad
    // begins with 3702 and is not touched.
    EXPECT_THAT(replace("3701", "3709"), says("6 条记录"));
    agree();
    for (const char* table : {"zxj11", "zxj2", "zxj31"}) {
        EXPECT_THAT(codes(table), ElementsAre("370902001009", "370902002001", kAbroad)) << table;
    }
    EXPECT_THAT(codes("pxj2"), ElementsAre(kFirst, kSecond, kAbroad));
}

TEST_F(Upkeep, NameAndNatureAreReplacedTogetherAndTheRestOfTheRecordStays) {
    enter();
    driver.menu({"代码管理", "学校名称性质置换"});
    driver.pick(kSecond);
    driver.key("Ctrl+A");
    driver.type("dele");
    // A name with this beginning is refused, and the form stays open so that it can be corrected.
    EXPECT_THAT(driver.click("置换"), says("名称不能以“dele”开头；删除请用代码编辑或数据删除。"));
    driver.click("确定");
    driver.click("xxmc");
    driver.key("Ctrl+A");
    driver.type("实验职中");
    driver.click("cx");
    driver.pick("3农村");
    EXPECT_THAT(driver.click("置换"), says(kSecond + " 职中2", "实验职中", "3 条记录"));
    agree();
    for (const char* table : {"zxj11", "zxj2", "zxj31"}) {
        const store::RecordList rows = driver.session().open(survey::table(table)).find(kSecond);
        // The 4313 is put together from lb 43, bb 1 and the new cx 3; the record was laid down
        // with cx 2.
        EXPECT_THAT((QStringList{rows[0].text("xxmc"), rows[0].text("xz"), rows[0].text("xzxx")}),
                    ElementsAre("实验职中", "4313", ""))
            << table;
    }
    EXPECT_THAT(support::column(driver.session(), "zxj11", "tbr"), testing::Each(QString("王五")));
    // The records of zxj2 were added without a name, so only the school that was replaced has one
    // now.
    EXPECT_THAT(support::column(driver.session(), "zxj2", "xxmc"), ElementsAre("", "实验职中", ""));
}

TEST_F(Upkeep, SurplusCodesAreListedAndDeleted) {
    enter();
    add("zxj11", {{"xxdm", "370102003001"}});
    add("zxj11", {{"xxdm", "370102004001"}});
    // This code is in the register and in zxj99, so it is in use. 370102003001 stands in the
    // register alone and is the one surplus code.
    add("zxj99", {{"xxdm", "370102004001"}});
    const QStringList detect{"代码管理", "代码表中多余代码检测"};
    const Screen listed = driver.menu(detect);
    ASSERT_EQ(listed.rows.size(), 1);
    EXPECT_EQ(listed.rows[0][0], "370102003001");
    driver.click("删除");
    agree();
    EXPECT_THAT(codes("zxj11"), ElementsAre(kFirst, kSecond, kAbroad, "370102004001"));
    EXPECT_EQ(driver.menu(detect).caption, "代码表中没有多余代码");
    driver.click("退出");

    // A code might be used in the table that is lost, so the detection has to name that table in a
    // box.
    QFile::remove(file("zxj99"));
    EXPECT_THAT(driver.menu(detect), says("zxj99"));
}

TEST_F(Upkeep, AViewShowsHeadersAndLeadsBackToItsList) {
    enter();
    EXPECT_EQ(driver.menu({"代码管理", "代码查看"}).rows.size(), 3);
    driver.click("退出");

    QFile::remove(file("zxj7"));
    driver.menu({"数据管理", "数据查看", "查看数据库中的学校基表内容"});
    driver.pick("职基7");
    EXPECT_THAT(driver.click("确定"), says("zxj7"));
    // Closing the box leads back to the list, where another table can be picked at once.
    driver.click("确定");
    driver.pick("职基31");
    const Screen view = driver.click("确定");
    EXPECT_EQ(view.headers.first(), "学校代码");
    EXPECT_EQ(view.headers.last(), survey::table("zxj31").columns.back().header);
    EXPECT_EQ(view.rows.size(), 3);
    // Leaving a view returns to its list, which still counts as busy; a second exit leads to the
    // menu.
    const Screen list = driver.click("退出");
    EXPECT_EQ(list.form, "dabrowzx");
    EXPECT_TRUE(list.busy);
    EXPECT_FALSE(driver.click("退出").busy);
}

// The copy key takes the current cell of a view or a report, and does nothing where there is none, as in a
// view of a table without records.
TEST_F(Upkeep, TheCopyKeyCopiesTheCurrentCellAndNothingWhereThereIsNone) {
    enter();
    QClipboard& clipboard = *QApplication::clipboard();
    // The marker is put on the clipboard first, so that finding it there afterwards proves nothing
    // was copied.
    const auto copied = [&] {
        clipboard.setText("前");
        driver.key("Ctrl+C");
        return clipboard.text();
    };
    driver.menu({"代码管理", "代码查看"});
    EXPECT_EQ(copied(), kFirst);
    driver.click("退出");
    ASSERT_EQ(driver.menu({"代码管理", "代码表中多余代码检测"}).rows.size(), 0);
    EXPECT_EQ(copied(), "前");
    driver.click("退出");
    driver.menu({"数据管理", "数据查看", "查看数据库中的学校基表内容"});
    driver.pick("职基7");
    ASSERT_EQ(driver.click("确定").rows.size(), 0);
    EXPECT_EQ(copied(), "前");
    driver.click("退出");
    driver.click("退出");

    driver.session().messages().start("[报告]");
    driver.open("xxerr1");
    EXPECT_EQ(copied(), "[报告]");
    QTableView& report = *driver.top().findChild<QTableView*>();
    // An invalid index takes the current cell away although the report still has a row.
    report.setCurrentIndex({});
    EXPECT_EQ(copied(), "前");
    EXPECT_EQ(report.model()->flags({}), Qt::NoItemFlags);
    EXPECT_FALSE(driver.ended());
}

// The data view heads the columns as the table's entry grid does: 中综12 under its location groups, 职综12,
// whose grid has none, under one line of captions.
TEST_F(Upkeep, TheDataViewGroupsTheColumnsAsTheEntryGridDoes) {
    driver.enter("普通中学", "省级", "县（乡）基表");
    driver.menu({"数据管理", "数据查看", "查看数据库中的县（乡）基表内容"});
    driver.pick("中综12基表");
    const Screen view = driver.click("确定");
    ASSERT_EQ(view.headers.mid(4, 3), QStringList({"编号名称", "1.合计", "2.教育部门和集体办"}));
    // Six empty groups for the leading columns, then three columns for each location, 15 in all.
    // The total at index 5 belongs to no group; the column after it opens the first.
    QStringList groups(6);
    for (const char* group : {"城市", "县镇", "农村"}) {
        groups << group << group << group;
    }
    EXPECT_EQ(view.groups, groups);
}

TEST_F(Upkeep, TheDataViewOfATableWithoutGroupsOnItsGridShowsNone) {
    enter("县（乡）基表");
    driver.menu({"数据管理", "数据查看", "查看数据库中的县（乡）基表内容"});
    driver.pick("职综12基表");
    const Screen view = driver.click("确定");
    ASSERT_EQ(view.rows.size(), 1);
    // Each also accepts an empty list, so a view may give blank groups or none.
    EXPECT_THAT(view.groups, Each(QString()));
}

TEST_F(Upkeep, ARateIsShownWithThePrimarySums) {
    driver.enter("小学", "省级", "县（乡）基表");
    add("xfj311", {{"distcode", kUnit}, {"bh", "01"}, {"x1", "200"}, {"x3", "150"}});
    driver.run("checkxx01");
    driver.menu({"数据管理", "数据查看", "查看数据库中的综表内容"});
    const Screen view = driver.click("确定");
    ASSERT_FALSE(view.rows.isEmpty());
    // The last cell is a rate in percent: 150 in x3 of 200 in x1 gives 75. Reading it as a number
    // leaves the way it is written open.
    EXPECT_EQ(view.rows.last().last().toDouble(), 75);
}

TEST_F(Upkeep, ReindexingRestoresItsOwnIndexesAndOffersLostTables) {
    enter();
    for (const char* table : {"zxj11", "zxj2", "zfz12", "xxjdm", "zfj12", "pxj2"}) {
        ASSERT_TRUE(QFile::remove(index(table)));
    }
    QFile::remove(file("zxj7"));
    const QStringList reindex{"数据管理", "重新索引"};
    // The watch has to exist before the menu starts the run, or it would miss what is painted
    // meanwhile.
    const test::PaintWatch watch;
    EXPECT_THAT(driver.menu(reindex), says("zxj7.dbf", "空表"));
    EXPECT_THAT(watch.painted,
                testing::AllOf(testing::Contains("suoyin"), testing::Not(testing::Contains("cccc"))));
    // Enter declines the empty table. The run then reports itself incomplete, yet the indexes of
    // the other tables are restored.
    EXPECT_THAT(driver.key("Enter"), says("未能完成", "zxj7.dbf"));
    agree();
    EXPECT_FALSE(QFile::exists(file("zxj7")));
    for (const QString table : {"zxj11", "zxj2", "zfz12", "xxjdm", "zfj12", "pxj2"}) {
        // The index comes back for the tables of the entered set and the shared xxjdm, but not for
        // zfj12 and pxj2, which lie outside it.
        EXPECT_EQ(QFile::exists(index(table)), table != "zfj12" && table != "pxj2") << table.toStdString();
    }

    // Ten bytes are too few even for the 32 bytes that begin a DBF header, so the table cannot be
    // read.
    ASSERT_TRUE(QFile::resize(file("zxj31"), 10));
    driver.menu(reindex);
    EXPECT_THAT(driver.click("确定"), says("未能完成", "zxj31"));
    // The empty table was agreed to this time and is made, although zxj31 keeps the run from
    // completing.
    EXPECT_THAT(codes("zxj7"), IsEmpty());
}

// A root laid out before a table was added, or one that has lost its catalogue.
TEST_F(Upkeep, ReindexingGivesAnOlderRootItsNewTablesAndTheirCatalogueRows) {
    enter();
    survey::Session& session = driver.session();
    const QString catalogue = survey::sharedPath("bhxxj");
    // Counted while the catalogue is whole. Both repairs below must arrive at this number again,
    // with no row missing and none doubled.
    const std::size_t rows = session.store().open(catalogue).size();
    store::Transaction older(session.store());
    older.edit(catalogue).removeKey("zxj7");
    older.commit();
    QFile::remove(file("zxj7"));
    QFile::remove(index("zxj7"));
    // Makes sure that the older state is really there; otherwise the names found at the end would
    // prove nothing.
    ASSERT_THAT(session.catalogue().rowNames(survey::table("zxj7")), IsEmpty());

    const QStringList reindex{"数据管理", "重新索引"};
    EXPECT_THAT(driver.menu(reindex), says("zxj7.dbf", "空表"));
    EXPECT_THAT(driver.click("确定"), says("重新索引完成"));
    agree();
    EXPECT_TRUE(QFile::exists(file("zxj7")) && QFile::exists(index("zxj7")));
    EXPECT_THAT(codes("zxj7"), IsEmpty());
    EXPECT_EQ(session.catalogue().rowNames(survey::table("zxj7")), survey::table("zxj7").rows);
    EXPECT_EQ(session.store().open(catalogue).size(), rows);

    QFile::remove(session.store().filePath(catalogue));
    EXPECT_THAT(driver.menu(reindex), says("重新索引完成"));
    agree();
    EXPECT_EQ(session.store().open(catalogue).size(), rows);
}

TEST_F(Upkeep, TheDesktopIsGivenOnlyTheRootAndWellFormedAddresses) {
    support::FakePrograms desktop;
    enter();
    // No xdg-open has been set up yet, so the start fails and a box has to say so.
    EXPECT_THAT(driver.menu({"数据管理", "资源管理器"}), says("无法启动资源管理器"));
    agree();
    desktop.addRecorder("xdg-open");
    EXPECT_FALSE(driver.menu({"数据管理", "资源管理器"}).busy);
    EXPECT_EQ(desktop.takeArguments("xdg-open"), driver.folder());

    const struct {
        QString bar, refused, address, opened;
    } cases[] = {
        {"发送电子邮件", "a@example.org?attach=/etc/passwd", "a@example.org", "mailto:a@example.org"},
        {"链接到Corvane信息中心数据处", "file://host/run.sh", "https://example.org/a?b=1",
         "https://example.org/a?b=1"},
    };
    for (const auto& each : cases) {
        driver.menu({"数据管理", each.bar});
        driver.type(each.refused);
        EXPECT_THAT(driver.click("打开"), says("请重新输入"));
        driver.click("确定");
        driver.key("Ctrl+A");
        driver.type(each.address);
        driver.click("打开");
        EXPECT_EQ(desktop.takeArguments("xdg-open"), each.opened);
        driver.click("退出");

        // The second visit types nothing: the accepted address has been kept and is opened as soon
        // as the form appears.
        driver.menu({"数据管理", each.bar});
        EXPECT_EQ(desktop.takeArguments("xdg-open"), each.opened);
        EXPECT_FALSE(driver.click("退出").busy);
    }

    driver.open("hyplink");
    driver.click("单位名称");
    driver.type("省统计处");
    driver.click("打开");
    driver.click("退出");
    // Going back and entering again gives the menu its prompts anew, now with the name just typed.
    driver.menu({"返    回"});
    driver.click("确定");
    EXPECT_EQ(driver.menu({"数据管理", "链接到省统计处"}).form, "hyplink");
}

TEST_F(Upkeep, ADesktopThatCannotOpenIsToldOf) {
    support::FakePrograms desktop;
    // The program can be started here but ends with a nonzero status, which must count as a
    // failure like a missing one.
    desktop.add("xdg-open", "exit 4");
    enter();
    EXPECT_THAT(driver.menu({"数据管理", "资源管理器"}), says("无法启动资源管理器", driver.folder()));
    agree();
    const struct {
        QString bar, address, refusal;
    } cases[] = {
        {"发送电子邮件", "a@example.org", "无法启动邮件程序，请自行在邮件程序中输入 a@example.org。"},
        {"链接到Corvane信息中心数据处", "https://example.org/a",
         "无法启动浏览器，请自行在浏览器中输入 https://example.org/a。"},
    };
    for (const auto& each : cases) {
        driver.menu({"数据管理", each.bar});
        driver.type(each.address);
        // Compares the whole text, so the box has to repeat the address for the user to enter by
        // hand.
        EXPECT_EQ(driver.click("打开").box, each.refusal);
        driver.click("确定");
        EXPECT_FALSE(driver.click("退出").busy);
    }
}

}  // namespace
}  // namespace morvel
