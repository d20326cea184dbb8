// The program as the driver runs it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "driver/fiber.h"
#include "shell/main_window.h"
#include "survey/session.h"

namespace morvel::test {

// The whole program, which runs only inside perform() and otherwise stands still where it waits for the
// user.
class Program {
public:
    Program(const QString& rootFolder, std::shared_ptr<store::FileSystem> files);
    ~Program();

    // Has the event loop carry out `action`, and returns when the program waits for the user again. The
    // action itself may not be over by then, so it must own all that it uses.
    void perform(std::function<void()> action);

    bool ended() const { return fiber_.ended(); }
    survey::Session& session() { return session_; }
    shell::MainWindow& window() { return window_; }

private:
    void aboutToWait();

    shell::Application& application_;
    survey::Session session_;
    shell::MainWindow window_;
    QObject context_;
    Fiber fiber_;
    int quietTurns_ = 0;
};

}  // namespace morvel::test
