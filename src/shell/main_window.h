// The main window.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <memory>
#include <vector>

#include "forms/desk.h"
#include "menus/menu_bar.h"
#include "menus/modules.h"
#include "shell/input_router.h"

class QEventLoop;

namespace morvel::shell {

class Application;
class Stage;
struct Box;

// The one window of the program, and the desk on which its forms and bars work.
//
//     survey::Session session(survey::Root::usualFolder());
//     MainWindow window(application, session);
//     application.exec();  // begins with the start form
class MainWindow : public QMainWindow, public forms::Desk {
public:
    MainWindow(Application& application, survey::Session& session);
    ~MainWindow() override;

    Stage& stage() const { return *stage_; }
    const menus::Modules& modules() const { return modules_; }
    // Sets the busy flag and runs a module under guard, as a bar does.
    void runAsBar(const QString& module, const forms::Args& args);

    survey::Session& session() override { return session_; }
    void run(const QString& module, const forms::Args& args = {}) override;
    void show(std::unique_ptr<forms::Form> form) override;
    void showAndWait(forms::Form& form) override;
    void remove(forms::Form& form) override;

    void inform(const QString& text) override;
    void warn(const QString& text, const QString& title = "信息窗口") override;
    bool confirm(const QString& text, forms::Answer preset) override;
    bool ask(const QString& text, forms::Answer preset) override;
    forms::Answer askOrCancel(const QString& text) override;
    void informAfterwards(const QString& text, const QString& item) override;
    void note(const QString& text) override;

    void longRun(const QString& picture, const std::function<void()>& work) override;
    void guard(const std::function<void()>& action) override;

    void setTitle(const QString& title) override { setWindowTitle(title); }
    void loadMenu(const QString& menu) override;
    void showHelp() override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool openOnDesktop(const QString& target) override;
    void quit() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addOwnModules();
    void startUp();
    void present(forms::Form& form);
    int answerTo(const Box& box);
    void tellWhatWasKept();
    void endRunInFailure(const QString& failure);
    void errhand(const QString& failure);
    void catchStray(const QString& failure, bool inPainting);
    void rest();
    bool openOnDesktop(const QString& target, const std::function<void()>& lateFailure);

    Application& application_;
    survey::Session& session_;
    menus::Modules modules_ = menus::allModules();
    menus::MenuBar menu_;
    Stage* stage_;
    InputRouter router_;

    std::vector<std::unique_ptr<forms::Form>> forms_;  // those left since the last rest() are still here
    QHash<const forms::Form*, QEventLoop*> waiting_;
    QString running_;    // the innermost module that is running
    QString lastShown_;  // names a form that another one opens
    QMap<QString, QStringList> afterwards_;
    bool inMenu_ = false;  // whether the user falls back on a menu when the last form closes
    bool stranded_ = false;
};

}  // namespace morvel::shell
