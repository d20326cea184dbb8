#include "shell/application.h"
#include "shell/box.h"
#include "shell/main_window.h"
#include "survey/session.h"

int main(int argc, char** argv) {
    using namespace morvel;

    shell::Application application(argc, argv);
    QString failure;
    try {
        survey::Session session(survey::Root::usualFolder());
        shell::MainWindow window(application, session);
        return application.exec();
    } catch (...) {
        failure = shell::describe(std::current_exception());
    }
    shell::showBox(nullptr, {.text = failure, .picture = "warning"});
    return 1;
}
