/*
 * Checks how menu text becomes bars and what those bars run. Small outlines written in place go
 * through parseOutline, Expander and barsOf, while the real menus come from loadMenu with the
 * modules of allModules. Helpers flatten the resulting tree, countLeaves by table and runsOf by
 * step, so that tests compare plain counts and lists of strings. Many expected values are built
 * from the survey definitions and so follow the table lists there. Two tests drive a running
 * window instead, for what shows only on screen: pads skipped while a form is open, and pads that
 * fit the width.
 */
#include <QMainWindow>
#include <QMenuBar>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "driver/driver.h"
#include "menus/expander.h"
#include "menus/menu.h"
#include "menus/modules.h"
#include "shell/main_window.h"
#include "store/error.h"
#include "support/fails_with.h"
#include "support/test_session.h"
#include "survey/definitions.h"

namespace morvel::menus {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Takes a menu's own text through the same three stages as a real one: parse, expand for kind gd,
// turn into bars. The file names given to the parser are what error messages quote, so tests can
// tell a mistake in own.menu from one in shared.menu.
std::vector<Bar> barsFrom(const QString& text) {
    Modules modules;
    // The only program known here. It does nothing, since the tests look at a step's words and do
    // not run it; any other program name in the text is a load error.
    modules.add("open", [](Desk&, const Args&) {});
    // The block sets word itself and leaves given to its user, so a test can see which setting of
    // word wins and what happens to a value passed in.
    const Outline shared =
        parseOutline("define shared\n    set word 别的\n    \"{word}\": open {given}", "shared.menu");
    return barsOf(Expander(survey::kind("gd"), shared, {}).expand(parseOutline(text, "own.menu")), modules);
}

// How many leaf bars a menu has that stand for no table, and how many for each table of its family.
struct BarCount {
    // Leaves with no table on themselves or on a bar above them; countLeaves files these under
    // nullptr.
    int others;
    // Holds for each table of the family, the register included, that has no entry in exceptions.
    int eachTable;
    std::map<QString, int> exceptions;  // tables with a count of their own
};

// Walks the tree and adds to leaves, which the caller passes in empty. A bar counts when it has
// steps of its own; a bar that only groups others adds 0.
void countLeaves(const std::vector<Bar>& bars, const survey::TableDef* table,
                 std::map<const survey::TableDef*, int>& leaves) {
    for (const Bar& bar : bars) {
        // A bar without a table belongs to that of the nearest bar above it that has one, so the
        // actions listed under a table's bar count for that table.
        const survey::TableDef* own = bar.table ? bar.table : table;
        // The entry is made even when 0 is added. A mere group for a table of the wrong family
        // therefore still shows up in the caller's final check for leftovers.
        leaves[own] += bar.steps.empty() ? 0 : 1;
        countLeaves(bar.bars, own, leaves);
    }
}

// No bar is lost or added by accident, and a new table of a family gets the bars of its sisters with no edit
// here. The two last pads are 系统帮助 and 返回.
TEST(Menus, AllTwelveLoadWithTheirBars) {
    // In xxschool, for example, 107 leaves stand for no table, each table has 9, but xxj11 has 5
    // and xxj62 has 7. Adding a bar to a menu means changing its numbers here; adding one inside a
    // loop over tables changes eachTable.
    const std::map<QString, BarCount> expected{
        {"xxschool", {107, 9, {{"xxj11", 5}, {"xxj62", 7}}}},
        {"pzschool", {107, 9, {{"pxj11", 5}, {"pxj62", 7}}}},
        {"zzschool", {106, 9, {{"zxj11", 5}, {"zxj62", 7}}}},
        {"yeschool", {106, 9, {{"yxj11", 5}}}},
        {"tjschool", {106, 9, {{"txj11", 5}}}},
        {"gdschool", {86, 12, {{"gxj11", 5}}}},
        {"xxnschoo", {121, 7, {{"xfj11", 5}}}},
        {"pznschoo", {80, 7, {{"pfj11", 5}}}},
        {"zznschoo", {80, 7, {{"zfj11", 5}}}},
        {"yenschoo", {80, 7, {{"yfj11", 5}}}},
        {"tjnschoo", {80, 7, {{"tfj11", 5}}}},
        {"gdnschoo", {70, 6, {{"gfj11", 5}}}},
    };
    const Modules modules = allModules();
    EXPECT_THAT(modules.repeated(), ElementsAre());
    for (const QString& menu : menuNames()) {
        const std::vector<Bar> pads = loadMenu(menu, modules);
        const QList<QStringList> leaves = leafBars(pads);
        EXPECT_THAT(leaves.last(2), ElementsAre(ElementsAre("系统帮助"), ElementsAre("返    回")));
        // Whole paths are compared, so the same prompt may stand under two different groups, but
        // not twice in one.
        EXPECT_EQ(std::set(leaves.begin(), leaves.end()).size(), std::size_t(leaves.size()))
            << "two bars alike";

        std::map<const survey::TableDef*, int> counts;
        countLeaves(pads, nullptr, counts);
        // A menu name without an entry above makes at() throw, so a new menu cannot pass
        // uncounted.
        const BarCount& count = expected.at(menu);
        EXPECT_EQ(counts[nullptr], count.others) << menu.toStdString();
        // The county names end in "schoo", as in xxnschoo, so they fail this test although they
        // hold the same letters.
        const survey::Family family =
            menu.endsWith("school") ? survey::Family::School : survey::Family::County;
        // The first two letters of a menu's name are the code of its kind: xxnschoo gives xx.
        for (const survey::TableDef* table : survey::tablesWithRegister(survey::kind(menu.left(2)), family)) {
            const auto exception = count.exceptions.find(table->code);
            EXPECT_EQ(counts[table],
                      exception == count.exceptions.end() ? count.eachTable : exception->second)
                << menu.toStdString() << " " << table->code.toStdString();
            // Each table checked is taken out, so that what remains after the loop belongs to no
            // table of this family.
            counts.erase(table);
        }
        counts.erase(nullptr);
        EXPECT_TRUE(counts.empty()) << menu.toStdString() << ": bars for a table of another family";
    }
}

TEST(Menus, ATablesPromptAndGroupDependOnThePlace) {
    // The third argument holds quotes and braces on purpose: the last path below expects them
    // unchanged in the prompt, neither read as quoting nor expanded as a setting.
    const QList<QStringList> leaves = leafBars(loadMenu("xxnschoo", allModules(), "县教育局 \"{t}\""));
    // Table 62 ends in （2） under editing and （二） under printing, loses 小学 under clearing, and sits
    // in a 6X group in two of the three places.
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
    // The own word is set before the block is used and must win over the block's 别的. The value of
    // two is two words, 30 and a quoted "a b", and must reach the step as two, not three or one.
    const std::vector<Bar> bars = barsFrom(
        "set word 自己的\n"
        "set two 30 \"a b\"\n"
        "use shared given={two}\n"
        "bars school +11 -99 as edit\n"
        "    if {n} in 11: open register\n"
        "    else: open {t}xj{n} {first}\n");
    // The loop follows the kind's list of school tables, whatever it holds.
    survey::TableList looped = survey::tablesWithRegister(survey::kind("gd"), survey::Family::School);
    // Mirrors the -99 of the loop; +11 is matched by asking for the tables with the register.
    std::erase_if(looped, [](const survey::TableDef* table) { return table->number == "99"; });
    // An ASSERT, because the lines below index into bars and would read past its end if the count
    // were short.
    ASSERT_EQ(bars.size(), 1 + looped.size())
        << "the bar of the word, then one for each of the kind's school tables, the register included and 99 "
           "left out";
    EXPECT_EQ(bars[0].prompt, "自己的");
    EXPECT_THAT(bars[0].steps[0].words, ElementsAre("open", "30", "a b"));
    // bars[0] is the bar of the word, so the bar at index i belongs to looped[i - 1], and the
    // register comes first.
    EXPECT_EQ(bars[1].table, looped[0]);
    EXPECT_THAT(bars[1].steps[0].words, ElementsAre("open", "register"));
    EXPECT_EQ(bars[2].prompt, "工基2 班数、学生数及教职工数");
    for (std::size_t at = 2; at < bars.size(); ++at) {
        const survey::TableDef& table = *looped[at - 1];
        EXPECT_EQ(bars[at].table, &table);
        // The words of {t}xj{n} must join into the table's code. {first} is true at bars[2], the
        // table right after the register, and false for those that follow.
        EXPECT_THAT(bars[at].steps[0].words, ElementsAre("open", table.code, at == 2 ? "true" : "false"));
    }
}

TEST(Menus, AMistakeIsALoadErrorThatNamesItsLine) {
    for (const char* mistake :
         {"    nosuchform", "    preview nosuchlayout", "    open {unset}", "    use nothing", "    title 30",
          "    yes: open", "    idle: help", "    ask \"?\": open", "   open", "    open \"a"}) {
        EXPECT_THAT([&] { barsFrom(QString("\"甲\"\n") + mistake); }, support::failsWith("own.menu:2: "))
            << mistake;
    }
}

TEST(Menus, AMistakeInABlockAlsoNamesTheUseThatLedToIt) {
    Modules modules;
    modules.add("open", [](Desk&, const Args&) {});
    const Outline shared = parseOutline("define run\n    \"甲\": {program} {given}", "shared.menu");
    const auto load = [&](const QString& text) {
        // Both the expansion and barsOf are inside the lambda, since an unset name and an unknown
        // program may come to light at different stages.
        barsOf(Expander(survey::kind("gd"), shared, {}).expand(parseOutline(text, "own.menu")), modules);
    };
    // Shows that the block itself is sound, so the failures below come from what the use passes
    // in.
    EXPECT_NO_THROW(load("use run program=open given=a"));
    EXPECT_THAT([&] { load("\n\nuse run program=nosuchform given=a"); },
                support::failsWith("shared.menu:2 ← own.menu:3: 没有这个程序、表单或报表：nosuchform"));
    EXPECT_THAT([&] { load("use run program=open"); },
                support::failsWith("shared.menu:2 ← own.menu:1: 没有设定 given"));
}

// A slip in a name that a bar passes on fails when the menu loads, with its file and line, where it once
// failed only when the bar was clicked.
TEST(Menus, ANameThatABarPassesOnIsResolvedWhenItLoads) {
    // The full set of modules is needed, as these names are checked for the programs that take
    // them, not by the menu language alone.
    const Modules modules = allModules();
    const auto load = [&](const QString& step) {
        barsOf(parseOutline("\"甲\"\n    " + step, "own.menu"), modules);
    };
    const QString local = "\\Morvel\\data\\gd\\gdlocal\\";
    // Each row holds a step that loads, the same step with one name changed, and the reason
    // expected. In the second row the step passes only the prefix gqj, and the message names the
    // full table, gqj11.
    for (const auto& [sound, slip, why] : std::vector<std::tuple<QString, QString, QString>>{
             {"sendtabn gxj2 工读", "sendtabn gqj2 工读", "没有这张表：gqj2"},
             {"del1all gxj 工读", "del1all gqj 工读", "没有这张表：gqj11"},
             {"gglall gd true", "gglall dg true", "没有这一类学校：dg"},
             {"empty " + local + "pgxj11", "empty " + local + "pgxj12", "不是打印用表"},
             {"glprglgd " + local + "glgfz2.dbf " + local + "pgfj2.dbf epgfj2gl gfj2 false",
              "glprglgd " + local + "glgfz2.dbf " + local + "pgfj2.dbf epgfj9gl gfj2 false",
              "系统中没有名为 epgfj9gl"},
             {"hand-over sendbs gfj", "hand-over sendsb gfj", "xxflag1 中没有字段 sendsb"},
             {"under kkkk: xxerr1", "under kkkx: xxerr1", "没有这幅图：kkkx"},
         }) {
        EXPECT_NO_THROW(load(sound)) << sound.toStdString();
        // One message must hold both the line and the reason; a right reason at the wrong line
        // fails too.
        EXPECT_THAT([&] { load(slip); }, testing::ThrowsMessage<Error>(testing::AllOf(
                                             HasSubstr("own.menu:2: "), HasSubstr(why.toStdString()))))
            << slip.toStdString();
    }
}

TEST(Menus, PadsAreSkippedWhileAFormIsOpenAndAQuestionTurnedDownLeavesNoTrace) {
    test::Driver driver;
    driver.enter("特殊教育", "县级", "学校基表");
    // Put there beforehand so that a run which starts a new report, though its question was turned
    // down, would be noticed.
    driver.session().messages().start("上次的报告");

    EXPECT_FALSE(driver.menu({"县(乡)基表生成(分级汇总)", "全部县(乡)基表(分级汇总)"}).busy);
    EXPECT_FALSE(driver.key("Enter").busy) << "No is the default";
    EXPECT_THAT(driver.session().messages().lines(), ElementsAre("上次的报告"));

    const test::Screen report = driver.menu({"数据校验", "全部综表数据校验"});
    // The 27 spaces are the number in the bar's "title 27 [...]", which
    // CheckRunsCallTheirProgramsInOrder expects for tjschool.
    EXPECT_EQ(report.rows.first().first(), QString(27, ' ') + "[特殊教育综表数据检测报告]");
    EXPECT_THROW(driver.menu({"数据管理", "调查年度设定"}), test::DriverError);
    // The report must be closed first, or the pad 返    回 would be skipped like the one above.
    driver.click("退出");

    const test::Screen level = driver.menu({"返    回"});
    EXPECT_EQ(level.form, "morvelhq1");
    EXPECT_EQ(level.title, "全国Morvel系统");
    // The level form is itself open now, so the pads are out of reach here as well.
    EXPECT_THROW(driver.menu({"数据管理", "调查年度设定"}), test::DriverError);
}

// Where there is room, the pads keep their usual room around them.
TEST(Menus, EveryPadOfEveryMenuIsInViewAt1024By768) {
    test::Driver driver;
    auto& window = dynamic_cast<shell::MainWindow&>(*driver.top().window());
    // Leaves any maximized or full-screen state, so that resize decides the width.
    window.showNormal();
    // Taken once and read after each load, so loadMenu has to refill this bar rather than put
    // another in its place.
    QMenuBar& bar = *window.menuBar();
    const auto rightEnd = [&](int width) {
        window.resize(width, 768);
        // Lets the window settle at its new size before the places of the pads are read.
        driver.idle();
        int right = 0;
        for (QAction* pad : bar.actions()) {
            right = std::max(right, bar.actionGeometry(pad).right());
        }
        return right;
    };
    for (const QString& menu : menuNames()) {
        static_cast<forms::Desk&>(window).loadMenu(menu);
        const int narrow = rightEnd(1024);
        // QRect::right() is the last pixel inside the rectangle, x + width - 1, so a pad that ends
        // exactly at the edge still passes.
        EXPECT_LT(narrow, bar.width()) << menu.toStdString();
        // Qt's own button for the entries that do not fit on a menu bar; it must stay hidden.
        EXPECT_FALSE(bar.findChild<QWidget*>("qt_menubar_ext_button")->isVisible()) << menu.toStdString();
        if (menu == "xxschool") {
            EXPECT_GT(rightEnd(1366), narrow);
        }
    }
}

// What a leaf bar runs, with the steps under its busy picture: "title 30 [...]", "chkzxj2 false false".
QStringList runsOf(const std::vector<Step>& steps) {
    // Steps come out depth first, in the order they run in the text. Other verbs leave no line
    // themselves, but the steps nested in them do. A title's words lack the verb, so it is put in
    // front; a run's words already begin with the program.
    QStringList runs;
    for (const Step& step : steps) {
        if (step.verb == Step::Verb::Run || step.verb == Step::Verb::Title) {
            runs << (step.verb == Step::Verb::Title ? "title " : "") + step.words.join(u' ');
        }
        runs << runsOf(step.steps);
    }
    return runs;
}

// Follows path down the bars, one prompt a level, and lists the runs of the bar it ends at. path
// must not be empty. A name that is not found gives a "no bar" entry with the rest of the path,
// which then shows in the failed comparison.
QStringList runsOf(const std::vector<Bar>& bars, QStringList path) {
    for (const Bar& bar : bars) {
        // A prefix is enough, and the first bar that matches is taken with no way back. 全部数据校验
        // also begins 全部数据校验(不校验机构代码), so it finds the plain bar only while that one stands first.
        if (bar.prompt.startsWith(path.first())) {
            path.removeFirst();
            return path.isEmpty() ? runsOf(bar.steps) : runsOf(bar.bars, path);
        }
    }
    return {"no bar " + path.join(u'>')};
}

// The register's number, then those of the family's tables that have rules, in the order of the kind's list:
// a table added to that list joins the runs.
QString checkedTables(const char* kind, survey::Family family, const QString& registerSuffix = {}) {
    // The register goes in whether or not it is marked unchecked, and it alone gets the suffix:
    // with "_nj", 11 becomes 11_nj and the other numbers stay bare.
    QStringList numbers{survey::registerOf(survey::kind(kind), family).number + registerSuffix};
    for (const survey::TableDef* table : survey::tablesOf(survey::kind(kind), family)) {
        if (!table->unchecked) {
            numbers << table->number;
        }
    }
    return numbers.join(u' ');
}

TEST(Menus, CheckRunsCallTheirProgramsInOrder) {
    using survey::Family;
    struct Run {
        const char* menu;
        QStringList bar;
        const char* title;
        const char* programs;
        // Numbers parted by spaces; the loop below splits them again, one run for each.
        QString tables;  // each ends the program's name
        const char* flags;
    };
    const QStringList oneUnit{"数据校验", "单一单位校验", "全部校验"};
    // These bars sit in the school menus but check the county tables, hence Family::County in
    // their rows.
    const QStringList comprehensive{"数据校验", "全部综表数据校验"};
    // The second flag is false for the runs over a single school or unit and true for the others.
    const Run runs[] = {
        {"zzschool",
         {"数据校验", "单一学校校验", "全部校验"},
         "30 [职业中学学校基表数据检测报告]",
         "chkzxj",
         checkedTables("zz", Family::School),
         "false false"},
        {"yeschool",
         {"数据校验", "单一幼儿园校验", "全部校验"},
         "32 [幼儿园（班）学校基表数据检测报告]",
         "chkyxj",
         checkedTables("ye", Family::School),
         "false false"},
        {"tjschool",
         {"数据校验", "单一学校校验", "全部校验"},
         "25 [特殊教育学校 学校基表数据检测报告]",
         "chktxj",
         checkedTables("tj", Family::School),
         "false false"},
        {"gdschool",
         {"数据校验", "全部数据校验"},
         "27 [工读学校 学校基表数据检测报告]",
         "chkgxj",
         checkedTables("gd", Family::School),
         "false true"},
        {"gdschool",
         {"数据校验", "全部数据校验(不校验机构代码)"},
         "27 [工读学校 学校基表数据检测报告]",
         "chkgxj",
         checkedTables("gd", Family::School, "_nj"),
         "false true"},
        {"gdschool",
         {"数据校验", "单一学校校验"},
         "30 [工读学校 学校基表数据检测报告]",
         "chkgxj",
         checkedTables("gd", Family::School),
         "false false"},
        {"zzschool", comprehensive, "27 [职业中学综表数据检测报告]", "chkzfz",
         checkedTables("zz", Family::County), "false true"},
        {"yeschool", comprehensive, "32 [幼儿园（班）综表数据检测报告]", "chkyfz",
         checkedTables("ye", Family::County), "false true"},
        {"tjschool", comprehensive, "27 [特殊教育综表数据检测报告]", "chktfz",
         checkedTables("tj", Family::County), "false true"},
        {"gdschool", comprehensive, "30 [工读学校综表数据检测报告]", "chkgfz",
         checkedTables("gd", Family::County), "false true"},
        {"xxnschoo", oneUnit, "30 [小学县（乡）基表数据检测报告]", "chkxfj",
         checkedTables("xx", Family::County), "false false"},
        {"yenschoo", oneUnit, "32 [幼儿园（班）数据检测报告]", "chkyfj", checkedTables("ye", Family::County),
         "false false"},
        {"tjnschoo", oneUnit, "27 [特殊教育数据检测报告]", "chktfj", checkedTables("tj", Family::County),
         "false false"},
        {"gdnschoo",
         {"数据校验", "全部数据校验"},
         "30 [工读学校县(乡)基表数据检测报告]",
         "chkgfj",
         checkedTables("gd", Family::County),
         "false true"},
        {"gdnschoo",
         {"数据校验", "单一单位校验"},
         "30 [工读学校县(乡)基表数据检测报告]",
         "chkgfj",
         checkedTables("gd", Family::County),
         "false false"},
        {"xxnschoo", {"数据校验", "跨块校验"}, "30 [县（乡）基表数据检测报告]", "chkkk", "1", "false true"},
    };
    const Modules modules = allModules();
    for (const Run& run : runs) {
        QStringList expected{QString("title ") + run.title};
        for (const QString& table : run.tables.split(u' ')) {
            // For gdschool without codes, chkgxj, 11_nj and the flags give "chkgxj11_nj false
            // true"; for the last row the result is "chkkk1 false true".
            expected << run.programs + table + " " + run.flags;
        }
        // Every run ends by opening this, after the last check.
        expected << "xxerr1";
        // The whole list is compared, so a missing, extra or misplaced program fails, as does a
        // changed title.
        EXPECT_EQ(runsOf(loadMenu(run.menu, modules), run.bar), expected)
            << run.menu << " " << run.bar.join(u'>').toStdString();
    }
}

TEST(Menus, TheConditionalSumOfOneTableOpensTheKindsOwnForm) {
    const Modules modules = allModules();
    for (const auto& [menu, form] :
         {std::pair{"xxnschoo", "genz1xf2"}, {"yenschoo", "genz1yf2"}, {"tjnschoo", "genz1tf1"}}) {
        // Exactly one run is expected: the form opens with no title or other program around it.
        EXPECT_THAT(runsOf(loadMenu(menu, modules), {"条件汇总", "综表单表生成"}), ElementsAre(form)) << menu;
    }
}

}  // namespace
}  // namespace morvel::menus
