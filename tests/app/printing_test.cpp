/*
 * Prints through the program's menus and commands, then reads back the message box and the PDF
 * files that result; other tests here lay out sheets directly and look at their painted text, page
 * counts or grid plans. The fixture's Driver runs the program, and its session supplies the data,
 * which has to be in place before a print is asked for. A print is checked in a fixed order: the
 * box is read and answered, a preview if any is left, and the file is taken, which also deletes
 * it. Later steps in the same test rely on that deletion when they count files or match any name.
 */
#include <QDir>
#include <numeric>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>

#include "driver/driver.h"
#include "folds.h"
#include "forms/form.h"
#include "reports/compose.h"
#include "reports/layouts.h"
#include "reports/print_table.h"
#include "reports/printer.h"
#include "reports/ruler.h"
#include "reports/table_report.h"
#include "reports/type.h"
#include "sample/sample.h"
#include "sight.h"
#include "support/pdf.h"
#include "support/test_session.h"
#include "survey/definitions.h"

namespace morvel::test {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The menu title that print paths go through. It usually comes first, but one county menu has it
// under another title.
constexpr char kPad[] = "预览打印报表";

// A page that keeps the lines of text painted on it, in the order they were painted.
class TextPage : public QPaintDevice {
public:
    // The size is rounded to whole units because metric() can only answer in int.
    explicit TextPage(QSizeF size) : size_(size.toSize()) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& lines() const { return engine_.lines; }

protected:
    // At 72 dots to the inch, one unit of this page is one point. The scaled pixel ratio is Qt's
    // fixed-point form, so returning the scale itself means a ratio of exactly 1. Measures that no
    // test depends on get 1, apart from a colour depth of 32.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 72;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return metric == PdmDepth ? 32 : 1;
        }
    }

private:
    // A line may come in several items, one for each script in it, each beginning where the last ends.
    struct Engine : QPaintEngine {
        // QPainter refuses to start on an engine whose begin() returns false, so this has to
        // report success although there is nothing to set up.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return User; }
        // An item that starts within 0.01 of where the last one ended continues its line. After an
        // item at (10, 50) that is 30 wide, lineEnd is (40, 50): the next item at (40, 50) is
        // joined to it, while one at (10, 62) starts a new line. Two cells painted edge to edge
        // would be joined in the same way.
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            // The test for an empty list matters when the first item happens to start at lineEnd's
            // initial value, for last() needs an element.
            if (QLineF(at, lineEnd).length() < 0.01 && !lines.isEmpty()) {
                lines.last() += item.text();
            } else {
                lines.append(item.text());
            }
            // Moved on after either branch, so that a third and later item of the same line still
            // finds its predecessor's end.
            lineEnd = at + QPointF(item.width(), 0);
        }

        QStringList lines;
        QPointF lineEnd{-1, -1};
    };

    QSize size_;
    // Qt declares paintEngine() const, yet painting changes the engine it hands out, hence
    // mutable.
    mutable Engine engine_;
};

// GoogleTest builds this anew for each test, so every test starts with its own Driver and shares
// no member with another.
class Printing : public testing::Test {
protected:
    // The names quoted in a list, in the order of a folder's.
    static QStringList quoted(const QString& list) {
        // The class that excludes the closing quote stops a match at the first one: “甲”、“乙” gives
        // 甲 and 乙, not one long name. Being static, the expression is compiled once.
        static const QRegularExpression kQuoted("“([^”]*)”");
        QStringList names;
        for (const QRegularExpressionMatch& name : kQuoted.globalMatch(list)) {
            names << name.captured(1);
        }
        // Duplicates survive the sort. A file named twice in a box therefore differs from the
        // folder's listing, where a name can occur only once.
        names.sort();
        return names;
    }

    // A new QDir for each call, because a QDir may keep the listing it has read and would then
    // miss files printed since.
    QDir folder() const { return QDir(driver.folder() + "/打印"); }
    QStringList files() const { return folder().entryList(QDir::Files); }

    // The pages of the one file whose name fits; the file goes.
    std::vector<std::string> take(const QString& pattern) {
        // The pattern is a wildcard to which the extension is added. A blank before the star
        // matters: "中基2 *" fits the file of 中基2 but not one of 中基211.
        const QStringList names = folder().entryList({pattern + ".pdf"});
        // An EXPECT, since ASSERT can't be used in a function that returns a value. The code below
        // therefore also runs when nothing fits, and value(0) then yields an empty name instead of
        // reading past the list.
        EXPECT_EQ(names.size(), 1) << pattern.toStdString() << " in " << files().join(',').toStdString();
        std::vector<std::string> pages;
        for (const QString& page : support::pdfPages(folder().filePath(names.value(0)))) {
            pages.push_back(page.toStdString());
        }
        folder().remove(names.value(0));
        return pages;
    }

    // The text is read first, because Enter answers the box. Without a box the result is empty, so
    // a caller's HasSubstr fails with a readable message.
    std::string box() {
        const QString text = driver.state().box.value_or("");
        driver.key("Enter");
        return text.toStdString();
    }

    // Expects a preview to be open and leaves it closed. The printed file stays in the folder for
    // take() to read.
    void printPreview() {
        driver.click("打印");
        EXPECT_THAT(box(), HasSubstr("\\Morvel\\打印"));
        driver.click("退出");
    }

    // The empty form of the table as its print lays it out.
    reports::Sheet emptyFormOf(const survey::TableDef& table) {
        // composeSheet() is given only the layout, which names the print table, so that table has
        // to be prepared for the empty form first. value() throws if no sheet comes back.
        const reports::Layout layout{.printTable = reports::printTableOf(table)};
        reports::prepareEmptyForm(driver.session(), table, layout.printTable);
        return composeSheet(driver.session(), layout).value();
    }

    // The lines of text on its pages.
    static QStringList linesOf(const reports::Sheet& sheet) {
        const reports::TableReport report(sheet);
        QStringList lines;
        for (int page = 0; page < report.pageCount(); ++page) {
            // Each page gets a fresh device, so text at the top of one page can't be joined to the
            // end of the page before. The painter is declared after the device and so is destroyed
            // before it, as Qt requires.
            TextPage paper(report.pageSize());
            QPainter painter(&paper);
            report.paint(painter, page);
            lines += paper.lines();
        }
        return lines;
    }

    // Figures fill column x1 of consecutive rows, numbered from 1: {"98765", "-43"} makes row 01
    // with 98765 and row 02 with -43. The other figure columns are not supplied.
    void addRows(const QString& table, const QString& school, const QStringList& figures) {
        std::vector<support::Values> rows;
        for (int row = 1; row <= figures.size(); ++row) {
            rows.push_back(
                {{"xxdm", school}, {"xxmc", "某校"}, {"bh", survey::rowCode(row)}, {"x1", figures[row - 1]}});
        }
        support::append(driver.session(), table, rows);
    }

    Driver driver;
};

// Two schools have figures and signers, and only the second is picked. The first one's 11111 is
// there to show up if the print fails to keep to the picked school.
TEST_F(Printing, AReturnShowsThePickedSchoolsFiguresFaceAndSigners) {
    driver.session().year1().set({{"year1", "2003"}, {"year2", "2004"}});
    support::append(driver.session(), "pxj11",
                    {{{"xxdm", "370102001001"}, {"xxxz", "甲校长"}},
                     {{"xxdm", "370102001002"}, {"xxxz", "王明"}, {"yzbm", "250014"}}});
    addRows("pxj2", "370102001001", {"11111"});
    addRows("pxj2", "370102001002", {"98765", "-43"});
    driver.enter("普通中学", "县级", "学校基表");

    // Asked for before a school is picked, the print has to end in a message, not in a preview.
    driver.menu({kPad, "基表打印", "中基2"});
    EXPECT_THAT(box(), HasSubstr("尚未选择要打印的学校"));
    driver.menu({kPad, "基表打印", "选择学校代码"});
    driver.pick("370102001002");

    // The program counts as busy as long as the preview is open; printPreview() leaves it, so the
    // same flag must be false afterwards.
    const Screen preview = driver.menu({kPad, "基表打印", "中基2"});
    EXPECT_EQ(preview.form, "ppxj2");
    EXPECT_TRUE(preview.busy);
    printPreview();
    EXPECT_FALSE(driver.state().busy);
    // Only x1 was supplied, so the 0 after 98765 shows that a column without a figure prints as
    // zero. The two years of the session appear joined as 2003—2004.
    EXPECT_THAT(take("中基2 *"),
                ElementsAre(AllOf(HasSubstr("370102001002"), HasSubstr("2003—2004"), HasSubstr("01 98765 0"),
                                  HasSubstr("02 -43 0"), HasSubstr("250014"), HasSubstr("单位负责人：王明"),
                                  Not(HasSubstr("学校校长")), Not(HasSubstr("11111")))));

    addRows("pxj611", "370102001002", {"12.34"});  // square metres, with two decimals
    driver.menu({kPad, "基表打印", "中基611"});
    printPreview();
    EXPECT_THAT(take("中基611 *"), ElementsAre(HasSubstr("01 12.34 ")));

    driver.menu({kPad, "基表打印", "一所学校全部基表打印"});
    EXPECT_THAT(box(),
                AllOf(HasSubstr("没有数据"), HasSubstr("中基31、中基32"), HasSubstr("\\Morvel\\打印")));
    // The files of the two previews were removed by take(), so both files counted here come from
    // this run.
    EXPECT_EQ(files().size(), 2) << files().join(',').toStdString();
}

TEST_F(Printing, RunsPrintEveryLayoutAndAContinuationTheRemainingColumns) {
    sample::fill(driver.session(), survey::kind("ye"), 6);
    driver.enter("幼儿园", "省级", "学校基表");
    driver.run("genall", {"ye"});
    driver.run("gglall", {"ye", true});
    driver.menu({"基表迭加", "全部"});
    driver.click("退出");
    // Every layout of the kind's lists: a table that its definition splits has two.
    const auto layoutsOf = [](const survey::TableList& tables) {
        // Adds up layouts, not tables: three tables of which one is split give 1 + 1 + 2 = 4.
        return std::accumulate(tables.begin(), tables.end(), 0, [](int sum, const survey::TableDef* table) {
            return sum + static_cast<int>(reports::countyLayoutsOf(*table).size());
        });
    };
    const survey::Kind& kind = survey::kind("ye");
    const int listings = layoutsOf(survey::transcriptionsOf(kind, survey::Family::School));
    // Each entry holds a popup, its command and the number of prints expected. Empty forms are
    // counted one per table with the register included, the other runs one per layout. The last
    // entry's files are still needed after the loop, so the order matters.
    const std::tuple<QString, QString, int> runs[] = {
        {"基表空表打印", "全部",
         static_cast<int>(survey::tablesWithRegister(kind, survey::Family::School).size())},
        {"综表过录表打印", "全部", layoutsOf(survey::transcriptionsOf(kind, survey::Family::Comprehensive))},
        {"基表过录表打印", "全部", listings},
        {"基表迭加表打印", "全部", listings},
        {"综表打印", "全部", layoutsOf(survey::tablesOf(kind, survey::Family::Comprehensive))},
    };
    for (const auto& [popup, bar, layouts] : runs) {
        // Clears the previous run's files so that files() counts this run alone. The folder itself
        // goes too, and the print has to make it again.
        folder().removeRecursively();
        driver.menu({kPad, popup, bar});
        const std::string told = box();
        // The box lists the tables that had nothing to print, and each file written.
        std::map<QString, QString> listed;
        // Paragraphs are parted by a blank line, and each is a heading, a colon with a line break,
        // and its content. A heading that the box leaves out reads as empty text through
        // operator[].
        for (const QString& paragraph : QString::fromStdString(told).split("\n\n")) {
            listed[paragraph.section("：\n", 0, 0)] = paragraph.section("：\n", 1);
        }
        // Without SkipEmptyParts, empty text would split into one empty name and count as a table.
        const QStringList empty = listed["以下报表没有数据，未予打印"].split("、", Qt::SkipEmptyParts);
        // A table without data is listed once but leaves out two files, which holds as long as
        // such tables are ones with two layouts. With 10 layouts and one empty table, 8 files are
        // expected.
        EXPECT_EQ(files().size() + 2 * empty.size(), layouts) << popup.toStdString() << told;
        EXPECT_EQ(quoted(listed["已打印为PDF文件，存放在 \\Morvel\\打印 目录中"]), files())
            << popup.toStdString();
        EXPECT_FALSE(driver.state().busy);
    }
    // The main print ends at column 12 and the continuation goes on from 13 to 21, with 乙 repeated
    // in front. The blank in the first pattern keeps the continuation's file from matching it.
    EXPECT_THAT(take("幼综211表 *"), ElementsAre(AllOf(HasSubstr("乙 1 2 3"), HasSubstr(" 11 12\n"))));
    EXPECT_THAT(take("幼综211表续表 *"), ElementsAre(HasSubstr("乙 13 14 15 16 17 18 19 20 21\n")));

    driver.menu({kPad, "综表打印", "综表选定表预览打印"});
    driver.pick("幼综211表");
    EXPECT_EQ(driver.click("确定").form, "epyfj211");
    // Escape in the first preview leads on to the continuation's preview, and only leaving that
    // one ends the busy state.
    EXPECT_EQ(driver.key("Escape").form, "epyfj211x");
    EXPECT_FALSE(driver.click("退出").busy);
}

TEST_F(Printing, FoldingStrandsNeitherABracketNorALastLetter) {
    const reports::Ruler ruler(reports::type::text(10));
    // The room is given in letters of one em each, and the lines come back joined with a bar to
    // show where the text was folded.
    const auto folded = [&ruler](const QString& text, int letters) {
        return ruler.fold(text, letters * ruler.em()).join('|').toStdString();
    };
    EXPECT_EQ(folded("学校占地面积", 6), "学校占地面积");
    // Filling the first line with five letters would leave 积 alone on the second, so the fold
    // comes one letter earlier.
    EXPECT_EQ(folded("学校占地面积", 5), "学校占地|面积");
    // Three letters in room for two must leave one by itself, so here a single last letter is
    // accepted.
    EXPECT_EQ(folded("其中女", 2), "其中|女");
    // Five letters would end the line inside the bracket. Folding before it leaves （馆）面积, which
    // fills the second line exactly.
    EXPECT_EQ(folded("运动场（馆）面积", 5), "运动场|（馆）面积");
}

TEST_F(Printing, FoldingKeepsWordsWholeWhereTheyFit) {
    const reports::Ruler ruler(reports::type::text(10));
    const auto folded = [&ruler](const QString& text, int letters) {
        // In the inputs a bar stands for a soft break, in the results for a fold made, so input
        // and result can look the same.
        return ruler.fold(QString(text).replace('|', reports::kSoftBreak), letters * ruler.em()).join('|');
    };
    EXPECT_EQ(folded("3.在校|学龄|人口数计", 4), "3.在校|学龄|人口数计");
    EXPECT_EQ(folded("其中：专任教师", 4), "其中：|专任教师");
    EXPECT_EQ(folded("其中教师|办公室", 5), "其中教师|办公室");
    EXPECT_EQ(folded("实习工厂(农场)面积", 6), "实习工厂|(农场)面积");
    EXPECT_EQ(folded("教育部门办", 3), "教育部|门办");  // a word too wide for the room
    EXPECT_EQ(folded("5.其中当年新增", 4), "5.其中|当年新增");
    // Fold points are positions in the string, counted from 0: 3 follows the number and its dot, 5
    // is before the opening bracket, and 9 follows the comma, where the zero-width space stands.
    EXPECT_EQ(reports::foldPoints(u"12.其中（女）、\u200b合计"), (QList<qsizetype>{3, 5, 9}));

    // A bracket after the first letter of a word stands inside it.
    EXPECT_EQ(ruler.leastRoom("校办工厂、农(林)场职工", 3), ruler.width("农(林)场职工"));
    // 2 follows the number and 7 follows the comma. Position 8, before the bracket, is missing
    // because only the single letter 农 precedes it in its word.
    EXPECT_EQ(reports::foldPoints(u"6.校办工厂、农(林)场职工"), (QList<qsizetype>{2, 7}));
    EXPECT_EQ(reports::foldPoints(u"6.校办工厂\u200b农（林）场职工"), (QList<qsizetype>{2, 6}));
    // 5 is before the second opening bracket and 8 after its closing one. Position 1, after the
    // first letter, is again no fold point.
    EXPECT_EQ(reports::foldPoints(u"农(林)场(个)数"), (QList<qsizetype>{5, 8}));  // the later bracket folds
    EXPECT_EQ(reports::foldPoints(u"县(乡)基表"), QList<qsizetype>());
    EXPECT_EQ(reports::foldPoints(u"1.园数(所)"), (QList<qsizetype>{2, 4}));

    const QString premises = QString("行政|办公|用房计").replace('|', reports::kSoftBreak);
    // In two lines the best split is 行政办公 over 用房计, four letters against three; the other split
    // would need five. With five lines allowed, the longest word, 用房计, sets the room at three.
    EXPECT_EQ(ruler.leastRoom(premises, 2), 4 * ruler.em());
    EXPECT_EQ(ruler.leastRoom(premises, 5), 3 * ruler.em());
    // There is no fold point in this text, so a second line doesn't reduce the room it needs.
    EXPECT_EQ(ruler.leastRoom("教育部门办", 2), 5 * ruler.em());
}

// Both schools have a row 01 and a row 02, and the second school's row 02 is zero. That one row
// shows the effect of the choice about zeros.
TEST_F(Printing, ATranscriptionPrintKeepsToTheChosenRowAndDropsZeros) {
    addRows("glgxj2", "370102001001", {"101", "102"});
    addRows("glgxj2", "370102001002", {"201", "0"});
    driver.enter("工读学校", "县级", "学校基表");
    const auto print = [this](const QString& rowCode, const QString& zeros) {
        driver.open("glbhjg");
        driver.pick(rowCode);
        driver.click(zeros);
        driver.click("确定");
        driver.menu({kPad, "基表过录表打印", "工基2"});
        printPreview();
        // Any name will do, because the folder holds only the print just made: take() has removed
        // the one from the call before. at(0) throws if the file has no page.
        return take("*").at(0);
    };
    // Zero is printed as a dash here. With row 02 chosen and zeros kept, both schools' rows 02
    // appear and no row 01; with all rows chosen and zeros dropped, the dash has to be gone.
    EXPECT_THAT(print("02", "打印零值行"),
                AllOf(HasSubstr("02 102"), HasSubstr("02 —"), Not(HasSubstr("01 101"))));
    EXPECT_THAT(print("全  部", "不打印零值行"),
                AllOf(HasSubstr("01 101"), HasSubstr("01 201"), Not(HasSubstr("02 —"))));
}

// The unit's code comes from the session, while its name and signer come from its record in xxjdm.
// The print must bring the three together.
TEST_F(Printing, TheCountyMenusPrintASingleTranscriptionWithoutPreviewForTheOwnUnit) {
    driver.session().flag1().set({{"level1", "4"}, {"dist3", "370102000000"}});
    support::append(driver.session(), "xxjdm",
                    {{{"distcode", "370102000000"}, {"distname", "历下区"}, {"dwfzr", "张明"}}});
    // Each entry holds the menu to open, the table that gets the figure, and the path to the print
    // command.
    const std::tuple<QString, QString, QStringList> bars[] = {
        {"gdnschoo", "glgfz2", {kPad, "工综2表过录表打印"}},
        {"xxnschoo", "gljyjf", {"其他人员情况", kPad, "过录表打印", "过录表打印"}},
    };
    for (const auto& [menu, table, bar] : bars) {
        support::append(driver.session(), table,
                        {{{"distcode", "370102000000"}, {"bh", "01"}, {"x1", "4711"}}});
        driver.open(menu);
        driver.menu(bar);
        // The box is read straight after the menu command, without printPreview(), so a preview
        // opening in between would fail the test.
        EXPECT_THAT(box(), HasSubstr("已打印"));
        EXPECT_THAT(take("*"),
                    ElementsAre(AllOf(HasSubstr("01 4711"), HasSubstr("填报单位：370102000000 历下区"),
                                      HasSubstr("单位负责人：张明"))));
    }
}

TEST_F(Printing, TheFolderIsRememberedNoFileIsOverwrittenAndAFailureIsTold) {
    const QTemporaryDir outside;
    // The test doesn't create this folder; it has to come into being through the program.
    const QDir chosen(outside.filePath("报表"));
    driver.open("commdlog");
    driver.pick("PDF");
    driver.click("folder");
    // Selects the path already in the field, so that typing replaces it instead of adding to it.
    driver.key("Ctrl+A");
    driver.type(chosen.path());
    driver.click("确定");
    // Each box names the folder, and under it the file that its print wrote.
    QStringList named;
    // The same report is printed twice, so both prints would want the same file name.
    for (int copy = 0; copy < 2; ++copy) {
        driver.run("epgxj11", {"print"});
        const QString told = QString::fromStdString(box());
        EXPECT_THAT(told.section('\n', 0, 0).toStdString(), HasSubstr(chosen.path().toStdString()));
        named << told.section('\n', 1);
    }
    // If the second print replaced the first, the boxes would name two files and the folder would
    // hold one, or the same name would be listed twice. Either makes the lists differ.
    EXPECT_EQ(quoted(named.join("、")), chosen.entryList(QDir::Files));
    EXPECT_EQ(named.size(), 2);

    // An ordinary file now stands where the folder was, so the folder can't be made again and the
    // print has to fail. The copy is needed because removeRecursively() isn't const. The assertion
    // stops the test if this setup doesn't succeed.
    ASSERT_TRUE(QDir(chosen).removeRecursively() && QFile(chosen.path()).open(QIODevice::WriteOnly));
    driver.run("epgxj11", {"print"});
    EXPECT_THAT(box(), AllOf(HasSubstr("打印失败"), HasSubstr(chosen.path().toStdString())));
    EXPECT_FALSE(driver.state().busy);
}

// A preparer writes to a table made for printing. Given the data table pxj2 by name, it must
// refuse with a message and leave the stored 5 as it was.
TEST_F(Printing, NoArgumentMakesAPreparerOverwriteData) {
    addRows("pxj2", "370102001001", {"5"});
    driver.run("genpremp", {"\\Morvel\\data\\pz\\pzdata\\pxj2", "pxj2"});
    EXPECT_THAT(box(), HasSubstr("不是打印用表"));
    EXPECT_THAT(support::column(driver.session(), "pxj2", "x1"), ElementsAre("5"));
}

TEST_F(Printing, ATableTooWideAndLongLosesNoFigureAndRepeatsItsNames) {
    using Type = reports::Sheet::Column::Type;
    constexpr int kRows = 70;
    constexpr int kFigures = 27;
    // Column numbers stay below 100, so no two cells share a figure: row 69, column 27 gives
    // 770000006927. Finding a figure on a page therefore identifies its cell.
    const auto figure = [](int row, int column) {
        return QString::number(770000000000 + row * 100 + column);
    };
    reports::Sheet sheet{.label = "宽表", .title = "试验", .rowCount = kRows};
    sheet.columns.push_back({.header = "名称", .repeated = true});
    for (int column = 1; column <= kFigures; ++column) {
        // The closing H keeps H1H from being found in H11H, which a bare H1 would be; the row
        // names end in R for the same reason. figure(0, 0) serves as the widest text, since every
        // figure has twelve digits.
        sheet.columns.push_back({QString("H%1H").arg(column), {}, Type::Figure, figure(0, 0)});
    }
    // A row's name grows by one letter per row, from none in row 0 to 69 in the last, so the rows
    // fold to different heights and page breaks fall unevenly.
    sheet.cell = [&](int row, int column) {
        return reports::Sheet::Cell{column ? figure(row, column)
                                           : QString("R%1R").arg(row) + QString(row, u'长')};
    };
    reports::Printer(driver.session()).print(reports::TableReport(sheet));

    const std::vector<std::string> pages = take("宽表*");
    for (int row = 0; row < kRows; ++row) {
        for (int column = 1; column <= kFigures; ++column) {
            const auto holdsCell = HasSubstr(figure(row, column).toStdString());
            // Exactly one page must hold the figure together with its row's name and its column's
            // header. A lost figure gives zero pages, and one printed twice gives two.
            ASSERT_THAT(pages, testing::Contains(AllOf(holdsCell, HasSubstr("R" + std::to_string(row) + "R"),
                                                       HasSubstr("H" + std::to_string(column) + "H")))
                                   .Times(1));
        }
    }
}

// A long sheet takes seconds to lay out on pages: it tells how far it is, through its columns and then its
// rows.
TEST_F(Printing, ALongSheetTellsHowFarItsLayoutIs) {
    reports::Sheet sheet{.label = "长表", .title = "试验", .rowCount = 3 * 4096};
    sheet.columns.push_back({.header = "名称", .repeated = true});
    sheet.columns.push_back({"H1", {}, reports::Sheet::Column::Type::Figure, "1"});
    sheet.cell = [](int row, int column) {
        return reports::Sheet::Cell{column ? QString("1") : QString("R%1").arg(row)};
    };
    std::vector<double> told;
    // The layout is done while the report is constructed, so all progress has been told by the
    // next line.
    const reports::TableReport report(sheet, [&](double done) { told.push_back(done); });
    EXPECT_TRUE(std::ranges::is_sorted(told));
    // The bounds leave out 0, 0.5 and 1, so calls made only at the start or end of a stage are not
    // enough: there must be at least one within the first half and two within the second.
    EXPECT_GE(std::ranges::count_if(told, [](double done) { return done > 0 && done < 0.5; }), 1);
    EXPECT_GE(std::ranges::count_if(told, [](double done) { return done > 0.5 && done < 1; }), 2);
    EXPECT_GT(report.pageCount(), 1);
}

// Rows are as high as their tallest cell: a column whose every cell fits on one line is not read again, and
// long names that fold take more pages.
TEST_F(Printing, OnlyNamesThatFoldMakeTheirRowsTaller) {
    const auto pages = [](int longEvery) {
        reports::Sheet sheet{.label = "长表", .title = "试验", .rowCount = 400};
        sheet.columns.push_back({.header = "名称", .repeated = true});
        sheet.columns.push_back({"H1", {}, reports::Sheet::Column::Type::Figure, "1"});
        sheet.cell = [=](int row, int column) {
            // Zero means no long names, and testing it first also avoids a remainder by zero. With
            // 2, the 200 even rows of 400 get a name of 60 letters instead of 6.
            const bool isLong = longEvery && row % longEvery == 0;
            return reports::Sheet::Cell{column ? QString("1") : QString(isLong ? 60 : 6, u'长')};
        };
        return reports::TableReport(sheet).pageCount();
    };
    const int oneLine = pages(0);
    // The plain sheet must already need several pages, so that the comparison below is between
    // real page breaks.
    EXPECT_GT(oneLine, 1);
    EXPECT_GT(pages(2), oneLine);
}

// A group's heading spans its columns on every page across that holds any of them, the headers below it.
TEST_F(Printing, GroupHeadingsStandOverTheirColumns) {
    // Goes on from the composed sheet to a printed file, so the headings are checked in the order
    // in which the PDF's text is read.
    const auto emptyForm = [&](const QString& code) {
        const survey::TableDef& table = survey::table(code);
        const reports::Layout layout{.printTable = reports::printTableOf(table)};
        reports::prepareEmptyForm(driver.session(), table, layout.printTable);
        reports::Printer(driver.session())
            .print(reports::TableReport(*composeSheet(driver.session(), layout)));
        return take(table.label() + " *");
    };
    EXPECT_THAT(
        emptyForm("pfz12"),
        ElementsAre(AllOf(HasSubstr("城市 县镇 农村\n 编号名称 编号 合计 教育部门 教育部门 教育部门\n"))));
    const std::vector<std::string> children = emptyForm("yfj211");
    // This form may take several pages, and the headings have to be on each of them.
    EXPECT_THAT(children, Each(HasSubstr("入园(班)人数 在园(班)人数\n")));
    // One line of captions on its grid, the groups on its print.
    EXPECT_THAT(emptyForm("yxj2"), ElementsAre(HasSubstr("\n 入园人数 在园人数\n")));
}

// 工读学校 already ends in 学校 and must not get the word again, while 普通中学 lacks it and has it added
// before 代码表.
TEST_F(Printing, ACodeListNamesTheSchoolsOnce) {
    for (const auto& [code, title] :
         {std::pair{"gxj11", "工读学校代码表"}, {"pxj11", "普通中学学校代码表"}}) {
        support::append(driver.session(), code, {{{"xxdm", "370102001001"}, {"xxmc", "某校"}}});
        reports::prepareCodeList(driver.session(), survey::table(code));
        const reports::Layout layout{.printTable = reports::codeListPrintTable(),
                                     .part = reports::Layout::Part::CodeList};
        EXPECT_EQ(composeSheet(driver.session(), layout).value().title, title);
    }
}

// Each header and group heading of every table's print folds between words, whether its columns are as wide
// as room to write in or as narrow as one digit.
TEST_F(Printing, EveryHeaderFoldsBetweenWords) {
    int folded = 0;
    for (const survey::TableDef& table : survey::allTables()) {
        if (table.isRegister() || !table.sourceCode.isEmpty()) {
            continue;
        }
        const reports::Sheet emptyForm = emptyFormOf(table);
        // The narrow variant: a column with a widest text is measured by a single digit instead,
        // which forces its header to fold more. Columns without such a text stay as they are.
        reports::Sheet digits = emptyForm;
        for (reports::Sheet::Column& column : digits.columns) {
            column.widest = column.widest.isEmpty() ? QString() : "0";
        }
        for (const reports::Sheet& sheet : {emptyForm, digits}) {
            const QStringList lines = linesOf(sheet);
            QStringList captions;
            for (const reports::Sheet::Column& column : sheet.columns) {
                captions << column.header;
                // Columns of one group carry the same heading, so it is listed once.
                if (!column.group.isEmpty() && !captions.contains(column.group)) {
                    captions << column.group;
                }
            }
            for (const QString& caption : captions) {
                // Painted lines are compared with the caption as shown, while the check for a fold
                // inside a word is given the caption itself.
                const QString header = reports::shown(caption);
                bool found = false;
                for (qsizetype first = 0; first < lines.size(); ++first) {
                    qsizetype end = first;
                    // Joins lines from first onwards while they still form the beginning of the
                    // header. For 学校占地面积, painted as 学校占地 and 面积, the second step completes it
                    // with end - first at 2, which counts as folded. The search goes on after a
                    // match, so each place where the header is painted is checked.
                    for (QString joined;
                         joined.size() < header.size() && header.startsWith(joined + lines[end]);) {
                        joined += lines[end++];
                        if (joined == header) {
                            found = true;
                            folded += end - first > 1;
                            const std::string fold = foldInsideAWord(caption, lines.mid(first, end - first));
                            EXPECT_TRUE(fold.empty()) << table.code.toStdString() << ": " << fold;
                        }
                        // The loop's condition reads lines[end], so it must be left before end
                        // passes the last line.
                        if (end == lines.size()) {
                            break;
                        }
                    }
                }
                EXPECT_TRUE(found) << table.code.toStdString() << " " << header.toStdString();
            }
        }
    }
    // Shows that the check above had real folds to judge and did not pass merely because headers
    // fitted on one line.
    EXPECT_GT(folded, 100);
}

TEST_F(Printing, TheStaffTablesKeepAFarmWhole) {
    for (const QString code : {"xxj41", "pxj41", "zxj41", "xfj41", "pfj41", "zfj41"}) {
        const QStringList lines = linesOf(emptyFormOf(survey::table(code)));
        // The word has to stand within a single painted line, with either half-width or full-width
        // brackets. It counts as whole even if the painter delivers it in several items, since
        // TextPage joins them.
        const bool whole = std::ranges::any_of(lines, [](const QString& line) {
            return line.contains("农(林)场") || line.contains("农（林）场");
        });
        EXPECT_TRUE(whole) << code.toStdString() << ": " << lines.join('|').toStdString();
    }
}

// However low the window, the page shows some ten lines of print, where 150 pixels showed too few; the
// buttons scroll.
TEST_F(Printing, APreviewShowsThePageInALowWindow) {
    driver.enter("职业", "县级", "学校基表");
    for (const QSize size : kLowWindows) {
        // Resized before the preview opens, so the preview is laid out for the low window from the
        // start.
        resizeWindow(*driver.top().window(), size);
        driver.open("prjk1zx");
        driver.pick("职基31");
        const Screen preview = driver.click("确定");
        const auto areas = driver.top().findChildren<QAbstractScrollArea*>();
        const auto pages = std::ranges::find(areas, "pages", [](const QAbstractScrollArea* area) {
            return area->property("role").toString();
        });
        // The iterator is dereferenced next, so a missing area has to end the test here.
        ASSERT_NE(pages, areas.end());
        EXPECT_GE(inSight(*(*pages)->viewport()).height(), 180) << size.width();
        EXPECT_THAT(preview.cut, testing::IsEmpty()) << size.width();
        // A caption that names a school too folds at its blanks and stays within the window.
        auto& form = dynamic_cast<forms::Form&>(driver.top());
        form.setCaption(preview.caption + " 清河县西湖第三职业初级中学");
        // The line breaks belong to the label that shows the caption; the caption the program
        // reports stays on one line.
        EXPECT_FALSE(driver.state().caption.contains('\n'));
        const auto labels = driver.top().findChildren<QLabel*>();
        const auto caption = std::ranges::find(
            labels, "caption", [](const QLabel* label) { return label->property("role").toString(); });
        ASSERT_NE(caption, labels.end());
        // The part in sight is as wide as the label itself, so neither end of the caption lies
        // outside the window.
        EXPECT_EQ(inSight(**caption).width(), (*caption)->width()) << size.width();
        for (const QString& line : (*caption)->text().split('\n')) {
            // Clear of the bars at the right of the caption's picture, too.
            EXPECT_LE((*caption)->fontMetrics().horizontalAdvance(line),
                      (*caption)->contentsRect().width() - 76)
                << line.toStdString();
        }
        // In the narrow windows the lengthened caption must really have folded. In wider ones it
        // may fit on one line, so nothing is asked there.
        if (size.width() < 600) {
            EXPECT_TRUE((*caption)->text().contains('\n'));
        }
        // Leaves the preview before the next size opens the picker again.
        driver.key("Escape");
    }
}

TEST_F(Printing, TheEmptyFormPickerOffersWhatItPrints) {
    driver.enter("特殊教育", "县级", "学校基表");
    driver.menu({kPad, "基表空表打印", "基表空表单表预览打印"});
    // The picker's entry has two blanks between number and title, the printed file's name only
    // one.
    driver.pick("特基11  学校基本情况");
    EXPECT_EQ(driver.click("确定").form, "eptxj11");
    printPreview();
    EXPECT_THAT(take("特基11 学校基本情况 空表*"), ElementsAre(HasSubstr("学校基本情况")));
}

TEST_F(Printing, EveryTablesEmptyFormFitsItsPages) {
    for (const survey::TableDef& table : survey::allTables()) {
        if (table.isRegister() || !table.sourceCode.isEmpty()) {
            continue;
        }
        const reports::Layout layout{.printTable = reports::printTableOf(table)};
        reports::prepareEmptyForm(driver.session(), table, layout.printTable);
        // Only the division into strips is planned here, without painting, which is enough to
        // check widths and columns for all these tables.
        const reports::GridPlan plan = planGrid(composeSheet(driver.session(), layout).value(),
                                                reports::Ruler(reports::type::text(8.5)));
        int figures = 0;
        for (const reports::Strip& strip : plan.strips) {
            // Every strip repeats two leading columns that hold no figures, so they are taken off.
            // Strips of 12 and 9 columns count as 10 + 7 = 17 figures; a column dropped or planned
            // twice would make the total differ from the table's own.
            figures += static_cast<int>(strip.columns.size()) - 2;
            // The columns of a strip have to fill the width between the two margins, to within one
            // unit for rounding.
            EXPECT_NEAR(std::reduce(strip.widths.begin(), strip.widths.end()),
                        plan.pageSize.width() - 2 * reports::kMargin, 1)
                << table.code.toStdString();
        }
        EXPECT_EQ(figures, table.columnCount()) << table.code.toStdString();
    }
}

}  // namespace
}  // namespace morvel::test
