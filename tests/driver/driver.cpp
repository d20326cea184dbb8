#include "driver/driver.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "driver/finder.h"
#include "driver/program.h"
#include "forms/form.h"
#include "menus/modules.h"
#include "progs/entry/current_unit.h"
#include "shell/stage.h"
#include "store/error.h"
#include "survey/definitions.h"
#include "survey/session.h"

namespace morvel::test {
namespace {

// More forms and boxes than can lie on top of each other, even if closing one opens the next.
constexpr int kMostLayers = 50;
constexpr int kPollMs = 10;
// How long a window manager may take to place the main window once it shows, or to frame and show a box on a
// busy machine.
constexpr int kPlacingMs = 3000;
constexpr int kFramingMs = 20000;

QWindow* windowWithKeyboard(QWidget& main) {
    QWidget* modal = QApplication::activeModalWidget();
    return (modal ? modal : &main)->windowHandle();
}

QComboBox* comboAround(QWidget* widget) {
    while (widget && !qobject_cast<QComboBox*>(widget)) {
        widget = widget->parentWidget();
    }
    return qobject_cast<QComboBox*>(widget);
}

// The register from which a bar fills the pick list before it opens this form; or null.
const survey::TableDef* registerOffered(const QString& form, const forms::Args& args) {
    if (const survey::TableDef* table = survey::findTable(form.chopped(1))) {
        if (table->isRegister()) {
            return form.endsWith('a') ? table : nullptr;
        }
        return survey::findTable(table->registerCode);
    }
    const survey::TableDef* named = args.isFlag(0) ? nullptr : survey::findTable(args.text(0));
    return named && named->isRegister() ? named : nullptr;
}

// How an error names a widget: by its caption, else its object name, else its class.
QString nameOf(const QWidget& widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
        button && !button->text().isEmpty()) {
        return QString(button->text()).remove('&');
    }
    return widget.objectName().isEmpty() ? widget.metaObject()->className() : widget.objectName();
}

// Why a click at `point` of the widget would not land on it, as the user sees the screen; or nothing.
std::optional<QString> whyOutOfReach(const QWidget& widget, const QPoint& point) {
    const QPoint place = widget.mapToGlobal(point);
    for (const QWidget* outer = &widget; outer; outer = outer->parentWidget()) {
        if (!outer->rect().contains(outer->mapFromGlobal(place))) {
            return "it lies outside what " + nameOf(*outer) + " shows";
        }
    }
    if (!widget.screen()->availableGeometry().contains(place)) {
        return "it lies off the screen";
    }
    const QWidget* hit = widget.window()->childAt(widget.window()->mapFromGlobal(place));
    if (hit && hit != &widget && !widget.isAncestorOf(hit)) {
        return nameOf(*hit) + " covers it";
    }
    return std::nullopt;
}

// A button that a key has pressed shows itself down for a moment, and its own timer then clicks it. One that
// a dialog keeps down to show a mode, as a file dialog does its view's, has no such timer.
bool isBeingClicked(QAbstractButton* button) {
    return button->isDown() && !QAbstractEventDispatcher::instance()->registeredTimers(button).isEmpty();
}

// A pad that does not fit on the menu bar is offered by the bar's extension, "››", alone.
constexpr char kExtension[] = "››";

QToolButton* extensionOf(QMenuBar& bar) {
    auto* extension = bar.findChild<QToolButton*>("qt_menubar_ext_button", Qt::FindDirectChildrenOnly);
    return extension && extension->isVisible() && extension->menu() ? extension : nullptr;
}

bool isBehindExtension(QMenuBar& bar, QAction& pad) {
    const QToolButton* extension = extensionOf(bar);
    return extension && extension->menu()->actions().contains(&pad);
}

}  // namespace

Driver::Driver() : Driver(store::FileSystem::unsynced()) {}

Driver::Driver(std::shared_ptr<store::FileSystem> files)
    : ownFolder_(std::make_unique<QTemporaryDir>()),
      program_(std::make_unique<Program>(ownFolder_->filePath("Morvel"), std::move(files))) {
    awaitPlacement();
}

Driver::Driver(const QString& folder) : Driver(folder, std::make_shared<store::FileSystem>()) {}

Driver::Driver(const QString& folder, std::shared_ptr<store::FileSystem> files)
    : program_(std::make_unique<Program>(folder, std::move(files))) {
    awaitPlacement();
}

Driver::~Driver() = default;

// The user sees the main window where the window manager has put it, maximised, which may take a moment.
void Driver::awaitPlacement() {
    const QDeadlineTimer deadline(kPlacingMs);
    for (idle(); !isOnTheScreen(program_->window()) && !deadline.hasExpired(); idle()) {
        QTest::qSleep(kPollMs);
    }
}

void Driver::idle() {
    program_->perform([&window = program_->window()] {
        // Without a window manager nobody hands the keyboard back when a dialog closes.
        if (!QApplication::activeWindow() && !QApplication::activeModalWidget()) {
            window.activateWindow();
        }
    });
}

Screen Driver::state() {
    idle();
    awaitFraming();
    return readScreen(program_->window());
}

// A box or dialog is seen once the window manager has framed, placed and shown it; until then, the window
// system tells of a place and frame that the manager is still working out. Keys go where the manager has
// handed the keyboard, which it does a moment after a window shows or closes.
void Driver::awaitFraming() {
    const QDeadlineTimer deadline(kFramingMs);
    const auto unframed = [] {
        const QWidget* modal = QApplication::activeModalWidget();
        return (modal && modal->isVisible() && modal->windowHandle() &&
                !modal->windowHandle()->isExposed()) ||
               !QApplication::activeWindow();
    };
    while (!ended() && unframed() && !deadline.hasExpired()) {
        QTest::qSleep(kPollMs);
        idle();
    }
}

Screen Driver::click(const QString& text) {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        clickReached(*popup, popup->actionGeometry(&findBar(popup->actions(), text)), text);
        return state();
    }
    const QPointer<QWidget> control = &findControl(top(), text);
    const Screen screen = clickOn(*control);
    // As when Tab leads there, so that what is typed next replaces the field's text.
    const auto* combo = qobject_cast<QComboBox*>(control);
    if (QLineEdit* box = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(control)) {
        box->selectAll();
    }
    return screen;
}

Screen Driver::clickOn(QWidget& widget, Qt::MouseButton button) {
    closePopups();
    // A stretched check box answers only over its box and caption.
    const QPoint point(widget.inherits("QCheckBox") ? 8 : widget.width() / 2, widget.height() / 2);
    bringIntoSight(widget, point);
    clickReached(widget, {point, QSize(1, 1)}, nameOf(widget), button);
    return state();
}

Screen Driver::key(const QString& name) {
    const QKeySequence keys(name == "Enter" ? "Return" : name, QKeySequence::PortableText);
    if (keys.count() != 1 || keys[0].key() == Qt::Key_unknown) {
        throw DriverError("no such key: " + name);
    }
    const Qt::Key key = keys[0].key();
    const Qt::KeyboardModifiers modifiers = keys[0].keyboardModifiers();
    const bool printable = key < 0x7f && !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    const bool back = key == Qt::Key_Tab && modifiers == Qt::ShiftModifier;
    sendKey(back ? Qt::Key_Backtab : key, modifiers, printable ? QString(QChar(key)).toLower() : QString());
    // A message box shows its button pressed for a moment before it acts on the key.
    while (!ended() && std::ranges::any_of(top().findChildren<QAbstractButton*>(), isBeingClicked)) {
        QTest::qSleep(kPollMs);
        idle();
    }
    return state();
}

Screen Driver::type(const QString& text) {
    for (const char32_t letter : text.toUcs4()) {
        if (letter == '\n' || letter == '\t') {
            sendKey(letter == '\n' ? Qt::Key_Return : Qt::Key_Tab, Qt::NoModifier, {});
        } else {
            const int key = letter < 0x7f ? static_cast<int>(QChar::toUpper(letter)) : Qt::Key_unknown;
            sendKey(key, Qt::NoModifier, QString::fromUcs4(&letter, 1));
        }
    }
    return state();
}

Screen Driver::pick(const QString& value) {
    QWidget* focused = QApplication::focusWidget();
    if (QComboBox* combo = comboAround(focused)) {
        running().perform([combo] {
            if (!combo->view()->isVisible()) {
                combo->showPopup();
            }
        });
        const QModelIndex entry = findEntry(*combo->view(), value).siblingAtColumn(combo->modelColumn());
        running().perform([combo, entry] { combo->view()->setCurrentIndex(entry); });
        // To the list alone: the Enter that closes it would also move the form's focus on.
        const QPointer<QWidget> list = combo->view();
        for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
            running().perform([type, list] {
                QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
                if (list && list->isVisible()) {
                    QApplication::sendEvent(list, &enter);
                }
            });
        }
        return state();
    }
    auto* list = qobject_cast<QAbstractItemView*>(focused);
    if (!list) {
        throw DriverError("no combo or list has the focus");
    }
    const QModelIndex entry = findEntry(*list, value);
    running().perform([list, entry] { list->scrollTo(entry); });
    clickReached(*list->viewport(), list->visualRect(entry).intersected(list->viewport()->rect()), value);
    return state();
}

Screen Driver::menu(const QStringList& prompts) {
    requireNoBox();
    closePopups();
    QMenuBar& bar = *running().window().menuBar();
    const bool throughExtension = prompts.value(0) == kExtension;
    // The whole path is found first, so that a wrong one leaves no popup open.
    QList<QAction*> path;
    for (const QString& prompt : prompts.mid(throughExtension ? 1 : 0)) {
        const QWidget* holder = path.isEmpty() ? static_cast<QWidget*>(&bar) : path.last()->menu();
        path.append(&findBar(holder ? holder->actions() : QList<QAction*>(), prompt));
        if (QMenu* popup = path.last()->menu(); popup && popup->isEmpty()) {
            running().perform([popup] { emit popup->aboutToShow(); });
        }
    }
    if (path.isEmpty() || path.last()->menu()) {
        throw DriverError("not a bar: " + prompts.join(" / "));
    }
    const QString pad = prompts.value(throughExtension ? 1 : 0);
    if (isBehindExtension(bar, *path.first()) != throughExtension) {
        throw DriverError(throughExtension ? pad + " is on the menu bar, not behind " + kExtension
                                           : pad + " lies behind the menu bar's " + kExtension);
    }
    listedByCaller_ = nullptr;
    // Each popup on the way, with the bar to choose in it.
    QList<std::pair<QMenu*, QAction*>> steps;
    if (throughExtension) {
        QToolButton& extension = *extensionOf(bar);
        clickOn(extension);
        steps.append({extension.menu(), path.first()});
    } else {
        clickReached(bar, bar.actionGeometry(path.first()), pad);
    }
    for (qsizetype step = 1; step < path.size(); ++step) {
        steps.append({path[step - 1]->menu(), path[step]});
    }
    for (const auto& [popup, next] : steps) {
        if (!popup->isVisible()) {  // a key would go elsewhere
            closePopups();
            throw DriverError("the popup that holds " + next->text().remove('&') + " did not open");
        }
        running().perform([popup, next] { popup->setActiveAction(next); });
        if (!next->menu() || !next->menu()->isVisible()) {
            sendKey(Qt::Key_Return, Qt::NoModifier, {});
        }
    }
    return state();
}

Screen Driver::open(const QString& form, const forms::Args& args) {
    if (running().window().modules().contains(form)) {
        requireBarArguments(form, args);
        closeEverything();
        supplyPickList(form, args);
    }
    return run(form, args);
}

Screen Driver::run(const QString& program, const forms::Args& args) {
    shell::MainWindow& window = running().window();
    if (!window.modules().contains(program)) {
        throw DriverError("no such module: " + program);
    }
    requireBarArguments(program, args);
    requireNoBox();
    closePopups();
    if (menus::Modules::bareName(program).startsWith("combtem")) {
        listedByCaller_ = survey::findTable(args.text(0));
    }
    running().perform([&window, program, args] { window.runAsBar(program, args); });
    return state();
}

QList<QStringList> Driver::tree(const QString& menu) {
    return menus::leafBars(menus::loadMenu(menu, running().window().modules(), session().setting("office")));
}

Screen Driver::shot(const QString& file) {
    const Screen screen = state();
    if (!photograph(program_->window()).save(file, "PNG")) {
        throw DriverError("cannot write " + file);
    }
    return screen;
}

Screen Driver::enter(const QString& kind, const QString& level, const QString& tables) {
    click(kind);
    if (tables.startsWith("学校")) {  // Each choice may have to enable the other.
        click(tables);
    }
    click(level);
    click(tables);
    return click("确定");
}

survey::Session& Driver::session() {
    return program_->session();
}

QString Driver::folder() const {
    return program_->session().root().folder();
}

QWidget& Driver::top() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return *modal;
    }
    shell::MainWindow& window = program_->window();
    return window.stage().top() ? static_cast<QWidget&>(*window.stage().top()) : window;
}

bool Driver::ended() const {
    return program_->ended();
}

Program& Driver::running() {
    if (ended()) {
        throw DriverError("the program has ended");
    }
    return *program_;
}

void Driver::requireNoBox() const {
    if (QApplication::activeModalWidget()) {
        throw DriverError("a message box is up");
    }
}

void Driver::requireBarArguments(const QString& program, const forms::Args& args) {
    // A module cannot do without the names that it is given; words that it only shows may be left out.
    const menus::Signature& signature = running().window().modules().signature(program);
    const auto named = std::ranges::find_if(signature.rbegin(), signature.rend(),
                                            [](menus::Arg arg) { return arg != menus::Arg::Free; });
    const auto needed = static_cast<int>(signature.rend() - named);
    if (args.size() < needed) {
        throw DriverError(QString("%1 needs at least %2 of its arguments, as a bar passes them; given %3")
                              .arg(program)
                              .arg(needed)
                              .arg(args.size()));
    }
}

void Driver::bringIntoSight(QWidget& widget, const QPoint& point) {
    for (QWidget* inner = &widget; inner->parentWidget(); inner = inner->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(inner->parentWidget()->parentWidget());
        if (!area || area->viewport() != inner->parentWidget() || area->widget() != inner) {
            continue;
        }
        // As much of the widget as the view can show around the point.
        const QPoint spot = widget.mapTo(inner, point);
        const QSize margins = (widget.size() / 2).boundedTo(area->viewport()->size() / 2);
        running().perform([area = QPointer(area), spot, margins] {
            if (area) {
                area->ensureVisible(spot.x(), spot.y(), margins.width(), margins.height());
            }
        });
    }
}

void Driver::supplyPickList(const QString& form, const forms::Args& args) {
    const survey::TableDef* units = registerOffered(menus::Modules::bareName(form), args);
    if (units && (listedByCaller_.value_or(units) != units || entry::pickList(session()).empty())) {
        try {
            entry::rebuildPickList(session(), *units);
        } catch (const Error&) {
            return;  // The form is to tell of a register that cannot be read.
        }
        listedByCaller_ = nullptr;
    }
}

void Driver::closePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        running().perform([popup] { popup->close(); });
    }
}

void Driver::closeEverything() {
    for (int layer = 0; layer < kMostLayers; ++layer) {
        closePopups();
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            running().perform([dialog] { dialog->reject(); });
        } else if (forms::Form* form = program_->window().stage().top()) {
            running().perform([form] { form->leave(); });
        } else {
            return;
        }
    }
    throw DriverError("the open forms do not close");
}

void Driver::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // Press and release apart, as the press may bring up a box, and the release then belongs to that.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        Program& program = type == QEvent::KeyPress ? running() : *program_;
        program.perform([=, &main = program.window()] {
            qt_handleKeyEvent(windowWithKeyboard(main), type, key, modifiers, text);
        });
    }
}

void Driver::clickReached(QWidget& widget, const QRect& place, const QString& name, Qt::MouseButton button) {
    const std::optional<QString> why = place.isEmpty() ? "it lies outside what " + nameOf(widget) + " shows"
                                                       : whyOutOfReach(widget, place.center());
    if (why) {
        throw DriverError("out of reach: " + name + ", as " + *why);
    }
    clickAt(widget, place.center(), button);
}

void Driver::clickAt(QWidget& widget, const QPoint& point, Qt::MouseButton button) {
    const QPointer<QWindow> window = widget.window()->windowHandle();
    const QPoint place = widget.mapTo(widget.window(), point);
    running().perform([=] { QTest::mousePress(window.data(), button, {}, place); });
    program_->perform([=] {
        if (window) {
            QTest::mouseRelease(window.data(), button, {}, place);
        }
    });
}

}  // namespace morvel::test
