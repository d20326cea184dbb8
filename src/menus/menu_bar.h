// Shows one of the twelve menus on the main window's bar and runs the bars that the user chooses.
#pragma once

#include "menus/menu.h"

class QAction;
class QMenuBar;
class QWidget;

namespace morvel::forms {
class Desk;
}

namespace morvel::menus {

class MenuBar {
public:
    MenuBar(QMenuBar& bar, forms::Desk& desk, const Modules& modules);

    // Puts the menu's pads in the place of those that were there.
    void load(const QString& menu);

    // While busy, every pad but the help pad is skipped.
    void setBusy(bool busy);

private:
    QAction* add(QWidget& parent, const Bar& bar);

    QMenuBar& bar_;
    forms::Desk& desk_;
    const Modules& modules_;
    std::vector<QAction*> skipped_;
};

}  // namespace morvel::menus
