/*
 * Opens the session and the main window, and turns an exception that escapes them into a warning
 * box and exit code 1. Started with store::kAfterLostMapping, it shows a message and ends before
 * opening a session.
 */
#include "shell/application.h"
#include "shell/box.h"
#include "shell/main_window.h"
#include "store/file_system.h"
#include "survey/session.h"

int main(int argc, char** argv) {
    using namespace morvel;

    shell::Application application(argc, argv);
    if (application.arguments().contains(store::kAfterLostMapping)) {
        shell::showBox(nullptr,
                       {.text = "正在使用的数据文件被别的程序改动，或所在的磁盘已断开，系统已退出。\n"
                                "请重新启动，并核对最近输入的数据。拷贝或恢复数据文件之前，请先退出本系统。",
                        .picture = "warning"});
        return 1;
    }
    store::restartOnLostMapping();
    QString failure;
    try {
        survey::Session session(survey::Root::usualFolder());
        // Declared after the session, so it is destroyed first; its destructor still uses the
        // session.
        shell::MainWindow window(application, session);
        return application.exec();
    } catch (...) {
        failure = shell::describe(std::current_exception());
    }
    shell::showBox(nullptr, {.text = failure, .picture = "warning"});
    return 1;
}
