/*
 * Drives the summing, transcribing, superposing, graded and conditional runs through the menus,
 * then checks the reports they open and the columns they leave in the tables. The order of steps
 * matters: a level, code or condition is confirmed before the run that uses it, and later runs
 * work on tables that earlier ones wrote. A report or box is closed before the next menu is
 * opened, which leaveCleanReport does for a report it has checked.
 */
#include "driver/driver.h"
#include "sample/sample.h"
#include "store/transaction.h"
#include "support/test_session.h"

namespace morvel::test {
namespace {

using testing::Contains;
using testing::Each;
using testing::HasSubstr;
using testing::Not;

class Summing : public testing::Test {
protected:
    // The folder and the caption have to name the same kind, as zz and 职业初中 do: the first selects
    // what the sample fills, the second what the driver enters.
    void enter(const QString& folder, const QString& kind, const QString& tables) {
        sample::fill(driver.session(), survey::kind(folder), 40);
        driver.enter(kind, "省级", tables);
    }

    // Leaves a report that must hold no finding, and returns its title.
    QString leaveCleanReport(const Screen& screen, const QString& viewer) {
        EXPECT_EQ(screen.form, viewer);
        // A report without findings is exactly four rows long. On a mismatch the second row goes
        // into the message, and value() gives an empty list if there is none.
        EXPECT_EQ(screen.rows.size(), 4) << qPrintable(screen.rows.value(1).join(' '));
        EXPECT_FALSE(driver.click("退出").busy);
        return screen.rows.value(0).join("").trimmed();
    }

    Screen choose(const QStringList& bar, const QString& option) {
        driver.menu(bar);
        driver.click(option);
        return driver.click("确定");
    }

    // The screen returned may be a report or, as for gfj2, a box that still waits for an answer.
    Screen pickTable(const QStringList& bar, const QString& table) {
        driver.menu(bar);
        driver.pick(survey::table(table).caption);
        return driver.click("确定");
    }

    QStringList column(const QString& table, const QString& field) {
        return support::column(driver.session(), table, field);
    }

    Driver driver;
};

TEST_F(Summing, TheSchoolMenuSumsTranscribesAndSuperposes) {
    enter("zz", "职业初中", "学校基表");
    const Screen report = driver.menu({"数据汇总", "全部数据汇总"});
    EXPECT_THAT(report.rows.last().join("").toStdString(), HasSubstr("成功生成综表"));
    leaveCleanReport(report, "xxerr2");
    EXPECT_EQ(leaveCleanReport(pickTable({"数据汇总", "综表单表生成"}, "zfz41"), "xxerr2"),
              "ZFZ41->数 据 汇 总 报 告");

    choose({"综表过录", "选择过录级别"}, "省级");
    leaveCleanReport(driver.menu({"综表过录", "全部综表过录"}), "xxerr3");
    // Adding string lists joins them: values a, b in zfz41 must stand as a, b, a, b in glzfz41.
    EXPECT_EQ(column("glzfz41", "x1"), column("zfz41", "x1") + column("zfz41", "x1"));

    choose({"基表过录", "选择按何种代码过录"}, "城乡码");
    leaveCleanReport(driver.menu({"基表过录", "全部基表过录"}), "xxerr3");
    EXPECT_THAT(column("glzxj41", "xxdm"), Contains(column("zxj41", "xxdm").last()));
    leaveCleanReport(pickTable({"基表迭加", "基表单表迭加"}, "zxj41"), "xxerr6");
    // Superposing changes glzxj41 itself: a school's code was found there just before, and now
    // every name is that of a total.
    EXPECT_THAT(column("glzxj41", "xxmc"), Each(testing::AnyOf("城市合计", "县镇合计", "农村合计")));
}

// The sample's register knows its counties but no township. Each unknown one gets a line in the whole run.
TEST_F(Summing, AUnitThatTheRegisterLacksIsNamedOnceARun) {
    enter("zz", "职业初中", "学校基表");
    choose({"基表过录", "选择按何种代码过录"}, "乡代码");
    for (const QStringList& bar :
         {QStringList{"基表过录", "全部基表过录"}, QStringList{"基表迭加", "全部基表迭加"}}) {
        driver.menu(bar);
        const QStringList lines = driver.session().messages().lines().filter("主管代码库中没有单位(");
        // With no such line at all, the comparison below would pass as 0 against 0.
        ASSERT_THAT(lines, Not(testing::IsEmpty()));
        // The set drops repeats: three lines of which two are alike would give 2 against 3.
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size())
            << qPrintable(lines.join('\n'));
        driver.click("退出");
    }
}

// A sum too wide for its field undoes the run; the list that is printed or exported then tells of that run.
TEST_F(Summing, AFailedRunLeavesItsTitleAndItsFailureAsTheList) {
    enter("zz", "职业初中", "学校基表");
    const QStringList sum{"数据汇总", "全部数据汇总"};
    const QString sumTitle = leaveCleanReport(driver.menu(sum), "xxerr2");
    choose({"综表过录", "选择过录级别"}, "省级");
    const QStringList transcription{"综表过录", "全部综表过录"};
    const QString transcriptionTitle = leaveCleanReport(driver.menu(transcription), "xxerr3");

    const struct {
        QString table;
        QStringList bar;
        QString title;
    } cases[] = {{"glzfz41", transcription, transcriptionTitle}, {"zfz41", sum, sumTitle}};
    // The transcription is tried first, while zfz41 is still as the clean sum left it; the second
    // case replaces that table.
    for (const auto& each : cases) {
        const survey::TableDef& narrowed = survey::table(each.table);
        std::vector<store::Field> fields = narrowed.schema().fields();
        // A field of width 2 has room for 99 at most, so a sum of 100 cannot be stored.
        std::ranges::find(fields, "x1", &store::Field::name)->width = 2;
        store::Transaction transaction(driver.session().store());
        transaction.create(narrowed.path, store::Schema(fields, narrowed.key()));
        transaction.commit();

        const std::optional<QString> failure = driver.menu(each.bar).box;
        ASSERT_THAT(failure.value_or("").toStdString(), HasSubstr("宽度")) << each.table.toStdString();
        driver.click("确定");
        const QStringList lines = driver.session().messages().lines();
        EXPECT_EQ(lines.first().trimmed(), each.title);
        EXPECT_EQ(lines.last(), *failure);
        EXPECT_THAT(lines.join('\n').toStdString(), Not(HasSubstr("成功"))) << each.table.toStdString();
    }
}

TEST_F(Summing, GradedTablesAreSummedUnderACondition) {
    enter("gd", "工读学校", "学校基表");
    const QString pad = "县(乡)基表生成(分级汇总)";
    choose({pad, "选择分级汇总级别"}, "县级");
    driver.menu({pad, "全部县(乡)基表(分级汇总)"});
    leaveCleanReport(driver.click("是"), "xxerr5");
    const Screen asked = pickTable({pad, "县(乡)基表（分级汇总）单表生成"}, "gfj2");
    EXPECT_THAT(asked.box.value_or("").toStdString(), HasSubstr("覆盖该县（乡）基表"));
    EXPECT_FALSE(driver.click("否").busy) << "No runs nothing";
    pickTable({pad, "县(乡)基表（分级汇总）单表生成"}, "gfj2");
    leaveCleanReport(driver.click("是"), "xxerr5");

    driver.menu({"返    回"});
    driver.click("县（乡）基表");
    driver.click("确定");
    leaveCleanReport(driver.menu({"数据汇总", "全部数据汇总"}), "xxerr2");
    EXPECT_EQ(column("gfz2", "x1").first(), "40");

    driver.menu({"条件汇总", "选择汇总条件"});
    driver.type(column("gfj2", "distcode").first());
    driver.click("确定");
    leaveCleanReport(driver.menu({"条件汇总", "全部汇总"}), "xxerr2");
    // With one unit let through, the x5 column of gfz2 must hold exactly two values, the first two
    // of gfj2.
    EXPECT_EQ(column("gfz2", "x5"), column("gfj2", "x5").first(2));
    EXPECT_NE(column("gfz2", "x1").first(), "40");
}

}  // namespace
}  // namespace morvel::test
