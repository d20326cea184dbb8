/*
 * Runs the program's event loop on a fiber, so that a test and the program take turns on one
 * thread. perform() queues an action and resumes the fiber; the loop carries it out, and
 * aboutToWait(), called when the loop is about to block, suspends the fiber again after some
 * settling turns.
 */
#include "driver/program.h"

#include <QAbstractEventDispatcher>
#include <QTemporaryFile>
#include <QTimer>

#include "shell/application.h"

namespace morvel::test {
namespace {

// Turns of the event loop that a command is given for what it has posted, and for what that posts in turn.
constexpr int kSettlingTurns = 8;

constexpr char kScreen[] = R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,
    "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

// Qt allows one application for each process, so it is made once and outlives every test.
shell::Application& application() {
    static shell::Application* const instance = [] {
        static int argc = 1;
        static char name[] = "morvel";
        static char* argv[] = {name, nullptr};
        QTemporaryFile screen;
        if (qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen") == "offscreen" && screen.open()) {
            screen.write(kScreen);
            screen.flush();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
        }
        static const QtMessageHandler usual = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (!text.startsWith("This plugin does not support") && !text.contains("XDG_RUNTIME_DIR")) {
                    usual(type, context, text);
                }
            });
        auto* made = new shell::Application(argc, argv);
        // The configuration file is deleted when this lambda returns, so the variable must not go
        // on naming it.
        if (screen.isOpen()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        return made;
    }();
    return *instance;
}

}  // namespace

Program::Program(const QString& rootFolder, std::shared_ptr<store::FileSystem> files)
    : application_(application()),
      session_(rootFolder, std::move(files)),
      window_(application_, session_),
      fiber_([] { QApplication::exec(); }) {
    // Connected before the first resume(), which comes back only when aboutToWait() suspends or
    // the loop ends.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context_,
                     [this] { aboutToWait(); });
    fiber_.resume();
}

Program::~Program() {
    // Freeing the fiber's stack unwinds nothing, so the body must return first; it may wait again
    // on its way out, hence the loop.
    while (!ended()) {
        perform([] { QApplication::exit(); });
    }
}

void Program::perform(std::function<void()> action) {
    QMetaObject::invokeMethod(&context_, std::move(action), Qt::QueuedConnection);
    fiber_.resume();
}

void Program::aboutToWait() {
    // The first 8 calls only wake the loop for another turn; the ninth suspends. Once resumed, it
    // wakes the loop too, which then takes up the queued action.
    if (++quietTurns_ > kSettlingTurns) {
        quietTurns_ = 0;
        fiber_.suspend();
    }
    QAbstractEventDispatcher::instance()->wakeUp();
}

}  // namespace morvel::test
