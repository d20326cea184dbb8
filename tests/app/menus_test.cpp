#include <set>

#include "driver/driver.h"
#include "menus/expander.h"
#include "menus/menu.h"
#include "menus/modules.h"
#include "store/error.h"
#include "support/fails_with.h"
#include "support/test_session.h"

namespace morvel::menus {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<Bar> barsFrom(const QString& text) {
    Modules modules;
    modules.add("open", [](Desk&, const Args&) {});
    const Outline shared =
        parseOutline("define shared\n    set word 别的\n    \"{word}\": open {given}", "shared.menu");
    return barsOf(Expander(survey::kind("gd"), shared, {}).expand(parseOutline(text, "own.menu")), modules);
}

TEST(Menus, AllTwelveLoadWithTheirBars) {
    const std::map<QString, int> bars{
        {"xxschool", 261}, {"pzschool", 261}, {"zzschool", 251}, {"yeschool", 163},
        {"tjschool", 172}, {"gdschool", 113}, {"xxnschoo", 334}, {"pznschoo", 342},
        {"zznschoo", 293}, {"yenschoo", 195}, {"tjnschoo", 160}, {"gdnschoo", 79},
    };
    const Modules modules = allModules();
    EXPECT_THAT(modules.repeated(), ElementsAre());
    for (const QString& menu : menuNames()) {
        const QList<QStringList> leaves = leafBars(loadMenu(menu, modules));
        EXPECT_EQ(leaves.size() - 2, bars.at(menu)) << menu.toStdString();
        EXPECT_THAT(leaves.last(2), ElementsAre(ElementsAre("系统帮助"), ElementsAre("返    回")));
        EXPECT_EQ(std::set(leaves.begin(), leaves.end()).size(), std::size_t(leaves.size()))
            << "two bars alike";
    }
}

TEST(Menus, ATablesPromptAndGroupDependOnThePlace) {
    const QList<QStringList> leaves = leafBars(loadMenu("xxnschoo", allModules(), "县教育局 \"{t}\""));
    for (const QStringList& path : QList<QStringList>{
             {"数据编辑", "小综6X基表 小学办学条件", "小综62基表 小学办学条件（2）"},
             {"预览打印报表", "基表打印", "小综62基表 小学办学条件（二）"},
             {"数据管理", "数据清空", "单表清空", "小综6X基表 办学条件基本情况", "小综62基表 办学条件（2）"},
             {"数据管理", "链接到县教育局 \"{t}\""},
         }) {
        EXPECT_THAT(leaves, Contains(path));
    }
}

TEST(Menus, AKindsOwnWordsWinAndLoopsFollowItsTables) {
    const std::vector<Bar> bars = barsFrom(
        "set word 自己的\n"
        "set two 30 \"a b\"\n"
        "use shared given={two}\n"
        "bars school +11 -99 as edit\n"
        "    if {n} in 11: open register\n"
        "    else: open {t}xj{n} {first}\n");
    ASSERT_EQ(bars.size(), 3U);
    EXPECT_EQ(bars[0].prompt, "自己的");
    EXPECT_THAT(bars[0].steps[0].words, ElementsAre("open", "30", "a b"));
    EXPECT_THAT(bars[1].steps[0].words, ElementsAre("open", "register"));
    EXPECT_EQ(bars[2].prompt, "工基2 班数、学生数及教职工数");
    EXPECT_THAT(bars[2].steps[0].words, ElementsAre("open", "gxj2", "true"));
}

TEST(Menus, AMistakeIsALoadErrorThatNamesItsLine) {
    for (const char* mistake :
         {"    nosuchform", "    preview nosuchlayout", "    open {unset}", "    use nothing", "    title 30",
          "    yes: open", "    idle: help", "    ask \"?\": open", "   open", "    open \"a"}) {
        EXPECT_THAT([&] { barsFrom(QString("\"甲\"\n") + mistake); }, support::failsWith("own.menu:2: "))
            << mistake;
    }
}

TEST(Menus, PadsAreSkippedWhileAFormIsOpenAndAQuestionTurnedDownLeavesNoTrace) {
    test::Driver driver;
    driver.enter("特殊教育", "县级", "学校基表");
    driver.session().messages().start("上次的报告");

    EXPECT_FALSE(driver.menu({"县(乡)基表生成(分级汇总)", "全部县(乡)基表(分级汇总)"}).busy);
    EXPECT_FALSE(driver.key("Enter").busy) << "No is the default";
    EXPECT_THAT(driver.session().messages().lines(), ElementsAre("上次的报告"));

    const test::Screen report = driver.menu({"数据校验", "全部综表数据校验"});
    EXPECT_EQ(report.rows.first().first(), QString(27, ' ') + "[特殊教育综表数据检测报告]");
    EXPECT_THROW(driver.menu({"数据管理", "调查年度设定"}), test::DriverError);
    driver.click("退出");

    const test::Screen level = driver.menu({"返    回"});
    EXPECT_EQ(level.form, "morvelhq1");
    EXPECT_EQ(level.title, "全国Morvel系统");
    EXPECT_THROW(driver.menu({"数据管理", "调查年度设定"}), test::DriverError);
}

}  // namespace
}  // namespace morvel::menus
