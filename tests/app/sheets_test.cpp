/*
 * Drives the whole program through its menus, forms and boxes to check that tables go out to
 * workbooks, come back in, and fill a list through Calc. The tests on the fixture start from a
 * small sample already stored and a menu already entered, so a test chooses a bar and answers what
 * comes up. What counts is then read from the workbooks and tables under the session's root, as
 * well as from the screen. Where a refused or declined run must change nothing, the contents are
 * compared with a copy taken before or checked to be still empty. Two tests replace or withhold
 * the spreadsheet program.
 */
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>

#include "driver/driver.h"
#include "paint_watch.h"
#include "reports/printer.h"
#include "sample/sample.h"
#include "sheets/calc.h"
#include "sheets/workbook_reader.h"
#include "store/transaction.h"
#include "support/fake_programs.h"
#include "support/files.h"
#include "support/test_session.h"
#include "survey/definitions.h"

namespace morvel::test {
namespace {

using testing::ElementsAre;

// The way through the menus, outermost entry first. Three tests take it, one of them five times,
// each time for another outcome.
const QStringList kSituationExport{"数据汇总", "幼儿园基本情况表生成", "基本情况结果传送到EXCEL导出"};

// The sample is stored before the menu is entered, so the exports find records from the start.
// GoogleTest builds a new fixture for each test, so a workbook or an emptied table of one test
// does not reach the next.
class SheetBars : public testing::Test {
protected:
    SheetBars() {
        sample::fill(driver.session(), survey::kind("ye"), 3);
        driver.enter("幼儿园", "省", "学校基表");
    }

    QString path(const QString& name) { return driver.session().root().path(name); }
    // Opens the file anew at each call, so it tells what lies on the disk at that moment; call it
    // after the export's last box is answered.
    QStringList sheetsOf(const QString& name) { return sheets::WorkbookReader(path("xls/" + name)).sheets(); }

    // Presses "确定" on the form and then on the box that it ends in, whose text it returns.
    std::string confirm() {
        // A missing box becomes the text "no box", which then fails the caller's comparison with a
        // readable message instead of throwing from an empty optional. The second click answers
        // the box, whose button has the same label as the form's, and must leave the program idle.
        const QString box = driver.click("确定").box.value_or("no box");
        EXPECT_FALSE(driver.click("确定").busy);
        return box.toStdString();
    }

    Driver driver;
};

// The records are packed as their tables are written, which is the most of a province's export: the bar
// moves on from table to table.
TEST(SheetExport, TheBarMovesOnWhileTheTablesArePacked) {
    // Does without the fixture, since it needs another kind and far more records than the
    // fixture's three, or the packing would be over too soon to be seen.
    Driver driver;
    sample::fill(driver.session(), survey::kind("pz"), 400);
    driver.enter("普通中学", "省", "学校基表");
    const PaintWatch watch;
    driver.menu({"数据管理", "全部基表数据传送到EXCEL"});
    EXPECT_THAT(driver.click("确定").box.value_or("").toStdString(), testing::HasSubstr("已完成"));
    const QStringList& painted = watch.painted;
    // The search for a percentage starts at the first table name painted, so that a figure painted
    // before the writing began cannot pass for progress.
    const auto writing =
        std::ranges::find_if(painted, [](const QString& text) { return text.startsWith("正在处理：中基"); });
    ASSERT_NE(writing, painted.end());
    // Takes the sign off and compares the number: "62.5%" counts, while "50.0%" and "100.0%" do
    // not, so neither a bar stuck at the half nor one that jumps to its end passes.
    const auto movedOn = std::find_if(writing, painted.end(), [](const QString& text) {
        return text.endsWith('%') && text.chopped(1).toDouble() > 50 && text.chopped(1).toDouble() < 95;
    });
    EXPECT_NE(movedOn, painted.end()) << painted.join(' ').toStdString();
}

// A root near the longest path holds its tables, but its workbooks do not fit beside them: the box says that
// the path is too long, not that the disk may be full.
TEST(SheetExport, OnARootNearTheLongestPathTheBoxSaysThePathIsTooLong) {
    // Declared before the driver and so destroyed after it: the folder outlives the program that
    // works in it.
    const QTemporaryDir folder;
    const QString root = support::deepFolder(folder.path(), 40);
    Driver driver(root);
    driver.enter("职业初中", "县级", "学校基表");
    support::append(driver.session(), "zxj11", {{{"xxdm", "370102001001"}, {"xxmc", "职业初中"}}});
    driver.menu({"代码管理", "学校基表代码管理", "学校基表代码转EXCEL"});
    EXPECT_EQ(
        driver.click("确定").box.value_or(""),
        "无法写入工作簿 职业中学基表代码(带表头).xlsx：路径太长，请缩短目录名称或移到较短的路径下再试。");
    // With no form named once the box is answered, the failed export has ended and does not ask
    // again.
    EXPECT_EQ(driver.click("确定").form, QString());
}

TEST_F(SheetBars, EachExportTakesItsOwnTables) {
    // The path below the first menu, the workbook's name and the name of its first sheet. The
    // brackets are half-width in some names and full-width in others, and the comparison is exact,
    // so they must stay as they are. Without headings a sheet bears the table's code, such as
    // yxj11; with them, a name such as 幼综11表.
    const std::tuple<QStringList, QString, QString> bars[] = {
        {{"全部基表数据传送到EXCEL"}, "幼儿园(班)基表.xlsx", "yxj11"},
        {{"全部综表数据传送到EXCEL"}, "幼儿园（班）综表.xlsx", "yfz11"},
        {{"全部综表数据传送到EXCEL(带表头)"}, "幼儿教育综表(带表头).xlsx", "幼综11表"},
        {{"过录表数据传送到EXCEL", "全部综表过录表数据传送到EXCEL"}, "幼儿园(班)综表过录表.xlsx", "glyfz12"},
        {{"过录表数据传送到EXCEL", "全部基表过录表数据传送到EXCEL"}, "幼儿园(班)基表过录表.xlsx", "glyxj2"},
    };
    for (const auto& [bar, workbook, firstSheet] : bars) {
        EXPECT_TRUE(driver.menu(QStringList{"数据管理"} + bar).busy);
        EXPECT_EQ(confirm(), "已完成！存放在\\Morvel\\xls\\" + workbook.toStdString());
        EXPECT_EQ(sheetsOf(workbook).first(), firstSheet);
    }

    driver.menu({"数据管理", "选定基表单表数据传送到EXCEL(带表头)"});
    // This bar asks for a table first, so there is one more "确定" than usual: one for the list
    // here, then the form and the closing box in confirm().
    driver.pick(survey::table("yxj31").caption);
    driver.click("确定");
    confirm();
    EXPECT_THAT(sheetsOf("幼基31(带表头).xlsx"), ElementsAre("幼基31"));

    driver.session().messages().start("报告");
    // The text starts with an equals sign, which a spreadsheet would take for a formula; it must
    // come back from the cell as the same text.
    driver.session().messages().add("=警示");
    driver.menu({"数据校验", "数据校验信息传送到EXCEL"});
    confirm();
    QStringList lines;
    sheets::WorkbookReader(path("xls/数据校验信息.xlsx")).read(0, [&](const sheets::Row& row) {
        lines << row.cell(0).text;
    });
    EXPECT_THAT(lines, ElementsAre("报告", "=警示"));
}

TEST_F(SheetBars, ExportAndPrintDoesBoth) {
    // Sends the prints into temp as PDF files, where they are counted at the end.
    reports::Printer(driver.session()).choose({}, path("temp"));
    driver.menu({"数据管理", "全部基表数据传送到EXCEL(带表头)并打印"});
    // The first click answers the form; after that each box is answered until a screen comes
    // without one, so the test does not depend on how many boxes there are.
    for (Screen screen = driver.click("确定"); screen.box;) {
        screen = driver.click("确定");
    }
    // A sheet and a print of the register and of each table.
    const auto tables =
        static_cast<qsizetype>(survey::tablesWithRegister(survey::kind("ye"), survey::Family::School).size());
    EXPECT_EQ(sheetsOf("幼儿教育基表(带表头).xlsx").size(), tables);
    EXPECT_EQ(QDir(path("temp")).entryList({"*.pdf"}).size(), tables);
}

TEST_F(SheetBars, ImportOffersTheNamedWorkbookFirstAndAsks) {
    const QStringList bar{"数据管理", "从EXCEL装入数据库", "幼基2 班数、学生数"};
    EXPECT_TRUE(driver.menu(bar).box.value().contains("没有工作簿"));
    driver.click("确定");
    driver.menu({"数据管理", "全部基表数据传送到EXCEL"});
    confirm();
    // The workbook now bears the table's code, in capitals and with the ending of the older format
    // though its contents are still .xlsx. The import below must find it all the same.
    QFile::rename(path("xls/幼儿园(班)基表.xlsx"), path("xls/YXJ2.XLS"));
    // Puts a second workbook into the folder, so that the import has a choice to make and must
    // take the one named after the table.
    driver.menu({"数据管理", "全部综表数据传送到EXCEL"});
    confirm();
    // The figures are kept before the table is emptied; they are what the import must bring back.
    // The emptying takes effect with the commit.
    const QStringList figures = support::column(driver.session(), "yxj2", "x13");
    store::Transaction clearing(driver.session().store());
    clearing.rewrite(survey::table("yxj2").path);
    clearing.commit();

    // Goes through the import twice: "否" must leave the table empty, and the same way with "是"
    // must then fill it. The question comes after the form and before anything is written.
    driver.menu(bar);
    EXPECT_TRUE(driver.click("确定").box.value().startsWith("将装入幼基2，共 18 行"));
    EXPECT_FALSE(driver.click("否").busy);
    EXPECT_TRUE(support::column(driver.session(), "yxj2", "x13").isEmpty());

    driver.menu(bar);
    driver.click("确定");
    driver.click("是");
    EXPECT_FALSE(driver.click("确定").busy);
    EXPECT_EQ(support::column(driver.session(), "yxj2", "x13"), figures);
}

TEST_F(SheetBars, AnImportThatLacksRowsOfAUnitTakesNothing) {
    const QString school = support::column(driver.session(), "yxj2", "xxdm").first();
    store::Transaction dropping(driver.session().store());
    // Removes row 02 of one school before the export, so the workbook lacks it just as the table
    // does. The import must refuse it nevertheless: it goes by the rows that a unit should have,
    // not by those that the table holds now.
    const store::RecordList rows = driver.session().open(survey::table("yxj2")).find(school);
    for (const store::RecordView row : rows) {
        if (row.text("bh") == "02") {
            dropping.edit(survey::table("yxj2").path).remove(row);
        }
    }
    dropping.commit();
    driver.menu({"数据管理", "全部基表数据传送到EXCEL"});
    confirm();
    // Taken after the removal, since the refused import has to leave the table as it is at this
    // point, not as the sample made it.
    const QStringList figures = support::column(driver.session(), "yxj2", "x1");

    driver.menu({"数据管理", "从EXCEL装入数据库", "幼基2 班数、学生数"});
    const QString box = driver.click("确定").box.value_or("no box");
    EXPECT_TRUE(box.startsWith("无法装入 \\Morvel\\xls\\幼儿园(班)基表.xlsx，数据没有改动"))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QString("工作表“yxj2”中学校代码“%1”缺少编号 02 的行").arg(school)))
        << box.toStdString();
    EXPECT_FALSE(driver.click("确定").busy);
    EXPECT_EQ(support::column(driver.session(), "yxj2", "x1"), figures);
}

TEST_F(SheetBars, TheSituationListIsGeneratedAndExported) {
    driver.menu({"数据汇总", "幼儿园基本情况表生成", "选择按何种方式分类"});
    driver.click("省代码");
    driver.click("确定");
    const Screen report = driver.menu({"数据汇总", "幼儿园基本情况表生成", "幼儿园基本情况生成"});
    EXPECT_TRUE(report.rows.last().first().contains("本次汇总完毕"));
    driver.click("退出");

    // This export reports success in a note and leaves no box to answer, unlike the table exports
    // above; failures of the trash and of the template's contents below do come as boxes.
    const Screen done = driver.menu(kSituationExport);
    EXPECT_EQ(done.note, "已完成！存放在\\Morvel\\xls\\幼儿园基本情况一览表.xls");
    EXPECT_FALSE(done.busy);
    EXPECT_TRUE(sheets::isXls(path("xls/幼儿园基本情况一览表.xls")));
    EXPECT_EQ(driver.session().store().open("temp/jbqktemp").size(), 4);

    // Where the previous workbook cannot go to the trash, it stays, and the box says why.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // A plain file lies where a folder is needed, so temp/plain/share cannot be created and there
    // is no place for a trash. On Linux the trash is looked for under XDG_DATA_HOME.
    support::writeFile(path("temp/plain"), "where the account's data would go");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("temp/plain/share")));
    const QByteArray previous = support::readFile(path("xls/幼儿园基本情况一览表.xls"));
    EXPECT_THAT(driver.menu(kSituationExport).box.value_or("").toStdString(),
                testing::HasSubstr("原有的 \\Morvel\\xls\\幼儿园基本情况一览表.xls 无法放入回收站"));
    // Put back before the next step. A failed EXPECT does not leave the test, so this line is
    // reached either way; a variable that was unset comes back empty, which the XDG rules treat as
    // unset.
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_FALSE(driver.click("确定").busy);
    EXPECT_EQ(support::readFile(path("xls/幼儿园基本情况一览表.xls")), previous);

    // Nor where the trash is there but cannot be written.
    QDir().mkpath(path("temp/account/Trash/info"));
    QDir().mkpath(path("temp/account/Trash/files"));
    // Owner may list and enter the folder but not add to it, so the trash is found and yet cannot
    // take the workbook.
    QFile::setPermissions(path("temp/account/Trash/files"), QFile::ReadOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("temp/account")));
    EXPECT_THAT(driver.menu(kSituationExport).box.value_or("").toStdString(),
                testing::AllOf(testing::HasSubstr("无法放入回收站：回收站"), testing::HasSubstr("不能写入")));
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_FALSE(driver.click("确定").busy);
    EXPECT_EQ(support::readFile(path("xls/幼儿园基本情况一览表.xls")), previous);
    // The match is exact: the refused runs may not leave a half-written or temporary workbook
    // beside the old one.
    EXPECT_THAT(QDir(path("xls")).entryList(QDir::Files), testing::ElementsAre("幼儿园基本情况一览表.xls"));

    // An empty template is refused as a damaged one, and the previous workbook stays where it is.
    support::writeFile(path("help/Excel表头/jbqkye.xls"), "");
    // Points to a place where a trash could be made without trouble. Had the old workbook been
    // moved before the template was read, it would turn up there in the check of Trash/files
    // below; a folder that does not exist lists as empty.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("temp/fresh")));
    const Screen refused = driver.menu(kSituationExport);
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_THAT(refused.box.value_or("").toStdString(),
                testing::HasSubstr("LibreOffice Calc 无法处理 jbqkye.xls：文件已损坏"));
    EXPECT_NE(refused.note, done.note);
    EXPECT_FALSE(driver.click("确定").busy);
    EXPECT_EQ(support::readFile(path("xls/幼儿园基本情况一览表.xls")), previous);
    EXPECT_THAT(QDir(path("temp/fresh/Trash/files")).entryList(QDir::Files), testing::IsEmpty());

    QFile::remove(path("help/Excel表头/jbqkye.xls"));
    EXPECT_EQ(driver.menu(kSituationExport).note, "\\Morvel\\Help\\Excel表头\\jbqkye.xls 不存在。");
    EXPECT_TRUE(QFile::exists(path("xls/幼儿园基本情况一览表.xls")));
}

// Counts the paints of a bar that runs to and fro, as for a step that cannot tell how far it is, and writes
// the file `go` at the third. Keeps the texts that the window shows beside it the first time.
struct RunningBarWatch : QObject {
    // Installed on the application, the filter sees the events of widgets that do not exist yet,
    // such as a panel shown later. Qt takes it off when the watch is destroyed.
    explicit RunningBarWatch(const QString& go) : go(go) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* bar = qobject_cast<QProgressBar*>(watched);
        // A range from 0 to 0 is how Qt marks a progress bar without a known end.
        if (event->type() == QEvent::Paint && bar && bar->minimum() == 0 && bar->maximum() == 0) {
            if (runs++ == 0) {
                for (const QLabel* label : bar->window()->findChildren<QLabel*>()) {
                    if (label->isVisible() && !label->text().isEmpty()) {
                        beside << label->text();
                    }
                }
            }
            // An exact comparison, so the file is written once: the first paint makes `runs` 1 and
            // collects the labels, the third makes it 3 and writes the file, later ones just
            // count.
            if (runs == 3) {
                support::writeFile(go, "");
            }
        }
        // Lets the event go on to its widget; true would swallow it and nothing would be painted.
        return false;
    }

    QString go;
    int runs = 0;
    QStringList beside;
};

// Calc takes seconds to start, and longer for a province's list: meanwhile the window paints, with the wait
// window's note and the bar of the busy panel running. Calc here starts only once the bar has run three
// times.
TEST_F(SheetBars, TheWindowPaintsWhileCalcFillsTheSituationList) {
    driver.menu({"数据汇总", "幼儿园基本情况表生成", "选择按何种方式分类"});
    driver.click("省代码");
    driver.click("确定");
    driver.menu({"数据汇总", "幼儿园基本情况表生成", "幼儿园基本情况生成"});
    driver.click("退出");
    const QString go = path("temp/go");
    // Looked up before the script below takes over the name; afterwards the lookup could find the
    // script, which would then start itself over and over.
    const QByteArray calc = QFile::encodeName(QStandardPaths::findExecutable(sheets::kCalcProgram));
    support::FakePrograms programs;
    programs.keepRealOnes();
    // Looks for the file 600 times, 0.05 seconds apart, then gives up with an error after some 30
    // seconds: a window that does not paint fails the test instead of hanging it. Once the file is
    // there, exec hands over to the real program with the same arguments.
    programs.add(sheets::kCalcProgram, "for i in $(seq 600); do [ -e '" + QFile::encodeName(go) +
                                           "' ] && exec '" + calc + "' \"$@\"; sleep 0.05; done; exit 1");
    const RunningBarWatch watch(go);
    EXPECT_EQ(driver.menu(kSituationExport).note, "已完成！存放在\\Morvel\\xls\\幼儿园基本情况一览表.xls");
    EXPECT_GE(watch.runs, 3);
    EXPECT_THAT(watch.beside, testing::IsSupersetOf(
                                  {"正在启动后台EXCEL，请稍候。。。", "正在处理：幼儿园基本情况一览表.xls"}));
}

TEST_F(SheetBars, WithoutTheSpreadsheetProgramABoxSaysSo) {
    // Without keepRealOnes, which the test above calls, the real Calc is not to be found either.
    // The two bars word the failure differently, one for the program itself and one for its run in
    // the background.
    const support::FakePrograms none;
    EXPECT_EQ(driver.menu({"数据管理", "启动EXCEL"}).box,
              "启动Excel失败！\n\n请检查你的系统是否正确安装EXCEL软件！");
    EXPECT_FALSE(driver.state().busy);
    EXPECT_FALSE(driver.click("确定").busy);
    EXPECT_EQ(driver.menu(kSituationExport).box,
              "启动后台Excel失败！\n\n请检查你的系统是否正确安装EXCEL软件！");
    EXPECT_FALSE(driver.click("确定").busy);
}

}  // namespace
}  // namespace morvel::test
