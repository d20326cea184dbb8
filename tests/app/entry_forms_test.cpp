#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include "driver/driver.h"
#include "driver/fonts.h"
#include "folds.h"
#include "forms/entry/figure_model.h"
#include "forms/entry/frozen_grid.h"
#include "forms/grid_roles.h"
#include "sight.h"
#include "store/transaction.h"
#include "support/files.h"
#include "support/test_session.h"
#include "survey/shared_tables.h"

namespace morvel::test {
namespace {

using survey::Family;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

const QString kFirst = "370102001001";
const QString kSecond = "370102001002";
const QString kNoSuchSchool = "您所设定的学校代码不存在，请在代码编辑中输入！";

class EntryForms : public testing::Test {
protected:
    EntryForms() { driver.enter("普通中学", "县级", "学校基表"); }

    void registerTwo(const survey::TableDef& units) {
        if (driver.session().open(units).find(kFirst).empty()) {
            support::append(driver.session(), units.code,
                            {{{units.codeField(), kFirst}, {units.nameField(), "甲"}},
                             {{units.codeField(), kSecond}, {units.nameField(), "乙"}}});
        }
    }

    // Registers two units, and opens the table's chooser over them.
    Screen choose(const QString& code) {
        registerTwo(survey::table(survey::table(code).registerCode));
        return driver.open(code + "a");
    }

    // Leaves the cursor in the first cell of the first unit.
    Screen enter(const QString& code) {
        choose(code);
        driver.pick(kFirst);
        return driver.key("Tab");
    }

    QString box(const QString& field) { return driver.top().findChild<QLineEdit*>(field)->text(); }
    QStringList stored(const QString& table, const QString& field) {
        return support::column(driver.session(), table, field);
    }

    // Presses the key, and picks the unit again where the ring leads through a chooser.
    Screen moveOn(const QString& key, bool throughChooser) {
        const Screen next = driver.key(key);
        EXPECT_EQ(next.form.endsWith('a'), throughChooser) << next.form.toStdString();
        return throughChooser ? driver.key("Enter") : next;
    }

    void walkRing(const survey::TableList& ring) {
        Screen screen = enter(ring.front()->code);
        for (const survey::TableDef* table : ring) {
            ASSERT_EQ(screen.form, table->code + "b");
            EXPECT_EQ(screen.caption, table->caption);
            EXPECT_EQ(screen.headers.size(), table->columnCount() + 2);
            driver.key("F7");
            driver.type("1");
            screen = table->form.next.isEmpty() ? driver.key("F7") : moveOn("F6", table == ring.back());
            EXPECT_EQ(stored(table->code, "bhname"), table->rows);
            EXPECT_EQ(stored(table->code, "x1").first().toDouble(), table->isLocked(1, 1) ? 0 : 1)
                << table->code.toStdString();
        }
        for (auto table = ring.rbegin(); table != ring.rend(); ++table) {
            screen = moveOn("F5", table == ring.rbegin() && ring.size() > 1);
            ASSERT_EQ(screen.form, (*table)->code + "b");
        }
        EXPECT_FALSE(driver.key("F9").busy);
    }

    Driver driver;
};

TEST_F(EntryForms, EveryTableTakesFiguresAndEveryRingClosesBothWays) {
    for (const survey::Kind& kind : survey::kinds()) {
        walkRing(survey::tablesOf(kind, Family::School));
        walkRing(survey::tablesOf(kind, Family::County));
    }
}

TEST_F(EntryForms, TypingReplacesTheCellAndEnterMovesOnInReadingOrder) {
    enter("gxj2");
    driver.type("9");
    driver.key("Right");
    driver.key("Left");
    driver.type("1\n2\t3\n4\n5\n6\n");
    EXPECT_EQ(box("bh"), "02");
    driver.type("7\n8\n\n\n\n11\n");  // the first cell of this row is locked
    driver.key("Backspace");
    driver.type("2");

    const Screen screen = driver.key("F7");

    EXPECT_EQ(screen.rows[0].mid(2), QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(screen.rows[1].mid(2), QStringList({"", "8", "", "", "", "12"}));
    EXPECT_THAT(screen.locked, ElementsAre(std::pair(QString("02"), 1)));
    EXPECT_THAT(stored("gxj2", "x6"), ElementsAre("6", "12"));
}

// Enter in the last column goes to the first column of the next row, or to the same column where the table
// says so, so that a clerk can type down a column; in the last row it stays.
TEST_F(EntryForms, EnterInTheLastColumnGoesOnAsTheTableSays) {
    for (const auto& [code, column] : {std::pair("pxj31", 1), std::pair("zxj31", 7)}) {
        enter(code);
        if (!qobject_cast<QTableView*>(QApplication::focusWidget())) {
            driver.key("Tab");  // from the attribute box
        }
        driver.key("End");
        driver.type("5\n6\n");
        const auto* grid = qobject_cast<QTableView*>(QApplication::focusWidget());
        ASSERT_NE(grid, nullptr) << code;
        EXPECT_EQ(grid->currentIndex().row(), column == 7 ? 2 : 1) << code;
        driver.key("Ctrl+End");
        const QModelIndex last = grid->currentIndex();
        EXPECT_EQ(last, grid->model()->index(grid->model()->rowCount() - 1, grid->model()->columnCount() - 1))
            << code;
        driver.key("Enter");  // from the last row, nowhere
        EXPECT_EQ(grid->currentIndex(), last) << code;
        EXPECT_FALSE(driver.key("F7").box) << code;
        EXPECT_EQ(stored(code, survey::columnField(7)).value(0), "5") << code;
        EXPECT_EQ(stored(code, survey::columnField(column)).value(1), "6") << code;
        driver.key("F9");
    }
}

// The form opens in the current-row box, which takes what is typed and keeps it nowhere.
TEST_F(EntryForms, TheCurrentRowBoxTakesTypingThatTheNextCellReplaces) {
    for (const QString code : {"zxj41", "pfj12"}) {
        choose(code);
        driver.pick(kFirst);
        driver.type("77");
        EXPECT_EQ(box("bh"), "77") << code.toStdString();
        driver.key("Tab");
        EXPECT_EQ(box("bh"), "01") << code.toStdString();
        driver.key("F7");
        EXPECT_EQ(stored(code, "bh").first(), "01") << code.toStdString();
        EXPECT_FALSE(driver.key("F9").busy);
    }
}

// By keys, and by an input method's commit into the grid and into the figure being typed.
TEST_F(EntryForms, FullWidthFiguresAreTypedAsDigits) {
    choose("gxj2");
    driver.type(support::fullWidth(kSecond));
    ASSERT_EQ(driver.key("Tab").form, "gxj2b");
    EXPECT_EQ(box("xxdm"), kSecond);
    driver.type(support::fullWidth("\t42\n") + "3０\n");
    for (const char* committed : {"８", "９"}) {
        QInputMethodEvent commit;
        commit.setCommitString(committed);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }
    const Screen screen = driver.key("F7");
    EXPECT_EQ(screen.rows[0].mid(2, 3), QStringList({"42", "30", "89"}));
    EXPECT_THAT(stored("gxj2", "x3"), ElementsAre("89", "0"));
}

// The school's attribute code, where the form takes it, is a code like any other.
TEST_F(EntryForms, FullWidthFiguresAreDigitsInTheAttributeCode) {
    choose("zxj31");
    driver.pick(kFirst);
    ASSERT_EQ(driver.state().form, "zxj31b");
    driver.type(support::fullWidth("12"));
    EXPECT_EQ(box("xxsx"), "12");
    driver.key("F7");
    EXPECT_EQ(stored("zxj31", "xxsx").value(0), "12");
}

TEST_F(EntryForms, AFigureThatDoesNotFitIsRefusedAndStopsTheButton) {
    enter("gxj2");
    driver.type("5\n");
    driver.key("Left");
    EXPECT_TRUE(driver.type("2.5\n").box);
    driver.click("确定");
    driver.type("1234567890123");
    EXPECT_TRUE(driver.key("F6").box);

    const Screen screen = driver.click("确定");

    EXPECT_EQ(screen.form, "gxj2b");
    EXPECT_EQ(screen.rows[0][2], "5");
    EXPECT_THAT(stored("gxj2", "x1"), IsEmpty());
}

// The chooser purges its table, but F6 leads straight from the form of another.
TEST_F(EntryForms, ARowThatAnotherProgramMarkedForDeletionIsNeverShown) {
    const QString next = survey::table("gxj2").form.next.chopped(1);
    for (const char* code : {"01", "02"}) {
        support::append(driver.session(), next, {{{"xxdm", kFirst}, {"bh", code}, {"x1", "4"}}});
    }
    support::markForDeletion(driver.session(), next, 0);
    enter("gxj2");
    const Screen screen = driver.key("F6");
    ASSERT_EQ(screen.form, next + "b");
    ASSERT_EQ(screen.rows.size(), 1);
    EXPECT_EQ(screen.rows[0][1], "02");
    driver.key("F7");
    EXPECT_THAT(stored(next, "bh"), ElementsAre("02"));
}

// After the program has read a table, another program moves the second school's rows of it to the first, and
// the table keeps its size and time of change, as a copy that keeps them does. The first school's form shows
// them, F7 puts what it shows in their place, and the deletion of the school removes them.
TEST_F(EntryForms, RowsThatAnotherProgramMovedToASchoolAreItsRowsOnEveryRoad) {
    const QString next = survey::table("pxj2").form.next.chopped(1);
    for (const char* code : {"01", "02"}) {
        support::append(driver.session(), next, {{{"xxdm", kSecond}, {"bh", code}, {"x1", "4"}}});
    }
    ASSERT_EQ(driver.session().open(survey::table(next)).find(kSecond).size(), 2);
    const QString file = driver.session().store().filePath(survey::table(next).path);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file), &before), 0);
    QByteArray bytes = support::readFile(file);
    bytes.replace(kSecond.toLatin1(), kFirst.toLatin1());
    support::writeFile(file, bytes);
    const timespec times[] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file), times, 0), 0);

    enter("pxj2");
    const Screen screen = driver.key("F6");
    ASSERT_EQ(screen.form, next + "b");
    EXPECT_EQ(screen.rows.size(), 2);
    driver.key("F7");
    EXPECT_EQ(stored(next, "xxdm"), QStringList({kFirst, kFirst}));
    driver.key("F9");

    driver.menu({"数据管理", "数据删除", "选择学校代码"});
    driver.pick(kFirst);
    driver.key("Enter");
    const Screen asked = driver.menu({"数据管理", "数据删除", "删除一所学校的所有表"});
    EXPECT_THAT(asked.box.value_or("").toStdString(), testing::HasSubstr(kFirst.toStdString()));
    driver.click("确定");
    EXPECT_THAT(stored(next, "xxdm"), IsEmpty());
}

TEST_F(EntryForms, DiscardAndExitDropTheEdits) {
    enter("gfj2");
    driver.type("5");
    driver.key("F7");
    driver.type("6\n");
    EXPECT_EQ(driver.key("F8").rows[0].mid(2, 2), QStringList({"5", "0"}));
    driver.type("\t7");
    EXPECT_FALSE(driver.key("F9").busy);
    EXPECT_THAT(stored("gfj2", "x1"), ElementsAre("5", "0"));
}

TEST_F(EntryForms, AFailedSaveIsToldAndKeepsTheFormAndItsFigures) {
    enter("pxj2");
    driver.type("5");
    const QString file = driver.session().store().filePath(survey::table("pxj2").path);
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    EXPECT_TRUE(driver.key("F6").box.value_or("").contains("pxj2"));
    EXPECT_EQ(driver.click("确定").form, "pxj2b");

    ASSERT_TRUE(QFile::rename(file + ".away", file));
    EXPECT_EQ(driver.key("F6").form, "pxj31b");
    EXPECT_EQ(stored("pxj2", "x1").first(), "5");
}

TEST_F(EntryForms, AnAttributeCodeTypedLaterReachesAllRows) {
    enter("pxj31");
    driver.key("F7");
    driver.open("pxj31b");
    driver.type("重点");
    driver.key("F7");
    EXPECT_THAT(stored("pxj31", "xxsx"), Each("重点"));
}

TEST_F(EntryForms, AnAttributeCodeOverItsWidthIsKeptCutToIt) {
    enter("xxj31");
    driver.key("F7");
    driver.open("xxj31b");
    const int width = survey::table("xxj31").textField("xxsx").width;
    const QString typed = QString(width + 5, 'A');
    driver.type(typed);
    driver.key("Tab");
    EXPECT_EQ(box("xxsx"), typed.left(width));
    driver.key("F7");
    EXPECT_THAT(stored("xxj31", "xxsx"), Each(typed.left(width)));
}

TEST_F(EntryForms, BrowseAndCheckLeadBackToTheSameSchool) {
    enter("gxj2");
    driver.key("F4");
    driver.type(kSecond + "\n");

    const Screen browse = driver.key("F3");
    EXPECT_EQ(browse.caption, "浏览工基2");
    EXPECT_EQ(browse.rows.size(), 4);
    EXPECT_EQ(driver.key("Escape").form, "gxj2b");

    EXPECT_EQ(driver.key("F8").form, "bxxerr1");
    EXPECT_EQ(driver.session().xxdm1().text("chkxxdm"), kSecond);
    EXPECT_EQ(driver.key("Alt+X").form, "gxj2b");
    EXPECT_EQ(box("xxmc"), "乙");
}

TEST_F(EntryForms, PopulationTotalsFollowTheirLastTermAndEverySave) {
    choose("xrk");
    EXPECT_EQ(driver.key("Tab").box, "请选择单位代码！");
    driver.click("确定");
    enter("xrk");
    EXPECT_EQ(driver.session().xxdm1().text("chkdist"), "");

    EXPECT_EQ(driver.type("10\n4\n20\n6\n30\t").rows[0].mid(2, 2), QStringList({"60", "0"}));
    EXPECT_EQ(driver.type("5\n3\n").rows[0].mid(2, 2), QStringList({"60", "15"}));
    EXPECT_EQ(driver.state().rows[1][2], "0");
    driver.key("F7");
    EXPECT_EQ(stored("xrk", "x1").mid(0, 3), QStringList({"60", "3", "0"}));
}

// The name column of 职综22's list is 48 pixels narrower than 职综21's, and so is the list.
TEST_F(EntryForms, AChoosersListIsAsWideAsItsTableSays) {
    const auto listWidth = [this](const QString& code) {
        choose(code);
        auto* combo = driver.top().findChild<QComboBox*>();
        EXPECT_TRUE(combo->view()->isVisible()) << code.toStdString();
        return combo->view()->window()->width();
    };
    EXPECT_EQ(listWidth("zfj21") - listWidth("zfj22"), 180 - 132);
}

// The list comes down with the last pick in it, which neither the exit nor Escape takes.
TEST_F(EntryForms, AUnitPickerIsLeftWithoutAPickByItsExitOrEscape) {
    registerTwo(survey::table("pxj11"));
    driver.menu({"数据校验", "单一学校校验", "选择学校代码"});
    driver.pick(kFirst);
    const auto picked = [this] {
        const survey::SharedRecord handed = driver.session().xxdm1();
        return QStringList{handed.text("chkxxdm"), handed.text("delxxdm")};
    };
    ASSERT_EQ(picked(), QStringList({kFirst, kFirst}));
    driver.session().xxdm1().set({{"chkxxdm", ""}, {"delxxdm", ""}});

    for (const QStringList& bar : {QStringList{"数据校验", "单一学校校验", "选择学校代码"},
                                   {"预览打印报表", "基表打印", "选择学校代码"},
                                   {"数据管理", "数据删除", "选择学校代码"}}) {
        for (const QString way : {"Escape", "退出"}) {
            driver.menu(bar);
            const Screen left = way == "Escape" ? driver.key(way) : driver.click(way);
            EXPECT_EQ(left.form, QString()) << way.toStdString() << bar.last().toStdString();
            EXPECT_FALSE(left.busy);
            EXPECT_EQ(left.box, std::nullopt);
        }
    }
    EXPECT_EQ(picked(), QStringList({"", ""}));

    driver.session().xxflag1().set("combxxdm", "");
    const Screen picker = driver.menu({"数据管理", "数据删除", "选择学校代码"});
    EXPECT_EQ(driver.click("确定").box, kNoSuchSchool);
    EXPECT_EQ(driver.click("确定").form, picker.form);
    EXPECT_FALSE(driver.key("Escape").busy);
}

TEST_F(EntryForms, AChooserActsOnAClickElsewhereButNotOnItsListOrAnotherWindow) {
    choose("pxj2");
    driver.type(kSecond);
    driver.key("Escape");
    QFocusEvent switched(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(QApplication::focusWidget(), &switched);
    EXPECT_EQ(driver.key("F9").form, "pxj2a");

    EXPECT_EQ(driver.clickOn(driver.top()).form, "pxj2b");
    EXPECT_EQ(driver.session().xxdm1().text("delxxdm"), kSecond);
}

TEST_F(EntryForms, RowNamesStayInViewUnderTheirOwnHeader) {
    enter("pxj43");
    driver.key("End");
    QTableView* grid = nullptr;
    for (QTableView* view : driver.top().findChildren<QTableView*>()) {
        grid = qobject_cast<QTableView*>(view->parentWidget()) ? grid : view;
    }
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    const QPoint overNames(grid->frameWidth() + 10, grid->frameWidth() + 5);

    QWidget* shown = grid->childAt(overNames);
    while (shown && !qobject_cast<QHeaderView*>(shown)) {
        shown = shown->parentWidget();
    }
    ASSERT_NE(shown, nullptr);
    const auto* header = static_cast<QHeaderView*>(shown);
    const int section = header->logicalIndexAt(header->mapFrom(grid, overNames).x());
    EXPECT_EQ(header->model()->headerData(section, Qt::Horizontal).toString(), QString("编号名称"));
}

// On a screen of 3840×2160 the names of the rows take no more room than on 1366×768: the width that the
// figures leave stays at the right of the table, rather than parting each row's name from its figures.
TEST_F(EntryForms, TheRowNamesTakeNoSpareWidthOnAWideScreen) {
    QWidget& window = *driver.top().window();
    const QRect usual = window.geometry();
    for (const QString code : {"zxj611", "zxj43", "pxj2"}) {
        std::vector<int> names;
        for (const QSize size : {QSize(1366, 768), QSize(3840, 2160)}) {
            window.showNormal();
            window.resize(size);
            enter(code);
            const auto* grid = driver.top().findChild<const forms::FrozenGrid*>();
            ASSERT_NE(grid, nullptr);
            names.push_back(grid->columnWidth(0));
            const int last = grid->model()->columnCount() - 1;
            if (size.width() > usual.width()) {
                EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last),
                          grid->viewport()->width())
                    << code.toStdString();
            }
            driver.key("F9");
        }
        EXPECT_EQ(names.front(), names.back()) << code.toStdString();
    }
    window.setGeometry(usual);
    window.showMaximized();
}

// Scrolled by keys, the grid never shows a part of a column beside the pane of row names and codes.
TEST_F(EntryForms, AColumnInViewBeginsWhereTheRowCodesEnd) {
    ASSERT_TRUE(hasFont("Noto Sans CJK SC"));
    enter("pfj431");
    auto* grid = qobject_cast<QTableView*>(QApplication::focusWidget());
    ASSERT_NE(grid, nullptr);
    const int labels = grid->columnWidth(0) + grid->columnWidth(1);
    const auto expectWholeColumns = [&](const char* after) {
        EXPECT_EQ(grid->columnViewportPosition(grid->columnAt(labels)), labels) << after;
        EXPECT_LE(grid->visualRect(grid->currentIndex()).right(), grid->viewport()->width()) << after;
    };
    for (const char* key : {"End", "Left", "Left", "Left", "Home", "Right", "Right", "End"}) {
        driver.key(key);
        expectWholeColumns(key);
    }
    EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
    grid->window()->resize(grid->window()->width() - 30, grid->window()->height());
    driver.idle();
    expectWholeColumns("a narrower window");
}

// On the driver's 1366×768 screen, the kindergarten's age tables of 19 rows show every row without scrolling,
// while a longer table keeps its rows' height and scrolls.
TEST_F(EntryForms, RowsCloseUpWhereThatShowsThemAll) {
    ASSERT_TRUE(hasFont("Noto Sans CJK SC"));
    const std::vector<std::pair<QString, bool>> cases{{"yfj221", true}, {"yfj222", true}, {"yfj223", true},
                                                      {"yfj224", true}, {"pxj2", true},   {"pfj44", false}};
    for (const auto& [code, fits] : cases) {
        enter(code);
        auto* grid = driver.top().findChild<forms::FrozenGrid*>();
        ASSERT_NE(grid, nullptr);
        const int last = grid->model()->rowCount() - 1;
        EXPECT_EQ(grid->rowViewportPosition(last) + grid->rowHeight(last) <= grid->viewport()->height(), fits)
            << code.toStdString();
        EXPECT_EQ(grid->verticalScrollBar()->isVisible(), !fits) << code.toStdString();
        if (!fits || grid->model()->rowCount() < 10) {
            EXPECT_EQ(grid->rowHeight(0), 28) << code.toStdString();
        }
    }
}

TEST_F(EntryForms, ColumnGroupsHeadTheirColumnsOnTheChooserAndTheForm) {
    QStringList groups(3);
    for (const char* group : {"城市", "县镇", "农村"}) {
        groups << group << group << group;
    }
    EXPECT_EQ(choose("pfj12").groups, groups);
    EXPECT_EQ(enter("pfj12").groups, groups);
    EXPECT_THAT(enter("pxj2").groups, Each(QString()));
    // Tables whose grids show one line of captions, though their prints group the columns.
    for (const QString code : {"yxj2", "xxj81", "xfj12", "zfj12", "tfj12", "yfj12", "yfj211", "yfj212",
                               "yfj213", "yfj221", "yfj222", "yfj223", "yfj224"}) {
        ASSERT_FALSE(survey::table(code).groups.empty()) << code.toStdString();
        EXPECT_THAT(choose(code).groups, Each(QString())) << code.toStdString();
        EXPECT_THAT(enter(code).groups, Each(QString())) << code.toStdString();
    }
}

// A group that runs past the right edge of the grid names itself over the part of it that is in view.
TEST_F(EntryForms, AGroupPartlyInViewIsNamedOverWhatIsInView) {
    // No table of the survey is wide enough to run a group past the edge of the full screen.
    constexpr int kColumns = 14;
    QStandardItemModel model(1, kColumns);
    QStringList groups(kColumns);
    for (int column = 0; column < kColumns; ++column) {
        groups[column] = column < 8 ? QString() : "在园人数";
        model.setHeaderData(column, Qt::Horizontal, QString("%1.幼儿园学前班").arg(column + 1));
        model.setHeaderData(column, Qt::Horizontal, groups[column], forms::kGroupRole);
        model.setHeaderData(column, Qt::Horizontal, groups[column], forms::kGroupFoldingRole);
    }
    forms::FrozenGrid grid(model, 129);
    const QHeaderView& header = *grid.horizontalHeader();
    grid.resize(600, 300);
    grid.show();
    driver.idle();
    // Narrowed until the group runs past the right edge so far that its name, in its middle, is out of view.
    int width = 0;
    int middle = 0;
    const int first = static_cast<int>(groups.indexOf("在园人数"));
    const int name = header.fontMetrics().horizontalAdvance(groups[first]);
    for (int wide = 1200; wide > 200 && middle - name / 2 <= width; wide -= 10) {
        grid.resize(wide, 300);
        driver.idle();
        width = header.viewport()->width();
        const bool atEdge = !groups.value(header.logicalIndexAt(width - 1)).isEmpty();
        middle = atEdge ? (header.sectionViewportPosition(first) +
                           header.sectionViewportPosition(kColumns - 1) + header.sectionSize(kColumns - 1)) /
                              2
                        : 0;
    }
    ASSERT_GT(middle - name / 2, width) << "the group never runs past the edge";
    const int left = std::max(header.sectionViewportPosition(first), 0);
    const QString group = groups[first];

    const QImage band = header.viewport()->grab(QRect(left, 0, width - left, header.height() / 3)).toImage();
    bool inked = false;
    for (int y = 0; y < band.height() && !inked; ++y) {
        for (int x = 0; x < band.width() && !inked; ++x) {
            inked = qGray(band.pixel(x, y)) < 120;
        }
    }
    EXPECT_TRUE(inked) << "no name over " << group.toStdString();
}

TEST_F(EntryForms, AHeaderThatBreaksBreaksAfterItsNumber) {
    for (const char* code : {"yfj211", "pxj43", "yfj12", "zxj611"}) {
        enter(code);
        const auto* grid = driver.top().findChild<const forms::FrozenGrid*>();
        ASSERT_NE(grid, nullptr);
        for (int column = forms::kLabelColumns; column < grid->model()->columnCount(); ++column) {
            const QStringList lines = grid->headerLines(column);
            const QString header = grid->model()->headerData(column, Qt::Horizontal).toString();
            if (lines.size() > 1) {
                EXPECT_EQ(lines.first(), header.section('.', 0, 0) + ".")
                    << code << ": " << header.toStdString();
            }
            EXPECT_EQ(lines.join(""), header);
        }
    }
}

// However low the window, the current cell is in sight with the rows round it, above the buttons; the fields
// above the grid scroll.
TEST_F(EntryForms, TheCurrentRowStaysInSightInALowWindow) {
    for (const QSize size : kLowWindows) {
        for (const QString code : {"zxj611", "zxj43"}) {
            resizeWindow(*driver.top().window(), size);
            enter(code);
            const Screen screen = driver.key("Ctrl+End");
            const auto* grid = qobject_cast<QTableView*>(QApplication::focusWidget());
            ASSERT_NE(grid, nullptr) << code.toStdString();
            const QRect seen = inSight(*grid->viewport());
            const QRect cell = grid->visualRect(grid->currentIndex());
            EXPECT_TRUE(seen.contains(QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size())))
                << code.toStdString() << " at " << size.width();
            EXPECT_GE(seen.height(), 3 * cell.height()) << code.toStdString() << " at " << size.width();
            EXPECT_THAT(screen.cut, IsEmpty()) << code.toStdString() << " at " << size.width();
            driver.key("F9");
        }
    }
}

// On the chooser and the form of every table, at 1366×768: a header folds after its number and between words,
// where its text or its definition's soft breaks allow.
TEST_F(EntryForms, EveryHeaderFoldsBetweenWords) {
    const auto expectFoldsBetweenWords = [this](const survey::TableDef& table, const QString& form) {
        const auto* grid = driver.top().findChild<const forms::FrozenGrid*>();
        ASSERT_NE(grid, nullptr) << form.toStdString();
        const QAbstractItemModel& model = *grid->model();
        for (int column = forms::kLabelColumns; column < model.columnCount(); ++column) {
            const QString folding = model.headerData(column, Qt::Horizontal, forms::kFoldingRole).toString();
            EXPECT_EQ(reports::shown(folding), model.headerData(column, Qt::Horizontal).toString());
            const std::string fold = foldInsideAWord(folding, grid->headerLines(column));
            EXPECT_TRUE(fold.empty()) << form.toStdString() << ": " << fold;
            const QString group =
                model.headerData(column, Qt::Horizontal, forms::kGroupFoldingRole).toString();
            EXPECT_EQ(reports::shown(group),
                      model.headerData(column, Qt::Horizontal, forms::kGroupRole).toString());
            if (!group.isEmpty()) {
                const std::string groupFold = foldInsideAWord(group, grid->groupLines(column));
                EXPECT_TRUE(groupFold.empty()) << form.toStdString() << ": " << groupFold;
            }
        }
        EXPECT_EQ(model.columnCount(), table.columnCount() + forms::kLabelColumns) << form.toStdString();
    };
    for (const survey::Kind& kind : survey::kinds()) {
        for (const survey::Family family : {Family::School, Family::County}) {
            for (const survey::TableDef* table : survey::tablesOf(kind, family)) {
                choose(table->code);
                expectFoldsBetweenWords(*table, table->code + "a");
                driver.pick(kFirst);
                ASSERT_EQ(driver.key("Tab").form, table->code + "b");
                expectFoldsBetweenWords(*table, table->code + "b");
            }
        }
    }
}

// Whether F9 leaves while the list of units keeps the exit button disabled, and once a failed look-up has
// enabled it.
TEST_F(EntryForms, F9LeavesAChooserAsItsTableSays) {
    std::vector<std::tuple<QString, bool, bool>> cases{{"pxj2", false, true},   {"pxj31", false, false},
                                                       {"zxj2", true, true},    {"pfj12", false, false},
                                                       {"zfj431", false, true}, {"zxj31", false, false}};
    for (const QString code : {"txj22", "txj31", "txj32", "txj33", "txj4", "txj99", "gxj2", "zxj33", "zxj41",
                               "zxj42", "zxj44", "zxj5", "zxj611", "zxj62", "zxj7"}) {
        cases.emplace_back(code, true, true);
    }
    for (const auto& [code, whileDisabled, onceEnabled] : cases) {
        choose(code);
        driver.key("Escape");
        Screen screen = driver.key("F9");
        EXPECT_EQ(screen.busy, !whileDisabled) << code.toStdString();
        if (screen.busy) {
            EXPECT_TRUE(driver.key("Tab").box) << code.toStdString();
            driver.click("确定");
            screen = driver.key("F9");
            EXPECT_EQ(screen.busy, !onceEnabled) << code.toStdString();
        }
        if (screen.busy) {
            EXPECT_FALSE(driver.click("退出").busy) << code.toStdString();
        }
    }
}

// On the chooser of a unit's table no function key acts, while the list keeps the exit button disabled or
// once a failed look-up has enabled it, whatever table the file takes its layout from; only the chooser of
// vocational table 431 leaves by F9, and only while its exit button is enabled.
TEST_F(EntryForms, NoFunctionKeyActsOnTheChooserOfAUnitsTable) {
    std::vector<const survey::TableDef*> choosers;
    for (const survey::Kind& kind : survey::kinds()) {
        for (const survey::Family family : {Family::County, Family::Other}) {
            for (const survey::TableDef* table : survey::tablesOf(kind, family)) {
                if (!table->hasSchools() && !table->isRegister()) {
                    choosers.push_back(table);
                }
            }
        }
    }
    ASSERT_GT(choosers.size(), 100U);
    enum class Stage { ListDropped, ExitDisabled, ExitEnabled };
    for (const survey::TableDef* table : choosers) {
        const std::string code = table->code.toStdString();
        const QString chooser = table->code + "a";
        // Leaves the exit button enabled by a look-up of nothing.
        const auto failLookUp = [&] {
            driver.key("Escape");
            ASSERT_TRUE(driver.key("Tab").box) << code;
            driver.click("确定");
        };
        ASSERT_TRUE(choose(table->code).busy);
        bool lost = false;  // the chooser has gone where it should not: on to the next
        for (const Stage stage : {Stage::ListDropped, Stage::ExitDisabled, Stage::ExitEnabled}) {
            if (lost) {
                break;
            }
            if (stage == Stage::ExitDisabled) {
                driver.key("Escape");
            } else if (stage == Stage::ExitEnabled) {
                ASSERT_TRUE(driver.key("Tab").box) << code;  // nothing chosen: the look-up fails
                driver.click("确定");
            }
            for (QPushButton* button : driver.top().findChildren<QPushButton*>()) {
                const bool exit = stage == Stage::ExitEnabled && button->text().contains("退出");
                EXPECT_EQ(button->isEnabled(), exit) << code << " " << button->text().toStdString();
            }
            for (int key = 2; key <= 12; ++key) {
                const bool leaves = stage == Stage::ExitEnabled && key == 9 && table->code == "zfj431";
                const Screen screen = driver.key("F" + QString::number(key));
                EXPECT_EQ(screen.form, leaves ? "" : chooser) << code << " F" << key << " " << int(stage);
                EXPECT_EQ(screen.busy, !leaves) << code << " F" << key << " " << int(stage);
                EXPECT_FALSE(screen.box) << code << " F" << key << " " << int(stage);
                if (leaves) {
                    choose(table->code);
                    failLookUp();
                }
                if (!leaves && screen.form != chooser) {
                    lost = true;
                    break;
                }
            }
        }
        if (lost) {
            continue;
        }
        EXPECT_FALSE(driver.click("退出").busy) << code;
        EXPECT_EQ(driver.session().xxflag1().text(table->codeField()), "") << code;
    }
}

TEST_F(EntryForms, AChooserCanBeLeftAfterAFailedLookUp) {
    choose("pxj2");
    EXPECT_EQ(driver.type("370102001009\n").box, kNoSuchSchool);
    driver.click("确定");
    EXPECT_FALSE(driver.key("Enter").busy);

    choose("pxj2");
    store::Transaction transaction(driver.session().store());
    transaction.rewrite(survey::table("pxj11").path);
    transaction.commit();
    EXPECT_EQ(driver.pick(kFirst).box, kNoSuchSchool);
    driver.click("确定");
    EXPECT_FALSE(driver.key("F9").busy);
    EXPECT_EQ(driver.session().xxflag1().text("xxdm"), "");
}

// With no unit to pick, one click on the exit leaves the chooser after the look-up's message, as its key
// does.
TEST_F(EntryForms, OneClickLeavesAChooserWithAnEmptyPickList) {
    for (const QString code : {"pxj31", "pxj2", "zxj611", "txj22", "gxj2", "pfj12", "zfj431", "yfj12"}) {
        const survey::TableDef& table = survey::table(code);
        ASSERT_TRUE(driver.session().open(survey::registerOf(table)).stored().empty()) << code.toStdString();
        driver.open(code + "a");
        const Screen message = driver.click("退出");
        EXPECT_TRUE(message.box) << code.toStdString();
        const Screen after = driver.click("确定");
        EXPECT_EQ(after.form, "") << code.toStdString();
        EXPECT_FALSE(after.busy) << code.toStdString();
    }
}

TEST_F(EntryForms, TheExitOfAChooserHasItsTablesCaption) {
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"zxj611", "退出X|F9", "不保存退出本表，功能键F9或ALT+X"},
        {"pxj611", "退出X|F9", "不保存退出本表，功能键F9或ALT+X"},
        {"pfj12", "退出X", "不保存退出本表，功能键ALT+X"},
    };
    for (const auto& [code, caption, tip] : cases) {
        choose(code);
        QPushButton* exit = nullptr;
        for (QPushButton* button : driver.top().findChildren<QPushButton*>()) {
            exit = button->text().contains("退出") ? button : exit;
        }
        ASSERT_NE(exit, nullptr) << code.toStdString();
        EXPECT_EQ(exit->text().remove('&').trimmed(), caption) << code.toStdString();
        EXPECT_EQ(exit->toolTip(), tip) << code.toStdString();
    }
}

// A chooser says what its table gives for a code that the register lacks, or its family's words; a table
// that takes over another's layout does not take over its words.
TEST_F(EntryForms, EachChooserSaysItsOwnWordsOfAnUnknownCode) {
    const QString noSuchUnit = "您所设定的单位代码不存在，请在代码编辑中输入！";
    const std::vector<std::pair<QString, QString>> cases{
        {"pxj2", kNoSuchSchool},   {"pfj12", noSuchUnit},     {"pfj41", kNoSuchSchool},
        {"pfj422", kNoSuchSchool}, {"pfj612", noSuchUnit},    {"pfj62", kNoSuchSchool},
        {"xfj12", kNoSuchSchool},  {"xfj311", kNoSuchSchool}, {"xfj312", noSuchUnit},
        {"xfj424", kNoSuchSchool}, {"xfj431", noSuchUnit},    {"xfj434", kNoSuchSchool},
        {"yfj12", kNoSuchSchool},  {"yfj224", kNoSuchSchool}, {"yfj31", noSuchUnit},
        {"zfj12", kNoSuchSchool},  {"zfj62", kNoSuchSchool},  {"tfj12", noSuchUnit},
        {"gfj2", noSuchUnit}};
    for (const auto& [code, words] : cases) {
        choose(code);
        store::Transaction transaction(driver.session().store());
        transaction.rewrite(survey::table(survey::table(code).registerCode).path);
        transaction.commit();
        EXPECT_EQ(driver.pick(kFirst).box, words) << code.toStdString();
        driver.click("确定");
        EXPECT_FALSE(driver.click("退出").busy) << code.toStdString();
    }
}

// Another program cuts short the list of schools that a chooser shows: the user is told which table could not
// be read, in place of a list of blanks, and the program goes on.
TEST_F(EntryForms, AListOfSchoolsCutShortUnderTheChooserIsToldNotShownBlank) {
    choose("pxj2");
    const QString list = driver.session().store().filePath(survey::sharedPath("combtemp"));
    ASSERT_TRUE(QFile::resize(list, 0));
    const Screen told = driver.key("Down");
    EXPECT_THAT(told.box.value_or("").toStdString(), testing::HasSubstr("截短"));
    driver.key("Enter");
    EXPECT_EQ(driver.state().box, std::nullopt);
    EXPECT_NE(driver.state().form, "pxj2a");
}

}  // namespace
}  // namespace morvel::test
