/*
 * Works the program's window with clicks, keys and menu choices to check what surrounds the
 * tables: the forms at the start, repair of the root folder, boxes, help, the progress panel,
 * questions, the report viewer and the edit menu. A test makes a driver, acts through it and
 * judges the screen that comes back. What has no button of its own is reached by queuing a call on
 * the event loop under the desk's guard; such a call may still wait in a box when control returns
 * to the test, so whatever it writes to must live on in the test. Event filters count paints and
 * changes of size that a screen cannot tell.
 */
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include "driver/driver.h"
#include "driver/fonts.h"
#include "forms/form.h"
#include "forms/pick.h"
#include "paint_watch.h"
#include "shell/picture.h"
#include "store/error.h"
#include "support/fake_programs.h"
#include "support/pdf.h"
#include "support/test_session.h"

namespace morvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The cast to a reference throws if the window on top is not the desk, as when a box with a window
// of its own is open; so this is called while none is.
forms::Desk& deskOf(Driver& driver) {
    return dynamic_cast<forms::Desk&>(*driver.top().window());
}

// Has the program's event loop run `action` under guard.
Screen within(Driver& driver, std::function<void(forms::Desk&)> action) {
    // The desk is looked up now, before the action can put a box on top. The action is copied into
    // the queued call because state() may come back while it still waits for an answer, when this
    // function's own parameter is about to go.
    forms::Desk& desk = deskOf(driver);
    QTimer::singleShot(0, [&desk, action] { desk.guard([&] { action(desk); }); });
    return driver.state();
}

// Keeps the first six characters of each entry, the part of the code that tells areas apart down
// to the third list: "370100000000 …" gives "370100". The named list must be on the form that is
// on top.
QStringList entriesOf(Driver& driver, const QString& name) {
    const auto* combo = driver.top().findChild<QComboBox*>(name);
    QStringList codes;
    for (int entry = 0; entry < combo->count(); ++entry) {
        codes.append(combo->itemText(entry).left(6));
    }
    return codes;
}

TEST(StartForm, EachButtonStoresItsKindAndTheExitFormEndsTheProgram) {
    Driver driver;
    // The start form counts as something running, so the program is busy from the beginning; it is
    // idle once a menu waits for a choice.
    EXPECT_TRUE(driver.state().busy);
    // The button and the letter that it stores. Six kinds go on to the same form and the seventh,
    // "c", to one of its own, which the loop's first check tells apart.
    const std::pair<QString, QString> kinds[] = {{"小学", "x"},     {"普通中学", "p"}, {"特殊教育", "t"},
                                                 {"工读学校", "g"}, {"幼儿园", "y"},   {"职业初中", "z"},
                                                 {"成人基础", "c"}};
    for (const auto& [picture, letter] : kinds) {
        EXPECT_EQ(driver.click(picture).form, letter == "c" ? "crvodu1" : "morvelhq1");
        EXPECT_EQ(driver.session().flag1().text("schooltype"), letter);
        EXPECT_EQ(driver.click("返回").form, "morvelhq");
    }
    EXPECT_EQ(driver.click("退出系统").form, "exit");
    // Leaves the exit form by its other answer, which must lead back to the start form; afterwards
    // the way is taken again, and the program ends with "确定" and not before.
    EXPECT_EQ(driver.key("Alt+N").form, "morvelhq");
    driver.click("退出系统");
    EXPECT_FALSE(driver.ended());
    driver.click("确定");
    EXPECT_TRUE(driver.ended());
}

TEST(StartForm, TheEmblemSlidesAndThenAlternates) {
    Driver driver;
    auto& emblem = dynamic_cast<shell::Picture&>(*driver.top().findChild<QWidget*>("emblem"));
    // Placed close to the end of its slide, so that four ticks show both parts: two steps of 10 to
    // 285 and 275, then the two pictures in turn, at 281 and at 271.
    emblem.move(295, emblem.y());
    QStringList seen;
    for (int tick = 0; tick < 4; ++tick) {
        // The ticks are sent by hand. The event loop does not run in between, so no tick of a real
        // timer can slip in and the positions are exact.
        QTimerEvent event(0);
        QApplication::sendEvent(&driver.top(), &event);
        seen.append(QString::number(emblem.x()) + emblem.name());
    }
    EXPECT_THAT(seen, ElementsAre("285Corvane标", "275Corvane标", "281e标", "271Corvane标"));
}

TEST(LevelForm, ChoosesTheMenuAndKeepsSchoolsFromCountyTables) {
    Driver driver;
    driver.click("职业初中");
    // A county user must also say which tables are meant; without that "确定" gives a box and the
    // same form stays open.
    driver.click("县级使用");
    EXPECT_EQ(driver.click("确定").box, "请选择基表类型！");
    EXPECT_EQ(driver.click("确定").form, "morvelhq1");

    driver.click("学校级");
    // With the school level chosen, the county tables can no longer be clicked, which the driver
    // reports by throwing.
    EXPECT_THROW(driver.click("县（乡）基表"), DriverError);
    const Screen menu = driver.click("确定");
    EXPECT_EQ(menu.title, "全国Morvel系统  [职业中学 学校基表]   ");
    EXPECT_FALSE(menu.busy);

    // The skipped pads have these access keys too.
    EXPECT_EQ(driver.menu({"返    回"}).title, "全国Morvel系统");
    driver.key("Alt+B");
    driver.key("Alt+G");
    EXPECT_THROW(driver.click("学校级"), DriverError);
    // The title and the stored level show that the keys alone made the choice, without a click.
    EXPECT_EQ(driver.key("Alt+Y").title, "全国Morvel系统  [职业中学 县（乡）基表]   ");
    EXPECT_EQ(driver.session().flag1().text("level1"), "2");
}

TEST(LevelForm, EachListHoldsTheAreasOfTheOneAboveAndAChoiceStaysUntilReplaced) {
    // In these codes the first two digits stand for the province, the next two for the city and
    // the next two for the county. The rows are added out of order and with one of another
    // province and one below the county, so the lists must sort and filter: under 370000 come
    // 370100 and 370200, and under 370100 just 370102.
    Driver driver;
    for (const char* code :
         {"370200000000", "370100000000", "370102000000", "370102001000", "410100000000"}) {
        support::append(driver.session(), "xxjdm", {{{"distcode", code}, {"distname", "某地"}}});
    }
    driver.click("小学");
    driver.click("dist1");
    driver.pick("370000000000");
    driver.click("dist2");
    EXPECT_THAT(entriesOf(driver, "dist2"), ElementsAre("370100", "370200"));
    driver.pick("370100000000");
    driver.click("dist3");
    EXPECT_THAT(entriesOf(driver, "dist3"), ElementsAre("370102"));
    driver.pick("370102000000");

    // Another province is chosen and the focus then moves on through the fields without a choice.
    // The second list now offers the cities of the new province, yet the stored city and county
    // are still the old ones, since nothing has replaced them.
    driver.click("dist1");
    driver.pick("410000000000");
    for (int field = 0; field < 3; ++field) {
        driver.key("Tab");
    }
    EXPECT_THAT(entriesOf(driver, "dist2"), ElementsAre("410100"));
    EXPECT_EQ(driver.session().flag1().text("dist1"), "410000000000");
    EXPECT_EQ(driver.session().flag1().text("dist2"), "370100000000");
    EXPECT_EQ(driver.session().flag1().text("dist3"), "370102000000");
}

TEST(StartUp, RestoresRuntimeFilesAndFoldersAndGoesOnWithoutASpare) {
    const QTemporaryDir temporary;
    QDir root(temporary.path());
    // Takes the named files or empty folders away, starts the program and answers its boxes, whose
    // texts it returns. The starts share one root, so each finds what the one before has restored,
    // and each must still reach the start form.
    const auto startWithout = [&](const QStringList& files) {
        for (const QString& file : files) {
            EXPECT_TRUE(root.remove(file) || root.rmdir(file));
        }
        Driver driver(root.path());
        QStringList boxes;
        for (Screen screen = driver.state(); screen.box; screen = driver.click("确定")) {
            boxes.append(*screen.box);
        }
        EXPECT_EQ(driver.state().form, "morvelhq");
        return boxes;
    };
    EXPECT_THAT(startWithout({}), ElementsAre());
    // The box is due to morvel.qss: in the next start graph07.svg is gone again and no box comes,
    // as a spare in help takes its place. The last start removes the spare too, and then a box
    // names the picture.
    EXPECT_THAT(startWithout({"morvel.qss", "graph07.svg"}),
                ElementsAre("请将 Morvel系统 装入盘的根目录下，请不要改变安装目录！否则无法正常运行！"));
    EXPECT_THAT(startWithout({"graph07.svg", "上年数据"}), ElementsAre());
    EXPECT_TRUE(root.exists("上年数据"));
    EXPECT_THAT(startWithout({"graph07.svg", "help/graph07.svg"}).join("|").toStdString(),
                HasSubstr("graph07.svg"));
}

TEST(StartUp, SaysThatItLeavesATempThatLeadsOutOfTheRoot) {
    const QTemporaryDir temporary;
    // The first driver lays out the root and is gone at the end of its block, before temp is taken
    // away and replaced by a link.
    const QString root = temporary.filePath("Morvel");
    { Driver first(root); }
    ASSERT_TRUE(QDir(root + "/temp").removeRecursively());
    ASSERT_TRUE(QDir().mkpath(temporary.filePath("elsewhere/~scratch-sendA1b2C3")));
    // Rights for the owner alone, as QTemporaryDir gives its folders, so that the folder has the
    // look of a leftover and it is the link that keeps it from being cleared.
    QFile::setPermissions(temporary.filePath("elsewhere/~scratch-sendA1b2C3"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(temporary.filePath("elsewhere"), root + "/temp"));
    Driver driver(root);
    EXPECT_EQ(driver.state().box.value_or(""),
              "目录 \\Morvel\\temp 是指向 \\Morvel\\ 之外的链接，系统没有清理其中的临时文件。");
    EXPECT_EQ(driver.click("确定").form, "morvelhq");
    EXPECT_TRUE(QDir(temporary.filePath("elsewhere/~scratch-sendA1b2C3")).exists());
}

TEST(MainWindow, ComesBackMaximisedWhenMinimised) {
    Driver driver;
    QWidget& window = *driver.top().window();
    // The call changes the state of the window, but the program answers to it while events are
    // handled, so idle() must come before the checks.
    window.showMinimized();
    driver.idle();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isMaximized());
}

// Whatever the system's language.
TEST(FolderPicker, SpeaksChineseAndShowsEveryColumnWhole) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    QTemporaryDir drive;
    ASSERT_TRUE(QDir(drive.path()).mkdir("报表备份"));
    // A temporary folder plays the part of the floppy drive, holding one folder with a known name.
    driver.session().setSetting("driveA", drive.path());

    driver.menu({"数据管理", "数据查看", "查看A盘上表的内容"});
    // The picker must be Qt's own dialog, not one of the desktop: the checks below go into its
    // list and columns.
    auto* picker = qobject_cast<QFileDialog*>(&driver.top());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->labelText(QFileDialog::FileName), "作为A盘的文件夹：");
    auto* list = picker->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    QModelIndex folder;
    // Waits at most 100 times 20 milliseconds. The root index is asked for anew each time, and
    // idle() lets the rows that the thread has read reach the model.
    for (int waited = 0; !folder.isValid() && waited < 100; ++waited) {
        QTest::qSleep(20);  // the file list is read on a thread of its own
        driver.idle();
        folder = list->model()->index(0, 0, list->rootIndex());
    }
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(folder.data().toString(), "报表备份");
    // Columns 2 and 3 are the kind and the date of change. The expected date is worked out from
    // the folder itself with the program's own locale, so the test holds on any day.
    EXPECT_EQ(folder.siblingAtColumn(2).data().toString(), "文件夹");
    const QDateTime modified = QFileInfo(drive.path() + "/报表备份").lastModified();
    EXPECT_EQ(folder.siblingAtColumn(3).data().toString(),
              QLocale().toString(modified, QLocale::ShortFormat));
    // Two conditions that pull against each other: no column may be narrower than its heading
    // needs, and together they may not be wider than the view, or the last would be out of sight.
    int width = 0;
    for (int column = 0; column < list->header()->count(); ++column) {
        width += list->header()->sectionSize(column);
        EXPECT_GE(list->header()->sectionSize(column), list->header()->sectionSizeHint(column)) << column;
    }
    EXPECT_LE(width, list->viewport()->width());
    driver.key("Escape");
}

TEST(Errhand, NamesTheFileAndGivesBackAWorkingMenuOrStartForm) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    const QString year = driver.session().store().filePath("data/xx/xxlocal/year1");
    // Ten bytes are too few for the table to be read, so the form that needs it cannot open; the
    // box must name the table, and the menu must be usable afterwards.
    ASSERT_TRUE(QFile::resize(year, 10));
    EXPECT_THAT(driver.open("year1", {"x"}).box.value_or("").toStdString(), HasSubstr("year1"));
    EXPECT_FALSE(driver.click("确定").busy);

    // Thrown straight from the event loop, outside the desk's guard: an error that no form catches
    // must end in a box as well and not in the end of the program.
    QTimer::singleShot(0, [] { throw Error("无人接住"); });
    EXPECT_EQ(driver.state().box, "无人接住");
    driver.click("确定");

    driver.menu({"返    回"});
    driver.click("返回");
    // The choice of a kind is stored in this table, so the error now strikes the start form, which
    // must come back after the box instead of the menu.
    ASSERT_TRUE(QFile::resize(driver.session().store().filePath("data/xx/xxlocal/flag1"), 10));
    EXPECT_TRUE(driver.click("小学").box);
    EXPECT_EQ(driver.click("确定").form, "morvelhq");
}

// However long its text, a box shows all of it on the screen: on one line where that fits, else on lines
// of nearly equal length. A word is not folded unless it is wider than the box, and a paragraph begins a
// line.
TEST(Boxes, ShowTheWholeOfTheirText) {
    Driver driver;
    const QString name = "二〇〇四年县级幼儿园上报文件备份甲.dbf";
    const QString path = R"(\Morvel\data\ye\yelocal\sndzyxj.dbf)";
    // From short to hard: a text for one line, long file names among Chinese text, paths, a second
    // paragraph, a list of forty names, and a word of 84 letters and more that has no place to
    // break.
    for (const QString& text :
         {QString("请选择基表类型！"),
          "无法查看 " + name + "：" + name + " 已损坏或不是数据表（没有表头），请换用完好的文件。",
          "数值 99999999999800 超出了 " + path + " 中字段 x4 的宽度（15 位），请检查数据。",
          "已将 " + path + " 写入 " + path + " 与 " + path + "，请检查数据。\n" + name,
          QString("已生成 %1 个表：%2。").arg(40).arg(QStringList(40, "幼综211").join("、")),
          "无法查看 " + QString(84, 'a') + ".dbf"}) {
        SCOPED_TRACE(text.toStdString());
        // The box is still open when this returns, and the click at the end of the loop closes it
        // before the next text.
        const Screen screen = within(driver, [&](forms::Desk& desk) { desk.inform(text); });
        EXPECT_EQ(screen.box, text);
        EXPECT_THAT(screen.cut, testing::IsEmpty());
        driver.click("确定");
    }
}

// Counts the changes of size of one widget.
class Resizes : public QObject {
public:
    explicit Resizes(QWidget& widget) { widget.installEventFilter(this); }
    // Starts at 0 when the filter is installed, so a size that the widget took earlier is not
    // counted.
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::Resize ? 1 : 0;
        return false;
    }
};

// A box takes its size before it shows, so that no change of size reaches the window manager while that
// frames it, whatever its layout asks later; it stands over the middle of its window, and goes with that
// window when the window manager moves or resizes it.
TEST(Boxes, KeepTheirSizeOnceShownAndStandOverTheMiddleOfTheirWindow) {
    Driver driver;
    QWidget& window = *driver.top().window();
    const QRect whole = window.geometry();
    // Measured on the frame, not on the contents, since the frame is what the window manager
    // places. A pair of numbers is printed readably when the comparison fails.
    const auto middle = [](const QWidget& widget) {
        const QPoint point = widget.frameGeometry().center();
        return std::pair(point.x(), point.y());
    };
    // On one line, and on lines narrower than a box folds its text by itself.
    const QString name = "county-backup-2004.dbf";
    for (const QString& text :
         {QString("请选择基表类型！"),
          "无法查看 " + name + "：" + name + " 已损坏或不是数据表（没有表头），请换用完好的文件。"}) {
        SCOPED_TRACE(text.toStdString());
        within(driver, [&](forms::Desk& desk) { desk.inform(text); });
        QWidget& box = driver.top();
        // Were the box not a window of its own, the middles below would be compared with
        // themselves and would agree for nothing.
        ASSERT_NE(&box, &window);
        const Resizes resizes(box);
        // Stands for what a layout may ask at a later time; state() handles it, and a box that
        // fitted itself only now would be counted. Qt owns a posted event and deletes it.
        QCoreApplication::postEvent(&box, new QEvent(QEvent::LayoutRequest));
        driver.state();
        EXPECT_EQ(resizes.count, 0);
        EXPECT_EQ(middle(box), middle(window));
        // One place moves and shrinks the window and the next does so again, each with another
        // middle, and the box must follow both times. The old geometry is set again afterwards so
        // that the second text starts from the same place.
        for (const QRect& place : {QRect(0, 0, 900, 600), QRect(120, 80, 700, 500)}) {
            window.setGeometry(place);
            driver.state();
            EXPECT_EQ(middle(box), middle(window)) << place.x();
        }
        window.setGeometry(whole);
        driver.click("确定");
    }
}

TEST(Help, F1OpensTheManualThroughTheDesktopEvenOverABox) {
    support::FakePrograms desktop;
    // The recorder takes the place of the desktop's opener: no browser starts, and the arguments
    // can be read afterwards.
    desktop.addRecorder("xdg-open");
    Driver driver;
    within(driver, [](forms::Desk& desk) { desk.inform("提示"); });
    driver.key("F1");
    EXPECT_EQ(desktop.takeArguments("xdg-open"), driver.folder() + "/help/zunda.html");
}

// What the screen shows once the desktop's opener has ended, which may be after the program stopped waiting.
Screen afterTheOpener(Driver& driver, Screen screen) {
    // The opener ends in its own time, so the screen is looked at every 20 milliseconds. A screen
    // that already has a box comes back at once; after a minute the last screen is returned
    // without one, and the caller's comparison fails.
    const QDeadlineTimer patience(std::chrono::minutes(1));
    while (!screen.box && !patience.hasExpired()) {
        QThread::msleep(20);
        screen = driver.state();
    }
    return screen;
}

// An opener that fails is told of, from the key and from the pad, with the folder where the manual really
// lies; one that lingers is taken at its word, until it fails after all.
TEST(Help, SaysSoWhenTheDesktopCannotOpenTheManual) {
    Driver driver;
    const QString refusal = "无法启动浏览器，请自行打开帮助文件 " + driver.folder() + "/help/zunda.html。";
    {
        // In a block of its own, so that these programs are taken away before the lingering opener
        // is set up below.
        support::FakePrograms failing;
        failing.add("xdg-open", "exit 3");
        EXPECT_EQ(afterTheOpener(driver, driver.key("F1")).box, refusal);
        driver.click("确定");
        driver.enter("普通中学", "县级", "学校基表");
        EXPECT_EQ(afterTheOpener(driver, driver.menu({"系统帮助"})).box, refusal);
        driver.click("确定");
    }
    support::FakePrograms lingering;
    // The script calls sleep, a real program, which has to remain findable; the failing script
    // above needs nothing but the shell.
    lingering.keepRealOnes();
    lingering.add("xdg-open", "sleep 4; exit 3");  // longer than the program waits
    // No box at first and a menu that is free: the program has stopped waiting. The refusal must
    // still come once the script ends with its error.
    EXPECT_EQ(driver.menu({"系统帮助"}).box, std::nullopt);
    EXPECT_FALSE(driver.state().busy);
    EXPECT_EQ(afterTheOpener(driver, driver.state()).box, refusal);
}

TEST(LongRun, PaintsItsPictureWithTheTableInHandWhileItRuns) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    test::PaintWatch watch;
    QStringList paintedInTime;
    within(driver, [&](forms::Desk& desk) {
        desk.longRun("kkkk", [&] {
            // Long enough for the panel to be allowed to paint again. The report then paints by
            // itself, as the event loop is held up by the run, so the texts are copied before the
            // run ends; 1 of 4 gives "25.0%".
            QTest::qSleep(100);
            desk.session().progress().report("pxj2", 1, 4);
            paintedInTime = watch.painted;
        });
    });
    EXPECT_THAT(paintedInTime,
                testing::IsSupersetOf({"kkkk", "正在处理：中基2  教学班数、班额情况", "25.0%"}));
    // The panel belongs to the window and outlasts the run; it must be hidden, not gone.
    EXPECT_FALSE(driver.top().findChild<QWidget*>("busy")->isVisible());
}

// Counts the paints of the gauge of the busy panel.
struct GaugeWatch : QObject {
    GaugeWatch() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Counts a paint of any progress bar in the program, which is enough here as the busy
        // panel's is the one in view.
        if (event->type() == QEvent::Paint && qobject_cast<QProgressBar*>(watched)) {
            ++paints;
        }
        return false;
    }

    // Set back to 0 before each report, so that it tells the paints of that report alone.
    int paints = 0;
};

// However long a run, the window shows that it goes on: a run of hours, which moves on by a
// fifteen-thousandth of its length in half a second, paints its gauge anew at each such step, and each time
// the gauge looks different, while its text stays at the same tenth of a per cent. A step too small to show
// paints nothing.
TEST(LongRun, ShowsEveryStepOfAFifteenThousandthOfTheRun) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    GaugeWatch watch;
    std::vector<int> paints;
    std::vector<QImage> looks;
    QStringList shares;
    within(driver, [&](forms::Desk& desk) {
        desk.longRun("kkkk", [&] {
            const QWidget& busy = *driver.top().findChild<QWidget*>("busy");
            QWidget& gauge = *busy.findChild<QProgressBar*>();
            // The order matters: the count is cleared after the pause, read straight after the
            // report, and the picture is grabbed last, because grabbing paints the gauge too and
            // would be counted.
            const auto step = [&](std::size_t done, std::size_t total) {
                QTest::qSleep(70);  // longer than the panel waits between paints
                watch.paints = 0;
                desk.session().progress().report("pxj43", done, total);
                paints.push_back(watch.paints);
                looks.push_back(gauge.grab().toImage());
                shares.append(busy.findChildren<QLabel*>().last()->text());
            };
            // Ten steps from 4988 to 4997 of 15,000, which is 33.25 to 33.31 per cent, so the text
            // stays at "33.3%" while the gauge has to change.
            for (std::size_t done = 4988; done < 4998; ++done) {
                step(done, 15'000);
            }
            // 4997 of 15,000 equals 499,700,000 of 1,500,000,000, so this is one part in 1.5
            // billion further: too little to show, and the gauge must be neither painted nor
            // different.
            step(499'700'001, 1'500'000'000);
        });
    });
    ASSERT_EQ(paints.size(), 11);
    EXPECT_THAT(std::vector(paints.begin(), paints.end() - 1), testing::Each(testing::Ge(1)));
    EXPECT_EQ(paints.back(), 0);
    // Leaves out the last picture, which belongs to the tiny step and has to equal the one before
    // it.
    for (std::size_t i = 1; i < looks.size() - 1; ++i) {
        EXPECT_NE(looks[i], looks[i - 1]) << i;
    }
    EXPECT_EQ(looks.back(), looks[looks.size() - 2]);
    EXPECT_THAT(shares, testing::Each(QString("33.3%")));
}

// A run without a picture shows its panel only if it lasts, but what it was chosen from goes at once.
TEST(LongRun, TheFirstReportOfARunPaintsTheScreenAsItIs) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    test::PaintWatch watch;
    QStringList painted;
    within(driver, [&](forms::Desk& desk) {
        // Marks the form as due for painting, as it is when something has just closed over it. The
        // report outside a longRun must carry out that paint at once, but may not show a panel
        // with a percentage yet.
        driver.top().update();
        desk.session().progress().report("pxj2", 1, 4);
        painted = watch.painted;
    });
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_THAT(painted, testing::Not(testing::Contains("25.0%")));
}

// The next table is painted at once, since the step that it begins may be long and silent; further reports
// of the same table wait their turn.
TEST(LongRun, PaintsTheNextTableAtOnceAndTheSameOneAFewTimesASecond) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    test::PaintWatch watch;
    QList<QStringList> painted;
    within(driver, [&](forms::Desk& desk) {
        const survey::Progress& progress = desk.session().progress();
        desk.longRun("kkkk", [&] {
            // Clears the texts first, so each entry holds what that one report painted.
            const auto paintedAfter = [&](const QString& table, int done) {
                watch.painted.clear();
                progress.report(table, done, 4);
                painted.append(watch.painted);
            };
            // The first report paints 25 per cent; the second follows at once for the same table
            // and its 50 per cent is held back; the third names another table and is painted
            // without delay; the fourth is of the same table again but comes after the pause, so
            // it is painted.
            paintedAfter("pxj2", 1);
            paintedAfter("pxj2", 2);
            paintedAfter("pxj31", 3);
            QTest::qSleep(100);
            paintedAfter("pxj31", 4);
        });
    });
    ASSERT_EQ(painted.size(), 4);
    EXPECT_THAT(painted[0], testing::Contains("25.0%"));
    EXPECT_THAT(painted[1], testing::Not(testing::Contains("50.0%")));
    EXPECT_THAT(painted[2], testing::Contains("75.0%"));
    EXPECT_THAT(painted[3], testing::Contains("100.0%"));
}

TEST(Questions, EnterAloneGivesTheHarmlessAnswer) {
    Driver driver;
    QList<bool> agreed;
    within(driver, [&](forms::Desk& desk) {
        // The entries of a braced list are worked out from left to right, so the questions come
        // one after another. The list is filled when the last one is answered, which is after
        // `within` has returned; askOrCancel counts as agreed for any answer but No.
        agreed = {desk.confirm("一"), desk.ask("二"), desk.askOrCancel("三") != forms::Answer::No,
                  !forms::pickMany(desk, {"四", "", {"甲", "乙"}}).isEmpty()};
    });
    // One Enter for each of the three questions; the list of things to tick then stays open for
    // the clicks below.
    driver.type("\n\n\n");
    EXPECT_TRUE(driver.click("确定").box) << "nothing is ticked yet";
    driver.click("确定");
    // Ticks everything and leaves by the other button: what was ticked must not count, and the
    // result is empty.
    driver.click("全选");
    driver.click("退出");
    EXPECT_THAT(agreed, ElementsAre(false, false, false, false));
}

TEST(YearForm, StoresAWholeYearWithTheNextAndRefusesAnyOther) {
    Driver driver;
    driver.open("year1", {"x"});
    EXPECT_EQ(driver.session().xxflag1().text("sendbs"), "x");
    // The letter is not taken, which leaves "20", too short for a year. After the box "039" goes
    // on from there: 0 and 3 make it 2003 and the 9 no longer fits. Leaving the field by Tab
    // stores the next year, 2004.
    driver.type("2a0");
    EXPECT_EQ(driver.click("确定").box, "请输入四位数的调查年度！");
    driver.click("确定");
    driver.type("039\t");
    EXPECT_EQ(driver.session().year1().text("year2"), "2004");
    EXPECT_FALSE(driver.key("Enter").busy);

    driver.open("year2");
    EXPECT_EQ(driver.key("Alt+Y").form, "");
    // The second form has been closed by its key without typing, and the year stored earlier must
    // still be there.
    EXPECT_EQ(driver.session().year1().text("year1"), "2003");
}

TEST(ReportViewer, ClosesTheListWithItsSummaryAndPrintsIt) {
    Driver driver;
    // The pages and their text at the end depend on this font, so the test stops here if it is not
    // installed.
    ASSERT_TRUE(hasFont("Noto Sans Mono CJK SC"));
    survey::MessageList& messages = driver.session().messages();
    // The viewer, the number of findings and the closing line, whose leading blanks belong to the
    // text. One viewer speaks of checks and the other of totals, and each has a wording for no
    // findings and one for some.
    const std::tuple<QString, int, QString> cases[] = {
        {"xxerr1", 0, QString(30, ' ') + "***本次校验没有发现错误***"},
        {"xxerr2", 0, QString(26, ' ') + "***本次汇总完毕，成功生成综表！***"},
        {"xxerr2", 12, QString(22, ' ') + "***本次汇总共有[ 12 ]条警示信息，未生成正确综表！***"},
        {"xxerr1", 70, QString(26, ' ') + "***本次校验共有[ 70 ]条警示信息***"},
    };
    for (const auto& [viewer, findings, summary] : cases) {
        messages.start(30, "[小学县（乡）基表数据检测报告]");
        for (int line = 1; line <= findings; ++line) {
            // The first finding has 200 signs before its "end", too long for a printed line; that
            // "==end" is on the first page shows that it is folded and not cut off.
            messages.add(QString("line%1 ").arg(line) + QString(line == 1 ? 200 : 0, '=') + "end");
        }
        const Screen screen = driver.open(viewer);
        // Row 0 is the title and the findings follow, so with 12 of them the rest begins at row
        // 13: two empty rows and the summary, and nothing more.
        EXPECT_THAT(screen.rows.mid(findings + 1),
                    ElementsAre(ElementsAre(""), ElementsAre(""), ElementsAre(summary)));
        // The viewer puts the summary into the list of messages itself, not just on the screen, so
        // it is there for whatever reads the list later.
        EXPECT_EQ(messages.lines().last(), summary);
    }
    // Prints the last case, the one with 70 findings, which fills a second page. The file takes
    // its name from the title without the square brackets, and the viewer stays open after
    // printing.
    driver.click("打印");
    EXPECT_TRUE(driver.click("确定").busy);
    const QStringList pages = support::pdfPages(driver.folder() + "/打印/小学县（乡）基表数据检测报告.pdf");
    ASSERT_EQ(pages.size(), 2);
    EXPECT_THAT(pages[0].toStdString(), HasSubstr("==end"));
    EXPECT_THAT(pages[1].toStdString(), HasSubstr("line70 end"));
    EXPECT_FALSE(driver.click("退出").busy);
}

TEST(EditMenu, ActsOnTheControlThatHadTheFocus) {
    Driver driver;
    driver.open("year2");
    dynamic_cast<forms::Form&>(driver.top()).offerEditMenu();
    auto& year = *driver.top().findChild<QLineEdit*>("year1");
    driver.type("2003");
    const std::pair<QString, QString> steps[] = {
        {"清除", "2003"}, {"全部选定", "2003"}, {"剪切", ""}, {"粘贴", "2003"}, {"撤消", ""}};
    for (const auto& [bar, text] : steps) {
        // The menu opens over the field and must act on it, though the menu has come in between.
        driver.clickOn(year, Qt::RightButton);
        driver.click(bar);
        EXPECT_EQ(year.text(), text) << bar.toStdString();
    }
}

}  // namespace
}  // namespace morvel::test
