// The driver, which works the whole program as a user would.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "driver/screen.h"
#include "forms/args.h"

class QPoint;
class QRect;
class QTemporaryDir;
class QWidget;

namespace morvel::store {
class FileSystem;
}

namespace morvel::survey {
class Session;
struct TableDef;
}  // namespace morvel::survey

namespace morvel::test {

class Program;

// A command that could not be carried out, such as a click on a button that is not there.
struct DriverError : std::runtime_error {
    explicit DriverError(const QString& why) : std::runtime_error(why.toStdString()) {}
};

// Runs the whole program and works its windows with real key and mouse events. Every command returns the
// screen once the program waits for the user again, be it inside a message box or a preview. In between the
// program stands still, and a test may read its widgets and tables.
//
//     Driver driver;
//     driver.enter("普通中学", "县级", "学校基表");
//     driver.menu({"数据管理", "调查年度设定"});
//     EXPECT_EQ(driver.click("确定").form, "");
class Driver {
public:
    // Starts on a fresh install root of its own.
    Driver();
    // The same, with every change to a file going through `files`.
    explicit Driver(std::shared_ptr<store::FileSystem> files);
    // Starts on the install root in `folder`.
    explicit Driver(const QString& folder);
    // The same, with every change to a file going through `files`.
    Driver(const QString& folder, std::shared_ptr<store::FileSystem> files);
    ~Driver();

    Screen state();
    // Presses the button or option whose caption, picture name or object name contains `text`. Failing
    // that, clicks into the field of that object name, label or header and selects its text, or the bar of
    // an open popup. Scrolls it into view as clickOn() does.
    Screen click(const QString& text);
    // "F7", "Enter", "Tab", "Alt+Y", "Down".
    Screen key(const QString& name);
    Screen type(const QString& text);
    // Chooses an entry of the focused combo or list; in a list of ticks, turns its tick.
    Screen pick(const QString& value);
    // Chooses a bar by its prompts, the pad's without its access key. A pad that does not fit on the menu
    // bar is reached through the bar's extension, whose prompt is "››": {"››", "数据管理", "调查年度设定"}.
    // Named without it, such a pad is a DriverError, and so is "››" before a pad that the bar shows, or a
    // popup on the way that does not open.
    Screen menu(const QStringList& prompts);
    // Closes what is open without saving, and opens a form as a bar would: with its register in the pick
    // list, unless the caller has filled that itself. Leaving out an argument that names a table, a family,
    // a kind, a print table or a module is a DriverError, as no bar does that.
    Screen open(const QString& form, const forms::Args& args = {});
    Screen run(const QString& program, const forms::Args& args = {});
    // The prompts that lead to each leaf bar of a menu, the help and return pads included.
    QList<QStringList> tree(const QString& menu);
    // Saves a PNG of the screen.
    Screen shot(const QString& file);

    // From the start form to a menu: clicks the kind, the user level, the table kind and "确定".
    Screen enter(const QString& kind, const QString& level, const QString& tables);
    // Clicks the middle of a widget, first scrolling each scroll area that it lies in until that is in
    // view, as the user would. Where the click would still not land on the widget (it lies outside what
    // holds it, off the screen or under another widget), that is a DriverError which says so.
    Screen clickOn(QWidget& widget, Qt::MouseButton button = Qt::LeftButton);

    // Lets the program deal with timers that are due.
    void idle();

    survey::Session& session();
    // The real folder of the install root.
    QString folder() const;
    // The message box, dialog or form that has the user's attention; else the main window.
    QWidget& top();
    // Whether the program has ended.
    bool ended() const;

private:
    void awaitPlacement();
    void awaitFraming();
    void requireBarArguments(const QString& program, const forms::Args& args);
    // Scrolls each scroll area that the widget lies in, as the user would, until the point is in view.
    void bringIntoSight(QWidget& widget, const QPoint& point);
    void supplyPickList(const QString& form, const forms::Args& args);
    void closePopups();
    void closeEverything();
    void sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // Clicks the middle of `place`, a part of the widget, unless the click would not land there.
    void clickReached(QWidget& widget, const QRect& place, const QString& name,
                      Qt::MouseButton button = Qt::LeftButton);
    void clickAt(QWidget& widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton);
    void requireNoBox() const;
    Program& running();

    std::unique_ptr<QTemporaryDir> ownFolder_;
    std::unique_ptr<Program> program_;
    // The register from which the caller last filled the pick list: null if a bar or open() has done so
    // since, and none while the list is as it was found.
    std::optional<const survey::TableDef*> listedByCaller_;
};

}  // namespace morvel::test
