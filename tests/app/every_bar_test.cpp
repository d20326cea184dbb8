// Chooses every bar of every menu, goes through with what it starts, and leaves it again.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "driver/driver.h"
#include "forms/units/unit_combo.h"
#include "menus/menu.h"
#include "progs/sum/choices.h"
#include "sample/sample.h"
#include "sheets/calc.h"
#include "support/fake_programs.h"
#include "support/test_session.h"

namespace morvel {
namespace {

// Puts programs that do nothing in the place of the desktop's. Calc still converts files.
class QuietDesktop {
public:
    QuietDesktop() {
        programs_.keepRealOnes();
        const QByteArray calc = QFile::encodeName(QStandardPaths::findExecutable(sheets::kCalcProgram));
        programs_.add("xdg-open", "true");
        // A call with --headless among its arguments is handed on to the program found above, with
        // the arguments as they came. Any other call matches no case, so the script does nothing
        // and ends with success.
        programs_.add(sheets::kCalcProgram, "case \"$*\" in *--headless*) exec " + calc + " \"$@\";; esac");
        qputenv("MORVEL_DRIVE_A", QFile::encodeName(driveA_.path()));
    }
    // The variable belongs to the whole process and would reach the next test. This body runs
    // before the members are destroyed, so the variable is gone before its folder is.
    ~QuietDesktop() { qunsetenv("MORVEL_DRIVE_A"); }

private:
    support::FakePrograms programs_;
    QTemporaryDir driveA_;
};

// What the clerk types into the empty boxes of a form, by the bar's prompt.
QStringList wordsFor(const QString& prompt) {
    // Several words go into as many empty boxes, in the order in which goOn() finds them. A prompt
    // that is not listed gives an empty list, and then goOn() types nothing.
    static const std::map<QString, QStringList> words{
        {"12位学校代码置换", {"370121009009"}},
        {"12位单位代码置换", {"370129000000"}},
        {"12位主管代码置换", {"370121000000", "370127000000"}},
        {"省地县乡删除选择", {"3701"}},
        {"批量置换12位学校代码的前几位", {"370121009", "370121008"}},
        {"批量置换12位单位代码的前几位", {"370129", "370128"}},
        {"发送电子邮件", {"data@example.org"}},
        {"链接到Corvane信息中心数据处", {"https://example.org/"}},
    };
    return words.contains(prompt) ? words.at(prompt) : QStringList();
}

// Each parameter is a menu's name and whether the tables are filled first. choose() walks one bar
// until neither a form nor a box is left, and goOn() does the work of a form the first time that
// it is met.
class EveryBar : public ::testing::TestWithParam<std::tuple<QString, bool>> {
protected:
    // School, comprehensive, county and transcription tables, all with figures.
    void fillProvince() {
        sample::fill(driver.session(), kind, 4);
        driver.run("genall", {kind.folder});
        driver.run("gglall", {kind.folder, true});
        for (const survey::TableDef* table : survey::transcriptionsOf(kind, survey::Family::School)) {
            driver.run("gglxxjal", {false, table->sourceCode, table->code, true});
        }
        // The level must be set before the second run of gglall, which is started with false where
        // the first was started with true.
        sum::Choices(driver.session()).setGradingLevel(survey::Level::County);
        driver.run("gglall", {kind.folder, false});
    }

    // QFile::copy() does not overwrite, so a file whose name is already in `to` stays as it is
    // there.
    void copyFiles(const QString& from, const QString& to) {
        for (const QFileInfo& file : QDir(driver.folder() + "/" + from).entryInfoList(QDir::Files)) {
            QFile::copy(file.filePath(), driver.folder() + "/" + to + "/" + file.fileName());
        }
    }

    // The order of the captions is their rank: a later caption is tried only when no visible,
    // enabled button begins with an earlier one. The result is null when none fits.
    QPushButton* button(const QStringList& captions) {
        for (const QString& caption : captions) {
            for (QPushButton* button : driver.top().findChildren<QPushButton*>()) {
                if (button->isVisible() && button->isEnabled() &&
                    button->text().trimmed().startsWith(caption)) {
                    return button;
                }
            }
        }
        return nullptr;
    }

    // Picks the first unit where a list has dropped, or else fills the form in and presses what it is there
    // for.
    void goOn(QStringList words) {
        // Enter may raise a box or bring another form to the top, and then this step is over. If
        // neither happened, the same form is filled in below.
        if (QApplication::activePopupWidget()) {
            const QWidget* form = &driver.top();
            driver.key("Down");
            if (driver.key("Enter").box || &driver.top() != form) {
                return;
            }
        }
        for (QLineEdit* box : driver.top().findChildren<QLineEdit*>()) {
            if (box->isVisible() && box->text().isEmpty() && !words.isEmpty()) {
                driver.clickOn(*box);
                driver.type(words.takeFirst());
            }
        }
        if (QPushButton* all = button({"全选"})) {
            driver.clickOn(*all);
        }
        // Captions are compared from their start, so “上报” does not find “继续上报” and both are
        // listed.
        if (QPushButton* main = button(
                {"确定", "进入编辑", "保存", "置换", "继续上报", "上报", "接收", "查看", "删除多余"})) {
            driver.clickOn(*main);
        }
    }

    // Each turn takes one step: it answers a box, works a place that is new, closes a list that
    // has dropped, or presses a way out. Where none of these is possible the turns run up to the
    // limit, which ends the test in place of hanging it.
    void choose(const QStringList& bar) {
        constexpr int kMostSteps = 200;
        // A place is a form together with its caption, so a form that comes back under another
        // caption is worked again.
        QSet<QString> seen;
        test::Screen screen = driver.menu(bar);
        for (int step = 0; screen.box || !screen.form.isEmpty(); ++step, screen = driver.state()) {
            ASSERT_LT(step, kMostSteps) << "cannot leave " << screen.form.toStdString();
            const QString place = screen.form + screen.caption;
            if (screen.box) {
                // A box of errhand counts as a failure but is still answered, so the walk can go
                // on.
                EXPECT_NE(driver.top().objectName(), "errhand") << screen.box->toStdString();
                QPushButton* answer = button({"是", "确定"});
                ASSERT_NE(answer, nullptr) << "a box that cannot be answered: " << screen.box->toStdString();
                driver.clickOn(*answer);
            } else if (!seen.contains(place)) {
                seen << place;
                goOn(wordsFor(bar.last()));
            } else if (QApplication::activePopupWidget()) {
                driver.key("Escape");
            } else if (QPushButton* exit = button({"退出", "添加", "确定"})) {
                driver.clickOn(*exit);
            }
        }
        EXPECT_FALSE(screen.busy);
    }

    // The order of these members matters: `kind` is looked up from the first two letters of
    // `menu`, and `desktop` must stand before `driver`, so that the programs and drive A are in
    // place when the driver is built and until it is destroyed.
    const QString menu = std::get<0>(GetParam());
    const bool withSample = std::get<1>(GetParam());
    const survey::Kind& kind = survey::kind(menu.left(2));
    QuietDesktop desktop;
    test::Driver driver;
};

TEST_P(EveryBar, WorksAndLeavesTheMenuUsable) {
    if (withSample) {
        fillProvince();
    }
    driver.session().flag1().set(
        {{"schooltype", kind.letter}, {"level1", "2"}, {"level2", menu.endsWith("school") ? "2" : "1"}});
    driver.open("morvelhq1");
    driver.click("确定");

    QStringList before;
    QStringList plainExport;
    for (const QStringList& bar : driver.tree(menu)) {
        SCOPED_TRACE(bar.join(" > ").toStdString());
        // Judged by the bar before this one; on the first turn `before` is empty and nothing
        // counts as destroyed.
        const bool destroyed =
            before.contains("数据清空") || before.contains("数据删除") || before.value(0) == "代码管理";
        // Filling again waits until the first three parts of the path change, so neighbouring bars
        // of one submenu run on the same emptied tables.
        if (withSample && destroyed && bar.mid(0, 3) != before.mid(0, 3) && bar.value(0) != "代码管理") {
            fillProvince();
        }
        copyFiles("上报", "接收");
        if (bar.last().endsWith("基表数据传送到EXCEL")) {
            plainExport = bar;
        } else if (bar.contains("从EXCEL装入数据库")) {
            // The folder is removed and made anew, and the last plain export is run again, so that
            // the loading finds the files of that export alone.
            QDir(driver.folder() + "/xls").removeRecursively();
            driver.session().root().makeWorkingFolders();
            choose(plainExport);
        }
        // This bar ends on a form, while choose() goes on until no form is left.
        if (bar == QStringList{"返    回"}) {
            EXPECT_EQ(driver.menu(bar).form, "morvelhq1");
        } else {
            // An ASSERT inside choose() returns from choose() only; this makes it end the test
            // too.
            ASSERT_NO_FATAL_FAILURE(choose(bar));
        }
        before = bar;
    }
}

INSTANTIATE_TEST_SUITE_P(, EveryBar,
                         ::testing::Combine(::testing::ValuesIn(menus::menuNames()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).toStdString() +
                                    (std::get<1>(info.param) ? "Sample" : "Empty");
                         });

}  // namespace
}  // namespace morvel
