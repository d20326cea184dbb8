/*
 * Runs modules by name, shows the forms they open and reports what goes wrong. run() finds the
 * module, present() puts its form on the stage, and remove() takes it off again. guard() is where
 * exceptions end: they become a box at once or a message kept until the action is over. Forms
 * handed to show() stay in forms_ after they close, until rest() runs from the main event loop.
 * rest() also decides, from inMenu_ and stranded_, whether the user falls back on the menu or on
 * the start form.
 */
#include "shell/main_window.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>

#include "forms/form.h"
#include "forms/look.h"
#include "menus/menu.h"
#include "shell/adult_education_form.h"
#include "shell/application.h"
#include "shell/box.h"
#include "shell/exit_form.h"
#include "shell/level_form.h"
#include "shell/runtime_files.h"
#include "shell/stage.h"
#include "shell/start_form.h"
#include "store/file_system.h"
#include "survey/refusal.h"
#include "survey/session.h"
#include "survey/system_title.h"

namespace morvel::shell {

using forms::Answer;
using forms::Args;
using forms::Form;

MainWindow::MainWindow(Application& application, survey::Session& session)
    : application_(application),
      session_(session),
      menu_(*menuBar(), *this, modules_),
      stage_(new Stage),
      router_(*this, *stage_) {
    addOwnModules();
    setWindowTitle(survey::kSystemTitle);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    setContextMenuPolicy(Qt::NoContextMenu);
    setCentralWidget(stage_);
    menuBar()->hide();
    // Any screen, at any scale: a form that the window cannot hold scrolls.
    resize(QSize(1366, 768).boundedTo(screen()->availableGeometry().size()));

    session_.progress().listen([this](const QString& table, double done) {
        // Progress may be reported from a worker thread, and widgets may be touched from the GUI
        // thread alone, so reports from elsewhere are dropped.
        if (QThread::currentThread() == thread()) {
            stage_->showProgress(table, done);
        }
    });
    session_.onBusyChanged([this](bool busy) { menu_.setBusy(busy); });
    application_.onStrayFailure(std::bind_front(&MainWindow::catchStray, this));
    showMaximized();
    activateWindow();
    // Put off until the event loop runs, because starting up may open boxes and a form, and the
    // constructor should have returned by then.
    QTimer::singleShot(0, this, [this] { guard([this] { startUp(); }); });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // Level 1 is the main loop. In a nested loop, such as that of a box or of showAndWait(),
        // the code of a form may still be on the stack, and rest() would destroy forms under it.
        if (thread()->loopLevel() == 1) {
            rest();
        }
    });
}

MainWindow::~MainWindow() {
    // The loop ends because leave() takes the form off the stage; a form that stayed there would
    // keep it going for ever.
    while (Form* form = stage_->top()) {
        form->leave();
    }
    // These callbacks hold a pointer to this window, while the application and the session outlive
    // it.
    application_.onStrayFailure({});
    session_.progress().listen({});
    session_.onBusyChanged({});
}

void MainWindow::addOwnModules() {
    modules_.add("morvelhq", [this](Desk&, const Args&) {
        // Cleared before the form opens, so that a failure on the way strands the user and rest()
        // brings the start form back.
        inMenu_ = false;
        open<StartForm>();
    });
    modules_.add("morvelhq1", [this](Desk&, const Args&) {
        inMenu_ = false;
        open<LevelForm>();
    });
    modules_.add("exit", [](Desk& desk, const Args&) { openExitForm(desk); });
    modules_.add("crvodu1", [](Desk& desk, const Args&) { openAdultEducationForm(desk); });
    for (const QString& menu : menus::menuNames()) {
        modules_.add(menu, [menu](Desk& desk, const Args&) { desk.loadMenu(menu); });
    }
}

void MainWindow::startUp() {
    guard([this] { takeRuntimeFiles(*this); });
    guard([this] { session_.root().makeWorkingFolders(); });
    run("morvelhq");
}

void MainWindow::runAsBar(const QString& module, const Args& args) {
    inMenu_ = true;
    session_.setBusy(true);
    guard([&] { run(module, args); });
}

void MainWindow::run(const QString& module, const Args& args) {
    // The former name returns even when the module throws, so a module run from within another
    // leaves the outer name in place.
    const QScopedValueRollback running(running_, menus::Modules::bareName(module));
    modules_.find(module)(*this, args);
}

void MainWindow::present(Form& form) {
    if (form.objectName().isEmpty()) {
        // A form without a name takes that of the running module. One opened later, say from a
        // button when no module is running, takes the name of the form shown before it.
        form.setObjectName(running_.isEmpty() ? lastShown_ : running_);
    }
    lastShown_ = form.objectName();
    session_.setBusy(true);
    stage_->push(form);
    // The form may already have been left while it was being pushed.
    if (form.isOpen()) {
        form.opened();
    }
}

void MainWindow::show(std::unique_ptr<Form> form) {
    // The window owns this form from here on; a form given to showAndWait() stays with the caller.
    forms_.push_back(std::move(form));
    present(*forms_.back());
}

void MainWindow::showAndWait(Form& form) {
    QEventLoop loop;
    // Entered before the form is presented, so that remove() finds the loop whenever the form is
    // left.
    waiting_.insert(&form, &loop);
    // Runs on an exception too, so the stage and waiting_ do not keep a pointer to a form that its
    // caller is about to destroy.
    const auto close = qScopeGuard([&] {
        form.leave();
        waiting_.remove(&form);
    });
    stage_->hideBusy();
    present(form);
    // Quitting a loop that has not started has no effect, so waiting for a form that has already
    // closed would not end.
    if (form.isOpen()) {
        loop.exec();
    }
}

void MainWindow::remove(Form& form) {
    stage_->remove(form);
    if (QEventLoop* loop = waiting_.value(&form)) {
        loop->quit();
    }
}

int MainWindow::answerTo(const Box& box) {
    // The picture of a long run stays up behind the box; a plain progress view goes.
    if (!stage_->hasBusyPicture()) {
        stage_->hideBusy();
    }
    return showBox(this, box);
}

void MainWindow::inform(const QString& text) {
    answerTo({.text = text});
}

void MainWindow::warn(const QString& text, const QString& title) {
    answerTo({.text = text, .picture = "warning", .title = title});
}

bool MainWindow::confirm(const QString& text, Answer preset) {
    const auto button = preset == Answer::Yes ? QMessageBox::Ok : QMessageBox::Cancel;
    return answerTo({text, "question", QMessageBox::Ok | QMessageBox::Cancel, button}) == QMessageBox::Ok;
}

bool MainWindow::ask(const QString& text, Answer preset) {
    const auto button = preset == Answer::Yes ? QMessageBox::Yes : QMessageBox::No;
    return answerTo({text, "question", QMessageBox::Yes | QMessageBox::No, button}) == QMessageBox::Yes;
}

Answer MainWindow::askOrCancel(const QString& text) {
    const auto buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const int answer = answerTo({text, "question", buttons, QMessageBox::No});
    // Whatever is neither Yes nor No counts as Cancel.
    return answer == QMessageBox::Yes ? Answer::Yes : answer == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void MainWindow::informAfterwards(const QString& text, const QString& item) {
    // Messages are gathered by text: one text with the items A, B and A again ends as a single
    // paragraph that lists A、B.
    if (QStringList& items = afterwards_[text]; !items.contains(item)) {
        items.append(item);
    }
}

void MainWindow::tellWhatWasKept() {
    // Emptied before the box opens, so a message that arrives while it is up starts a new
    // collection and is not lost.
    const auto kept = std::exchange(afterwards_, {});
    QStringList paragraphs;
    for (const auto& [text, items] : kept.asKeyValueRange()) {
        paragraphs.append((text + "\n" + items.join("、")).trimmed());
    }
    inform(paragraphs.join("\n\n"));
}

void MainWindow::note(const QString& text) {
    text.isEmpty() ? stage_->hideNote() : stage_->showNote(text);
}

void MainWindow::longRun(const QString& picture, const std::function<void()>& work) {
    // The scope guard clears the progress and the picture when the work throws as well, and does
    // so before an enclosing guard() sees the exception.
    const auto end = qScopeGuard([this] {
        session_.progress().setPart(0, 1);
        stage_->hideBusy();
    });
    stage_->showBusy(picture);
    work();
}

void MainWindow::guard(const std::function<void()>& action) {
    // Filled in the handler but shown after it, so the exception is already released when the box
    // runs its own event loop. A null string means that nothing failed.
    QString failure;
    try {
        action();
        // Inside the try, so that a failure to save is reported like a failure of the action
        // itself.
        session_.messages().save();
    } catch (const Refusal& refusal) {
        endRunInFailure(refusal.message());
        // A refusal is no breakdown: it is told below with the other kept messages, and errhand()
        // is not run.
        informAfterwards(refusal.message(), {});
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!failure.isNull()) {
        endRunInFailure(failure);
        errhand(failure);
    }
    if (!stage_->hasBusyPicture()) {
        stage_->hideBusy();
    }
    if (!afterwards_.isEmpty()) {
        tellWhatWasKept();
    }
}

// The box tells of the failure in any case; lines that cannot be written now wait for the next save.
void MainWindow::endRunInFailure(const QString& failure) {
    try {
        session_.messages().fail(failure);
    } catch (...) {
    }
}

// Unwinding has already dropped the transaction in hand, and rest() sees to the busy flag.
void MainWindow::errhand(const QString& failure) {
    stage_->hideBusy();
    stage_->hideNote();
    session_.progress().setPart(0, 1);
    answerTo({.text = failure, .picture = "warning", .name = "errhand"});
    // Without a menu to fall back on, rest() opens the start form once no form is left.
    stranded_ = !inMenu_;
}

void MainWindow::catchStray(const QString& failure, bool inPainting) {
    const QPointer<Form> culprit = inPainting ? stage_->top() : nullptr;
    // The failure comes from the middle of an event, perhaps a paint event, where a box must not
    // open; the timer shows it from the event loop.
    QTimer::singleShot(0, this, [this, failure, inPainting, culprit] {
        if (inPainting) {
            // A form that fails to paint may fail several times before the timer fires. The first
            // call closes it, and the later ones find it closed and stay silent, so the user gets
            // one box.
            if (!culprit || !culprit->isOpen()) {
                return;
            }
            culprit->leave();
        }
        errhand(failure);
    });
}

// Runs when no event is in hand, so no code of a closed form is running any more.
void MainWindow::rest() {
    std::erase_if(forms_, [](const auto& form) { return !form->isOpen(); });
    stage_->hideBusy();
    // A read that failed where no one asked after it, as the rows of a list drawn from a table that another
    // program cut short: what the form shows of it may be zeros, so it goes, and the user is told which
    // table.
    if (const std::optional<QString> failure = store::untoldReadFailure()) {
        const QPointer<Form> shown = stage_->top();
        QTimer::singleShot(0, this, [this, failure = *failure, shown] {
            if (shown && shown->isOpen()) {
                shown->leave();
            }
            errhand(failure);
        });
        // The posted call sets stranded_, and the following rest() settles the busy flag and the
        // start form.
        return;
    }
    // Reset even when a form is still open, so an old failure does not bring up the start form
    // after that form is closed normally.
    const bool stranded = std::exchange(stranded_, false);
    if (stage_->top()) {
        return;
    }
    if (inMenu_) {
        session_.setBusy(false);
    } else if (stranded) {
        run("morvelhq");
    }
}

void MainWindow::loadMenu(const QString& menu) {
    menu_.load(menu);
    // Set after the load, so a menu that fails to load does not count as one to fall back on.
    inMenu_ = true;
}

void MainWindow::showHelp() {
    const QString manual = session_.root().path("help/zunda.html");
    if (!QFile::exists(manual)) {
        inform(QString("帮助文件 %1 不存在。").arg(session_.root().shown(manual)));
        return;
    }
    // The clerk opens it by hand then, so the message names the folder where it really lies.
    const QString refusal =
        QString("无法启动浏览器，请自行打开帮助文件 %1。").arg(QDir::toNativeSeparators(manual));
    // At most one of the two messages appears: the callback is used only when the call has
    // returned true.
    if (!openOnDesktop(manual, [this, refusal] { inform(refusal); })) {
        inform(refusal);
    }
}

namespace {

void prepare(QProcess& process, const QString& program, const QStringList& arguments) {
    // The path is empty when the program is not found; both callers test for that before they
    // start it.
    process.setProgram(QStandardPaths::findExecutable(program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

bool succeeded(const QProcess& process) {
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

bool MainWindow::startProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    prepare(process, program, arguments);
    return !process.program().isEmpty() && process.startDetached();
}

bool MainWindow::openOnDesktop(const QString& target) {
    return openOnDesktop(target, {});
}

// The opener hands the target on and ends at once, with a failure where the desktop has no program for it.
// One that is still at work after the wait is taken at its word, and left to end in its own time; should it
// fail in the end, `lateFailure` runs then.
bool MainWindow::openOnDesktop(const QString& target, const std::function<void()>& lateFailure) {
    constexpr int kWait = 3000;  // ms
    auto process = std::make_unique<QProcess>();
    prepare(*process, "xdg-open", {target});
    if (process->program().isEmpty()) {
        return false;
    }
    process->start();
    if (!process->waitForStarted(kWait)) {
        return false;
    }
    // waitForFinished() also returns false for a process that has already ended, hence the look at
    // its state. Together the two waits can hold the window up for six seconds.
    if (!process->waitForFinished(kWait) && process->state() != QProcess::NotRunning) {
        // Destroying a running QProcess kills it, so this one is released and deletes itself when
        // it finishes. deleteLater() waits for the event loop, so the second handler can still
        // read the exit code.
        QProcess* lingering = process.release();
        connect(lingering, &QProcess::finished, lingering, &QObject::deleteLater);
        if (lateFailure) {
            connect(lingering, &QProcess::finished, this, [this, lingering, lateFailure] {
                if (!succeeded(*lingering)) {
                    guard(lateFailure);
                }
            });
        }
        return true;
    }
    return succeeded(*process);
}

void MainWindow::quit() {
    while (Form* form = stage_->top()) {
        form->leave();
    }
    Application::exit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // The way out is the exit form.
}

// The window offers no minimise button, but a window manager may draw one anyway; minimised, it would leave
// the clerk a screen with nothing to click.
void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Restored from the event loop, after the change to minimised has been fully handled.
        QTimer::singleShot(0, this, [this] {
            showMaximized();
            activateWindow();
        });
    }
}

}  // namespace morvel::shell
