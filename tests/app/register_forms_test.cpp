#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QWidget>

#include "driver/driver.h"
#include "store/transaction.h"
#include "support/test_session.h"
#include "survey/register_def.h"

namespace morvel::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

const QString kSchool = "370102001001";
const QString kUnit = "370102001000";

class RegisterForms : public testing::Test {
protected:
    RegisterForms() { driver.enter("普通中学", "县级", "学校基表"); }

    Screen choose(const survey::TableDef& units) {
        driver.session().flag1().set({{"dist3", "370102000000"}, {"level2", units.hasSchools() ? "2" : "1"}});
        return driver.open(units.code + "a");
    }

    // As an input method sends it.
    void compose(const QString& text) {
        QInputMethodEvent preedit("pin'yin", {});
        QApplication::sendEvent(QApplication::focusWidget(), &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }

    // Types a new unit in by keys alone, and leaves the editor open with nothing saved. Its code can come
    // from an input method in its full-width mode.
    void add(const QString& table, bool fullWidth = false) {
        const survey::RegisterDef& def = survey::registerDef(survey::table(table));
        choose(*def.table);
        driver.key("Alt+A");
        const QString code = def.table->hasSchools() ? kSchool : kUnit;
        if (fullWidth) {
            compose(support::fullWidth(code));
        } else {
            driver.type(code);
        }
        const QString organisation = def.table->hasSchools() ? "3412345678\n" : "";
        ASSERT_EQ(driver.type("\n" + (fullWidth ? support::fullWidth(organisation) : organisation)).form,
                  table + "b");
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

    void rename(const QString& name) {
        driver.click(driver.state().form.contains("xj11") ? "xxmc" : "distname");
        driver.type(name);
    }

    QStringList stored(const QString& table, const QString& field) {
        return support::column(driver.session(), table, field);
    }

    Driver driver;
};

TEST_F(RegisterForms, AUnitOfEveryKindIsAddedPushedAndDeleted) {
    for (const survey::RegisterDef& def : survey::allRegisters()) {
        if (!def.hasTables()) {
            continue;
        }
        const survey::TableDef& units = *def.table;
        SCOPED_TRACE(units.code.toStdString());
        const QString table = survey::tablesOf(*units.kind, units.family).back()->code;
        support::append(driver.session(), table,
                        {{{units.codeField(), units.hasSchools() ? kSchool : kUnit}}});

        add(units.code);
        ASSERT_EQ(driver.key("Enter").box, def.question);
        EXPECT_EQ(driver.key("Enter").note, "置换完成!");
        EXPECT_THAT(stored(table, units.nameField()), ElementsAre("实验学校一"));

        rename("dele");
        ASSERT_TRUE(driver.key("Alt+S").box.value_or("").startsWith("在删除此"));
        const Screen chooser = driver.key("Enter");
        EXPECT_EQ(chooser.form, units.code + "a");
        EXPECT_EQ(chooser.note, units.code == "yfj11" ? "" : "删除完成!");
        EXPECT_THAT(stored(table, units.codeField()), IsEmpty());
        EXPECT_THAT(stored(units.code, units.codeField()), IsEmpty());
        EXPECT_FALSE(driver.key("Alt+X").busy);
    }
}

TEST_F(RegisterForms, MovingOnWaitsForTheFirstSave) {
    add("pxj11");
    EXPECT_THROW(driver.click("浏览"), DriverError);
    driver.key("Alt+S");
    driver.click("否");
    EXPECT_THAT(stored("pxj11", "xz"), ElementsAre("2222"));
    EXPECT_THAT(stored("pxj11", "jgdm"), ElementsAre("3412345678"));

    EXPECT_EQ(driver.key("Alt+B").caption, "浏览中基11");
    driver.key("Escape");
    EXPECT_EQ(driver.key("Alt+T").form, "bxxerr1");
    EXPECT_EQ(driver.key("Alt+X").form, "pxj11b");
    rename("改了一半");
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
    EXPECT_THAT(stored("pxj11", "xz"), ElementsAre("2232"));
}

TEST_F(RegisterForms, EveryRegistersCheckAndPrintFindTheirModules) {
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
    EXPECT_EQ(driver.pick("1城市").rows[0][4], "");
    EXPECT_THROW(driver.click("xzxxmc"), DriverError);
}

TEST_F(RegisterForms, APickLeavesTheFocusInItsCell) {
    add("pxj11");
    driver.click("类别");
    driver.pick("23初级中学");
    driver.key("Tab");
    EXPECT_EQ(driver.pick("3其他部门办").rows[0].mid(1, 2), QStringList({"23初级中学", "3其他部门办"}));
}

TEST_F(RegisterForms, ANameInAFieldThatAnotherProgramMadeWiderIsNotCut) {
    const survey::TableDef& schools = survey::table("pxj11");
    std::vector<store::Field> fields = schools.schema().fields();
    std::ranges::find(fields, "xxmc", &store::Field::name)->width = 100;
    store::Transaction transaction(driver.session().store());
    transaction.create(schools.path, store::Schema(fields, schools.key()));
    transaction.commit();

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
    rename(QString("甲乙丙丁戊己庚辛壬癸").repeated(4));
    driver.key("Tab");
    auto* cell = driver.top().findChild<QLineEdit*>("xxmc");
    ASSERT_NE(cell, nullptr);
    const QImage shown = cell->grab().toImage();
    cell->setCursorPosition(0);
    EXPECT_EQ(shown, cell->grab().toImage());
}

TEST_F(RegisterForms, AnUnconfirmedMarkerLeavesASchoolButTakesAUnitsRecord) {
    for (const QString table : {"txj11", "tfj11"}) {
        add(table);
        driver.key("Alt+S");
        driver.click("是");
        rename("dele");
        driver.key("Alt+S");
        driver.click("取消");
        driver.pick("实验学校一");
        driver.key("Alt+E");
        driver.key("Alt+S");
        driver.click("否");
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
    const std::pair<QString, bool> cases[] = {{"pxj11b", false}, {"zxj11b", true}, {"xxjdma", false},
                                              {"gfj11a", false}, {"gfj11b", true}, {"tfj11a", true}};
    for (const auto& [form, offered] : cases) {
        driver.open(form);
        const bool schools = form.contains("xj11");
        driver.clickOn(*driver.top().findChild<QWidget*>(schools ? "xxmc" : "distname"), Qt::RightButton);
        EXPECT_EQ(QApplication::activePopupWidget() != nullptr, offered) << form.toStdString();
        // The rest of the form offers it all the same.
        driver.open(form);
        driver.clickOn(*driver.top().findChild<QWidget*>(schools ? "xxdm" : "distcode"), Qt::RightButton);
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << form.toStdString();
    }
    // Nor has the work-study chooser a list to drop.
    driver.open("gfj11a");
    EXPECT_EQ(driver.top().findChild<QComboBox*>("sx1"), nullptr);
    driver.open("tfj11a");
    EXPECT_NE(driver.top().findChild<QComboBox*>("sx1"), nullptr);
}

TEST_F(RegisterForms, AUnitThatIsRenamedBeforeThePurgeStays) {
    add("xxjdm");
    rename("dele");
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
    EXPECT_EQ(driver.click("退出").box, "单位代码为空，请输入单位代码！");
    EXPECT_EQ(driver.click("确定").form, "xxjdma");

    driver.key("Alt+A");
    driver.type(kUnit);
    EXPECT_EQ(driver.key("Alt+X").form, "xxjdmb");
}

}  // namespace
}  // namespace morvel::test
