// The driver reaches what it is told to as a user would, and where a user could not, says why.
#include <gmock/gmock.h>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include "driver/driver.h"
#include "forms/form.h"
#include "survey/session.h"

namespace morvel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The main window at another size than the screen's, as at another scale.
void sized(Driver& driver, const QSize& size) {
    QWidget& window = *driver.top().window();
    // A fixed size sets the minimum and maximum together, so no layout can stretch the window
    // back.
    window.setFixedSize(size);
    driver.idle();
}

TEST(Driver, ScrollsAWidgetIntoViewAsTheUserWouldBeforeItClicks) {
    Driver driver;
    sized(driver, {520, 380});
    QWidget& card = *driver.top().findChild<QWidget*>("职业初中.jpg");
    auto& body = *driver.top().findChild<QScrollArea*>();
    // The card's centre must start outside the visible part of the scroll area. Otherwise the
    // click could land without any scrolling and the test would prove nothing.
    ASSERT_FALSE(body.viewport()->rect().contains(card.mapTo(body.viewport(), card.rect().center())));

    EXPECT_EQ(driver.click("职业初中").form, "morvelhq1");
    // 小学 opens morvelhq1 as well, so the form alone does not tell which card was hit; the stored
    // type does.
    EXPECT_EQ(driver.session().flag1().text("schooltype"), "z");
}

TEST(Driver, SaysWhyAClickWouldNotLandOnTheWidget) {
    Driver driver;
    QWidget& form = driver.top();
    QWidget& exit = *form.findChild<QWidget*>("退出系统.jpg");
    // A sibling created later is stacked above the earlier ones, so with the same geometry it
    // hides the whole button.
    auto* cover = new QLabel(exit.parentWidget());
    cover->setGeometry(exit.geometry());
    cover->show();
    EXPECT_THAT([&] { driver.click("退出系统"); }, ThrowsMessage<DriverError>(HasSubstr("QLabel covers it")));
    // Each obstacle is deleted before the next step, since the clicks that follow use the same
    // form.
    delete cover;

    // Outside the widget that holds it, where no scrolling brings it.
    auto* apart = new QPushButton("旁边", &form);
    // A child is clipped to its parent, so at 10 pixels past the right edge nothing of the button
    // shows, even after show().
    apart->move(form.width() + 10, 0);
    apart->show();
    EXPECT_THAT([&] { driver.click("旁边"); }, ThrowsMessage<DriverError>(HasSubstr("outside what")));
    delete apart;

    // An entry that its list hides.
    auto* list = new QListWidget(&form);
    list->addItems({"甲", "乙"});
    // Row 1 is 乙. It stays among the list's items but is no longer displayed.
    list->setRowHidden(1, true);
    list->setGeometry(0, 0, 100, 80);
    list->show();
    list->setFocus();
    EXPECT_THAT([&] { driver.pick("乙"); }, ThrowsMessage<DriverError>(HasSubstr("out of reach: 乙")));
    delete list;

    // A window wider than the screen, with the form in its middle.
    sized(driver, {3200, 768});
    EXPECT_THAT([&] { driver.click("幼儿园"); }, ThrowsMessage<DriverError>(HasSubstr("off the screen")));
    // In the same wide window this card can still be clicked, so the refusal above concerns the
    // position of one widget and not the window's size.
    EXPECT_EQ(driver.click("小学").form, "morvelhq1");
}

TEST(Driver, ReachesAPadBehindTheMenuBarsExtensionOnlyThroughIt) {
    Driver driver;
    driver.enter("职业初中", "县级", "学校基表");
    // At this width 代码管理 still fits on the bar while 数据管理 has moved behind ››, which gives one pad
    // for each of the two refusals.
    sized(driver, {600, 500});
    EXPECT_THAT(
        [&] {
            driver.menu({"数据管理", "调查年度设定"});
        },
        ThrowsMessage<DriverError>(HasSubstr("数据管理 lies behind the menu bar's ››")));
    EXPECT_THAT(
        [&] {
            driver.menu({"››", "代码管理", "代码查看"});
        },
        ThrowsMessage<DriverError>(HasSubstr("代码管理 is on the menu bar")));
    EXPECT_EQ(driver.state().form, "");

    EXPECT_EQ(driver.menu({"››", "返    回"}).form, "morvelhq1");
    driver.click("确定");
    // The path refused at first now opens its form, with only ›› put before it.
    EXPECT_EQ(driver.menu({"››", "数据管理", "调查年度设定"}).form, "year1");
}

TEST(Driver, SaysSoWhereAMenuClosesBeforeItsBarIsChosen) {
    Driver driver;
    driver.enter("职业初中", "县级", "学校基表");
    // The path chosen below starts at 代码管理, so this relies on that being the bar's first pad.
    QMenu& pad = *driver.top().window()->findChild<QMenuBar*>()->actions().first()->menu();
    // aboutToShow comes before the popup is visible, when closing it would be too early. The zero
    // timer puts the close off until the event loop runs again.
    QObject::connect(&pad, &QMenu::aboutToShow, &pad, [&pad] { QTimer::singleShot(0, &pad, &QMenu::close); });
    EXPECT_THAT(
        [&] {
            driver.menu({"代码管理", "代码查看"});
        },
        ThrowsMessage<DriverError>(HasSubstr("the popup that holds 代码查看 did not open")));
    EXPECT_EQ(driver.state().form, "");
}

TEST(Driver, OpensAFormOnlyWithTheNamesThatItsBarsPass) {
    Driver driver;
    driver.enter("职业初中", "县级", "学校基表");
    driver.open("zxj11a");
    EXPECT_THAT([&] { driver.open("recexxj"); },
                ThrowsMessage<DriverError>(
                    HasSubstr("recexxj needs at least 1 of its arguments, as a bar passes them; given 0")));
    EXPECT_THAT([&] { driver.run("genpremp", {"\\Morvel\\data\\pz\\pzdata\\pzxj2"}); },
                ThrowsMessage<DriverError>(
                    HasSubstr("genpremp needs at least 2 of its arguments, as a bar passes them; given 1")));
    // The form opened first is still on top, so neither refused call opened or closed anything.
    EXPECT_EQ(driver.state().form, "zxj11a");

    // Words that the form only shows may be left out.
    EXPECT_EQ(driver.open("recexxj", {"zxj"}).form, "recexxj");

    const Screen receiving = driver.open("recexxj", {"zxj", "职业初中", "学校基表"});
    EXPECT_EQ(receiving.form, "recexxj");
    // The second and third arguments are the words shown: 职业初中, then 全部, 学校基表 and 数据接收.
    EXPECT_EQ(receiving.caption, "职业初中 全部学校基表数据接收");
}

// A file dialog keeps the button of its view down, to show which view it is in.
TEST(Driver, AnswersEveryKeyWhileAButtonStaysDown) {
    Driver driver;
    driver.enter("普通中学", "县级", "学校基表");
    const QTemporaryDir drive;
    driver.session().setSetting("driveA", drive.path());
    driver.menu({"数据管理", "数据查看", "查看A盘上表的内容"});
    // Kept to check by identity that each key leaves this very dialog on top, not merely one like
    // it.
    const QWidget* picker = &driver.top();
    ASSERT_TRUE(picker->inherits("QFileDialog"));
    for (const QString key : {"Tab", "Down", "F7", "Alt+B"}) {
        driver.key(key);
        EXPECT_EQ(&driver.top(), picker) << key.toStdString();
    }
    driver.key("Escape");
    // Only the address is compared, so this holds even if the closed dialog has been destroyed.
    EXPECT_NE(&driver.top(), picker);
}

}  // namespace
}  // namespace morvel::test
