/*
 * Works the register choosers and editors by key, click and input-method event, then compares what
 * the screen shows with the rows held in the driver's session. A chooser has the register's code
 * with "a" as its form and an editor the code with "b". The fixture's helpers build on one
 * another: choose() sets the flags and opens the chooser, add() goes on from there to a filled but
 * unsaved editor, rename() alters the name in the form, and stored() reads a column back. The
 * driver runs on a disk that the fixture keeps a hold of, so that a test can make writes or syncs
 * fail after a commit.
 */
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>

#include "driver/driver.h"
#include "store/error.h"
#include "store/file_system.h"
#include "store/transaction.h"
#include "support/test_session.h"
#include "survey/register_def.h"

namespace morvel::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// The two codes differ in the last digit. Registers with schools are tested with this one, the
// others with kUnit, and both begin with the 370102 of the county that choose() sets.
const QString kSchool = "370102001001";
const QString kUnit = "370102001000";

// A disk that cannot take a byte more, or cannot sync any more, from the end of the next commit on: what was
// committed is whole, and nothing after it can be saved.
class FailingDisk : public store::FileSystem {
public:
    // Full fails as the write begins, so none of the pieces are passed on. BadSync lets the write
    // through and fails at the sync.
    enum class Fault { Full, BadSync };

    // Arms the fault without raising it. It comes into force when the next file named journal is
    // removed, so the commit under way is not disturbed.
    void failAfterTheNextCommit(Fault fault) { coming_ = fault; }
    // Clears the fault in force, but not one still waiting in coming_.
    void heal() { fault_.reset(); }

    // The removal of the journal is taken as the end of a commit. The file is removed first, and
    // then the armed fault moves into fault_ and coming_ is emptied. A later removal with nothing
    // armed therefore sets fault_ back to none.
    void remove(const QString& path) override {
        FileSystem::remove(path);
        if (path.endsWith("/journal")) {
            fault_ = std::exchange(coming_, std::nullopt);
        }
    }
    // The test stands before the call to the base class, so a full disk leaves the file at this
    // path as it was.
    void write(const QString& path, const std::vector<Piece>& pieces) override {
        if (fault_ == Fault::Full) {
            throw Error(QString("无法写入 %1：磁盘空间不足，请腾出空间后再试。").arg(path));
        }
        FileSystem::write(path, pieces);
    }
    // The base class is not called, so a sync without the fault does nothing.
    void sync(const QStringList& paths) override {
        if (fault_ == Fault::BadSync) {
            throw Error(QString("无法同步 %1：系统错误 5，请检查磁盘后再试。").arg(paths.value(0)));
        }
    }

private:
    // A fault waits here until a commit ends. It is in force, and seen by write() and sync(), only
    // once it is in fault_.
    std::optional<Fault> coming_;
    std::optional<Fault> fault_;
};

// Each test gets a fresh disk and a fresh driver, already entered at county level for the school
// tables.
class RegisterForms : public testing::Test {
protected:
    RegisterForms() { driver.enter("普通中学", "县级", "学校基表"); }

    // The flags are set before the form is opened. For pxj11, which has schools, level2 is 2 and
    // the form is pxj11a; for pfj11 it is 1 and the form is pfj11a.
    Screen choose(const survey::TableDef& units) {
        driver.session().flag1().set({{"dist3", "370102000000"}, {"level2", units.hasSchools() ? "2" : "1"}});
        return driver.open(units.code + "a");
    }

    // As an input method sends it.
    void compose(const QString& text) {
        // The text arrives as a commit string and not as key presses, which is the path that
        // full-width figures and Chinese names take here. Some widget must hold the focus. The
        // second event carries no preedit text, so it ends the composition that the first began.
        QInputMethodEvent preedit("pin'yin", {});
        QApplication::sendEvent(QApplication::focusWidget(), &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }

    // Types a new unit in by keys alone, and leaves the editor open with nothing saved. Its code can come
    // from an input method in its full-width mode.
    void add(const QString& table, bool fullWidth = false) {
        // The chooser is opened on the register's own table, and Alt+A then makes its code box
        // ready for typing.
        const survey::RegisterDef& def = survey::registerDef(survey::table(table));
        choose(*def.table);
        driver.key("Alt+A");
        const QString code = def.table->hasSchools() ? kSchool : kUnit;
        if (fullWidth) {
            compose(support::fullWidth(code));
        } else {
            driver.type(code);
        }
        // Only a school is asked for a second code of ten figures. For a unit this is empty, so
        // the newline after its code is all that is typed next.
        const QString organisation = def.table->hasSchools() ? "3412345678\n" : "";
        // A failed assertion here returns from add() alone and not from the test that called it,
        // so the checks after it still run.
        ASSERT_EQ(driver.type("\n" + (fullWidth ? support::fullWidth(organisation) : organisation)).form,
                  table + "b");
        // Walks the grid in column order, so each branch must leave the focus in the next cell. A
        // list cell takes its second entry, any other cell the name, and a column with a fixed
        // code is passed over with no key, even if it is not a list.
        for (const survey::RegisterColumn& column : def.columns) {
            if (column.isList()) {
                driver.key("Down");
                driver.key("Down");  // the second location is the one with a seat
                driver.key("Enter");
            } else if (column.fixedCode.isEmpty()) {
                compose("实验学校一");
                driver.key("Tab");
            }
        }
    }

    // The form's code tells which name field it has: pxj11b contains xj11 and has xxmc, while
    // pfj11b and xxjdmb do not and have distname. Nothing is saved here; the caller chooses the
    // key that saves or leaves.
    void rename(const QString& name) {
        driver.click(driver.state().form.contains("xj11") ? "xxmc" : "distname");
        driver.type(name);
    }

    // Reads the session's table and not the form, so an edit that has not been saved does not show
    // here.
    QStringList stored(const QString& table, const QString& field) {
        return support::column(driver.session(), table, field);
    }

    // Must stay above the driver: members are initialised in the order they are declared, and the
    // driver is built from this pointer. It is shared so that tests can still set faults on the
    // disk the driver uses.
    std::shared_ptr<FailingDisk> disk = std::make_shared<FailingDisk>();
    Driver driver{disk};
};

TEST_F(RegisterForms, AUnitOfEveryKindIsAddedPushedAndDeleted) {
    // The same codes serve for one register after another, and each round ends with the unit
    // deleted again.
    for (const survey::RegisterDef& def : survey::allRegisters()) {
        if (!def.hasTables()) {
            continue;
        }
        const survey::TableDef& units = *def.table;
        SCOPED_TRACE(units.code.toStdString());
        // The last table of the same kind and family stands for those that a push must reach. Its
        // row is stored with a code and no name, so the name found there later can only have come
        // from the push.
        const QString table = survey::tablesOf(*units.kind, units.family).back()->code;
        support::append(driver.session(), table,
                        {{{units.codeField(), units.hasSchools() ? kSchool : kUnit}}});

        add(units.code);
        // The first Enter brings up the question and the second accepts it.
        ASSERT_EQ(driver.key("Enter").box, def.question);
        EXPECT_EQ(driver.key("Enter").note, "置换完成!");
        EXPECT_THAT(stored(table, units.nameField()), ElementsAre("实验学校一"));

        // The name "dele" marks the unit for deletion. Saving it asks first, and accepting removes
        // the unit's rows from the data table as well as from the register.
        rename("dele");
        ASSERT_TRUE(driver.key("Alt+S").box.value_or("").startsWith("在删除此"));
        const Screen chooser = driver.key("Enter");
        EXPECT_EQ(chooser.form, units.code + "a");
        // The register yfj11 goes back to its chooser without a note, though its rows are deleted
        // like the others'.
        EXPECT_EQ(chooser.note, units.code == "yfj11" ? "" : "删除完成!");
        EXPECT_THAT(stored(table, units.codeField()), IsEmpty());
        EXPECT_THAT(stored(units.code, units.codeField()), IsEmpty());
        EXPECT_FALSE(driver.key("Alt+X").busy);
    }
}

// Where the register says so, a unit once added and saved is shown among the others until the editor is
// reopened: the code box and the grid follow the record chosen in the list, and moving on saves the record
// left, or stays on it where it cannot be saved. Elsewhere the editor keeps to the unit.
TEST_F(RegisterForms, ANewUnitOnceSavedIsListedAmongTheOthers) {
    // The new unit's code, 370102001000, falls between these two, so it belongs in the middle row
    // of the list.
    const QString before = "370102000500";
    const QString after = "370102002000";
    for (const survey::RegisterDef& def : survey::allRegisters()) {
        const survey::TableDef& units = *def.table;
        if (!def.hasTables() || units.hasSchools()) {
            continue;
        }
        SCOPED_TRACE(units.code.toStdString());
        // Both lambdas look the field up afresh at each call, as the editor is reopened in the
        // course of the test and a kept pointer could outlive its field.
        const auto code = [this] { return driver.top().findChild<QLineEdit*>("distcode")->text(); };
        const auto name = [this] { return driver.top().findChild<QLineEdit*>("distname")->text(); };
        // The higher code is stored first, so the order checked below is that of the codes and not
        // that in which the rows were added.
        support::append(
            driver.session(), units.code,
            {{{"distcode", after}, {"distname", "乙"}}, {{"distcode", before}, {"distname", "甲"}}});
        add(units.code);
        ASSERT_EQ(driver.key("Alt+S").box, def.question);
        // No declines the push alone; the unit itself is saved, as the list then shows.
        driver.click("否");
        // Null where the editor has no list, which tells the two sorts of register apart. The
        // folders named below and the register's own flag must both agree with it.
        auto* list = driver.top().findChild<QTableView*>("records");
        EXPECT_EQ(list != nullptr,
                  units.kind->folder == "ye" || units.kind->folder == "tj" || units.kind->folder == "gd");
        EXPECT_EQ(list != nullptr, def.listsAfterNew);
        if (!list) {
            EXPECT_EQ(code(), kUnit);
            EXPECT_FALSE(driver.key("Alt+X").busy);
            continue;
        }
        QStringList listed;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            listed << list->model()->index(row, 0).data().toString();
        }
        EXPECT_THAT(listed, ElementsAre(before, kUnit, after));
        EXPECT_EQ(list->currentIndex().row(), 1);
        EXPECT_EQ(code(), kUnit);

        // The new name is still unsaved when the list takes the focus, so finding it stored after
        // Up shows that moving saved it. Without setFocus() the key would go to the name field.
        rename("实验学校二");
        list->setFocus();
        driver.key("Up");
        EXPECT_EQ(code(), before);
        EXPECT_EQ(name(), "甲");
        EXPECT_THAT(stored(units.code, "distname"), Contains("实验学校二"));
        // Two steps lead from the first row to the third, through the unit just saved.
        driver.key("Down");
        driver.key("Down");
        EXPECT_EQ(code(), after);
        EXPECT_EQ(list->currentIndex().row(), 2);

        // Its flags are blank.
        rename("乙改");
        list->setFocus();
        // The refused move leaves form and list on the same record. Contains compares whole
        // values, so the 乙 found below means that 乙改 was not stored.
        EXPECT_EQ(driver.key("Up").box, "属性代码第一位为空，请选择属性代码第一位！");
        driver.click("确定");
        EXPECT_EQ(code(), after);
        EXPECT_EQ(list->currentIndex().row(), 2);
        EXPECT_THAT(stored(units.code, "distname"), Contains("乙"));

        // The reopened editor shows the added unit, not the record that was last chosen in the
        // list, and the list is gone.
        driver.key("Alt+C");
        EXPECT_EQ(driver.top().findChild<QTableView*>("records"), nullptr);
        EXPECT_EQ(code(), kUnit);
        EXPECT_EQ(name(), "实验学校二");
        // A unit the register already holds is saved where it stands and stays alone.
        ASSERT_EQ(driver.key("Alt+S").box, def.question);
        driver.click("否");
        EXPECT_EQ(driver.top().findChild<QTableView*>("records"), nullptr);
        EXPECT_EQ(code(), kUnit);
        EXPECT_FALSE(driver.key("Alt+X").busy);
    }
}

// Both refusals come up in the place where the question would, and the register is still empty at
// the end.
TEST_F(RegisterForms, WhatCannotBeStoredIsRefusedBeforeTheQuestion) {
    add("zfj11");
    driver.click("sx4");
    driver.key("Ctrl+A");
    compose("是");
    EXPECT_EQ(driver.key("Alt+S").box, "属性代码第四位[是]==> 超界！");
    driver.click("确定");
    // The snowman U+2603 has no code in GBK, while the characters before it do.
    rename("历下区\u2603");
    EXPECT_EQ(driver.key("Alt+S").box, "“\u2603”不在 GBK 字符集中，无法保存，请改用别的字。");
    driver.click("确定");
    EXPECT_THAT(stored("zfj11", "distcode"), IsEmpty());
}

TEST_F(RegisterForms, MovingOnWaitsForTheFirstSave) {
    add("pxj11");
    // The driver throws when asked to click what cannot be clicked, so this shows that browsing is
    // shut before the first save. After the save the same command opens by Alt+B.
    EXPECT_THROW(driver.click("浏览"), DriverError);
    driver.key("Alt+S");
    driver.click("否");
    // Each of the four figures is 2 because add() took the second entry in the list cells.
    EXPECT_THAT(stored("pxj11", "xz"), ElementsAre("2222"));
    EXPECT_THAT(stored("pxj11", "jgdm"), ElementsAre("3412345678"));

    EXPECT_EQ(driver.key("Alt+B").caption, "浏览中基11");
    driver.key("Escape");
    EXPECT_EQ(driver.key("Alt+T").form, "bxxerr1");
    EXPECT_EQ(driver.key("Alt+X").form, "pxj11b");
    rename("改了一半");
    // The name typed just before was not saved, so the reopened editor shows the stored one, and
    // browsing is shut again as for a new unit.
    EXPECT_EQ(driver.key("Alt+C").rows[0][0], "实验学校一");
    EXPECT_THROW(driver.click("浏览"), DriverError);
}

TEST_F(RegisterForms, FullWidthFiguresAreDigitsInCodeBoxesAndListCells) {
    add("pxj11", true);
    driver.click("bb");
    compose("３");
    driver.key("Alt+S");
    driver.click("否");
    EXPECT_THAT(stored("pxj11", "xxdm"), ElementsAre(kSchool));
    EXPECT_THAT(stored("pxj11", "jgdm"), ElementsAre("3412345678"));
    // Compared with the 2222 that add() leaves, only the third figure has changed, and it is
    // stored as a plain 3.
    EXPECT_THAT(stored("pxj11", "xz"), ElementsAre("2232"));
}

// The postcode of every register, and the school's attribute code, are figures however they are typed; their
// width cuts what is ASCII already.
TEST_F(RegisterForms, FullWidthFiguresAreDigitsInThePostcodeAndAttributeCode) {
    for (const QString code : {"pxj11", "pfj11", "xxjdm"}) {
        SCOPED_TRACE(code.toStdString());
        add(code);
        QMap<QString, QString> typed{{"yzbm", "201210"}};
        // The attribute code is typed for the school register alone; the other two are tested by
        // the postcode.
        if (code == "pxj11") {
            typed.insert("xxsx", "12");
        }
        for (auto field = typed.cbegin(); field != typed.cend(); ++field) {
            driver.click(field.key());
            // Selects what the field holds, so that the composed text replaces it and is not added
            // to it.
            driver.key("Ctrl+A");
            compose(support::fullWidth(field.value()));
        }
        // The question does not come up for each register, so it is declined only where a box is
        // shown. The same step serves the walk through the registers further down.
        if (driver.key("Alt+S").box) {
            driver.click("否");
        }
        const survey::TableDef& units = survey::table(code);
        const store::RecordList added =
            driver.session().open(units).find(units.hasSchools() ? kSchool : kUnit);
        // The test must stop here if the unit is not there, as front() below needs a record.
        ASSERT_EQ(added.size(), 1);
        for (auto field = typed.cbegin(); field != typed.cend(); ++field) {
            EXPECT_EQ(added.front().text(field.key()), field.value()) << field.key().toStdString();
        }
        driver.key("Alt+X");
        driver.key("Alt+X");
    }
}

TEST_F(RegisterForms, EveryRegistersCheckAndPrintFindTheirModules) {
    // Registers without tables are included here, unlike in the tests that push. The check opens
    // the same form for each, while the print preview opens the layout that the register names.
    for (const survey::RegisterDef& def : survey::allRegisters()) {
        SCOPED_TRACE(def.table->code.toStdString());
        add(def.table->code);
        if (driver.key("Alt+S").box) {
            driver.click("否");
        }
        EXPECT_EQ(driver.key("Alt+T").form, "bxxerr1");
        driver.key("Alt+X");
        const Screen preview = driver.key("Alt+P");
        EXPECT_FALSE(preview.box);
        EXPECT_EQ(preview.form, def.layout);
        EXPECT_FALSE(driver.key("Alt+X").busy);
    }
}

TEST_F(RegisterForms, ACityLocationEmptiesAndDisablesTheSeat) {
    add("yxj11");
    driver.click("cx");
    // The seat is the fifth column. The pick empties what add() put there, and the click that
    // follows throws because the cell no longer takes one.
    EXPECT_EQ(driver.pick("1城市").rows[0][4], "");
    EXPECT_THROW(driver.click("xzxxmc"), DriverError);
}

TEST_F(RegisterForms, APickLeavesTheFocusInItsCell) {
    add("pxj11");
    driver.click("类别");
    driver.pick("23初级中学");
    // Tab starts from the cell just picked in and must reach the one beside it. Had the focus gone
    // elsewhere, the second pick would not land in column 2.
    driver.key("Tab");
    EXPECT_EQ(driver.pick("3其他部门办").rows[0].mid(1, 2), QStringList({"23初级中学", "3其他部门办"}));
}

TEST_F(RegisterForms, ANameInAFieldThatAnotherProgramMadeWiderIsNotCut) {
    const survey::TableDef& schools = survey::table("pxj11");
    // A copy of the fields is altered, so the definition keeps its own width. The table is created
    // anew with the wider field before add() opens a form on it.
    std::vector<store::Field> fields = schools.schema().fields();
    std::ranges::find(fields, "xxmc", &store::Field::name)->width = 100;
    store::Transaction transaction(driver.session().store());
    transaction.create(schools.path, store::Schema(fields, schools.key()));
    transaction.commit();

    // A Chinese character takes two bytes in GBK, so fifty of them come to 100, the whole of the
    // widened field.
    const QString name(50, u'校');
    add("pxj11");
    rename(name);
    driver.key("Alt+S");
    EXPECT_FALSE(driver.key("Alt+Y").box);
    driver.key("Alt+N");
    EXPECT_THAT(stored("pxj11", "xxmc"), ElementsAre(name));
}

// Once the cursor has gone on, a name longer than its cell shows its beginning, as the cell shows it when it
// opens.
TEST_F(RegisterForms, ALongNameShowsItsBeginningOnceLeft) {
    add("pxj11");
    // Ten characters four times over make forty, more than the cell can show at once.
    rename(QString("甲乙丙丁戊己庚辛壬癸").repeated(4));
    driver.key("Tab");
    auto* cell = driver.top().findChild<QLineEdit*>("xxmc");
    ASSERT_NE(cell, nullptr);
    // The first picture is taken as Tab left the cell. Putting the cursor at the start would
    // scroll a cell that showed any other part, so equal pictures mean that the beginning was in
    // view already.
    const QImage shown = cell->grab().toImage();
    cell->setCursorPosition(0);
    EXPECT_EQ(shown, cell->grab().toImage());
}

TEST_F(RegisterForms, AnUnconfirmedMarkerLeavesASchoolButTakesAUnitsRecord) {
    // Both registers are put through the same keys, and only what is stored at the end differs.
    for (const QString table : {"txj11", "tfj11"}) {
        add(table);
        driver.key("Alt+S");
        driver.click("是");
        rename("dele");
        driver.key("Alt+S");
        // Cancelling leaves the record under its old name, which is how the chooser can still find
        // it on the next line.
        driver.click("取消");
        driver.pick("实验学校一");
        driver.key("Alt+E");
        driver.key("Alt+S");
        driver.click("否");
        // This time the marker is not saved with Alt+S: Alt+N goes straight back to the chooser.
        rename("dele");
        EXPECT_EQ(driver.key("Alt+N").form, table + "a");
        driver.key("Alt+A");
        driver.key("Alt+X");
        driver.click("确定");
        driver.key("Alt+X");
    }
    EXPECT_THAT(stored("txj11", "xxmc"), ElementsAre("实验学校一"));
    EXPECT_THAT(stored("tfj11", "distname"), IsEmpty());
}

TEST_F(RegisterForms, TheGridShowsTheEditMenuWhereItsRegisterOffersIt) {
    // Each pair gives a form and whether a right click on the name in its grid opens a menu. The
    // answer can differ between chooser and editor, as for gfj11.
    const std::pair<QString, bool> cases[] = {{"pxj11b", false}, {"zxj11b", true}, {"xxjdma", false},
                                              {"gfj11a", false}, {"gfj11b", true}, {"tfj11a", true}};
    for (const auto& [form, offered] : cases) {
        driver.open(form);
        const bool schools = form.contains("xj11");
        driver.clickOn(*driver.top().findChild<QWidget*>(schools ? "xxmc" : "distname"), Qt::RightButton);
        // A context menu is a popup window, so Qt reports an active one exactly while the menu is
        // open.
        EXPECT_EQ(QApplication::activePopupWidget() != nullptr, offered) << form.toStdString();
        // The rest of the form offers it all the same.
        driver.open(form);
        driver.clickOn(*driver.top().findChild<QWidget*>(schools ? "xxdm" : "distcode"), Qt::RightButton);
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << form.toStdString();
    }
    // Nor has the work-study chooser a list to drop.
    driver.open("gfj11a");
    EXPECT_EQ(driver.top().findChild<QComboBox*>("sx1"), nullptr);
    // The same search finds the list in another chooser, so the null above is not owed to a wrong
    // name.
    driver.open("tfj11a");
    EXPECT_NE(driver.top().findChild<QComboBox*>("sx1"), nullptr);
}

// A unit chooser's attribute lists open and pick, but nothing picked there is kept; a school chooser's row is
// shut.
TEST_F(RegisterForms, TheListsOfAUnitChooserOpenButKeepNothing) {
    const QString attribute = "1是国家级贫困县";
    for (const QString table : {"yfj11", "tfj11", "zfj11"}) {
        // The record is stored without attributes, so any value found in sx1 later would have come
        // from the chooser.
        support::append(driver.session(), table, {{{"distcode", kUnit}, {"distname", "历下区"}}});
        choose(survey::table(table));
        driver.key("Escape");
        EXPECT_THROW(driver.click("distname"), DriverError) << table.toStdString();
        driver.click("sx1");
        driver.pick(attribute);
        EXPECT_EQ(driver.top().findChild<QComboBox*>("sx1")->currentText(), attribute) << table.toStdString();

        // Choosing the unit and opening its editor shows the attribute blank again, and the stored
        // field is still empty after the editor is left.
        driver.click("选择单位代码");
        driver.pick(kUnit);
        EXPECT_EQ(driver.key("Alt+E").form, table + "b");
        EXPECT_EQ(driver.top().findChild<QComboBox*>("sx1")->currentText(), "") << table.toStdString();
        EXPECT_FALSE(driver.key("Alt+X").busy);
        EXPECT_THAT(stored(table, "sx1"), ElementsAre("")) << table.toStdString();
    }
    choose(survey::table("pxj11"));
    driver.key("Escape");
    EXPECT_THROW(driver.click("类别"), DriverError);
}

TEST_F(RegisterForms, AUnitThatIsRenamedBeforeThePurgeStays) {
    add("xxjdm");
    rename("dele");
    // In this register the marker is saved without a question. The second save puts a real name in
    // its place before the editor is left.
    EXPECT_FALSE(driver.key("Alt+S").box);
    rename("历下区");
    driver.key("Alt+S");
    EXPECT_FALSE(driver.key("Alt+X").busy);
    EXPECT_THAT(stored("xxjdm", "distname"), Contains("历下区"));
}

TEST_F(RegisterForms, TheCodeBoxIsTestedWhereverTheFocusGoes) {
    choose(survey::supervisorRegister());
    EXPECT_THROW(driver.click("退出"), DriverError);
    driver.key("Alt+A");
    // Clicking the exit button takes the focus out of an empty code box. The test of the code
    // comes first, and the chooser stays open after the message.
    EXPECT_EQ(driver.click("退出").box, "单位代码为空，请输入单位代码！");
    EXPECT_EQ(driver.click("确定").form, "xxjdma");

    driver.key("Alt+A");
    driver.type(kUnit);
    // The code is whole but no Enter was typed. Leaving the box accepts it, so the editor opens
    // where Alt+X would otherwise have closed the chooser.
    EXPECT_EQ(driver.key("Alt+X").form, "xxjdmb");
}

TEST_F(RegisterForms, ACodeRefusedAtEnterIsMendedInItsBox) {
    for (const QString table : {"pxj11", "pfj11"}) {
        const survey::TableDef& units = survey::table(table);
        const QString code = units.hasSchools() ? kSchool : kUnit;
        choose(units);
        driver.key("Alt+A");
        // For the school this types 37010200100, one figure short. The text stays in the box after
        // the message, so the missing 1 and Enter complete it.
        EXPECT_EQ(driver.type(code.chopped(1) + "\n").box, units.noun() + "代码输入不完整，请补充！");
        driver.key("Enter");
        EXPECT_EQ(driver.type(code.right(1) + "\n").form, table + "b");
        EXPECT_EQ(driver.top().findChild<QLineEdit*>(units.codeField())->text(), code);
        driver.key("Alt+X");
    }
    // The keyboard still has a way out.
    choose(survey::table("pxj11"));
    driver.key("Alt+A");
    // Tab leaves the box with a single figure in it. Once the message is closed, Alt+X must still
    // get out and not be held by the same test again.
    driver.type("1\t");
    driver.key("Enter");
    EXPECT_FALSE(driver.key("Alt+X").busy);
}

// The rows of a unit are pushed or deleted in one commit, and the box says so whatever fails after it.
TEST_F(RegisterForms, WhatWasCommittedIsSaidToBeDoneThoughWhatFollowsFails) {
    const QString table = "pfj12";
    support::append(driver.session(), table, {{{"distcode", kUnit}, {"bh", "01"}}});
    add("pfj11");
    driver.key("Enter");
    // Armed once the question is up, so that a commit made by the Enter before it cannot use the
    // fault up. The next Enter commits the push, and the fault strikes what comes after.
    disk->failAfterTheNextCommit(FailingDisk::Fault::Full);
    const Screen pushed = driver.key("Enter");
    EXPECT_TRUE(pushed.box.value_or("").startsWith("置换完成!\n\n")) << pushed.box.value_or("").toStdString();
    // These words come from the message of FailingDisk::write(), so the box carries the cause of
    // the failure below the news of the push.
    EXPECT_TRUE(pushed.box.value_or("").contains("请腾出空间后再试"));
    EXPECT_THAT(stored(table, "distname"), ElementsAre("实验学校一"));
    driver.key("Enter");
    disk->heal();

    driver.open("pfj11a");
    driver.pick("实验学校一");
    driver.key("Alt+E");
    rename("dele");
    driver.key("Alt+S");
    // Armed after the question again, now with a sync that fails. The rows can be read below while
    // the fault is in force, as it touches neither reading nor the finished commit.
    disk->failAfterTheNextCommit(FailingDisk::Fault::BadSync);
    const Screen deleted = driver.key("Enter");
    EXPECT_TRUE(deleted.box.value_or("").startsWith("删除完成!\n\n选择列表未能刷新："))
        << deleted.box.value_or("").toStdString();
    EXPECT_THAT(stored(table, "distcode"), IsEmpty());
    EXPECT_THAT(stored("pfj11", "distcode"), IsEmpty());
    // The disk is healed before the box is closed, so the way out of the form is not tested
    // against a failing disk.
    disk->heal();
    EXPECT_FALSE(driver.key("Enter").busy);
}

}  // namespace
}  // namespace morvel::test
