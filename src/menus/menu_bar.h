// Shows one of the twelve menus on the main window's bar and runs the bars that the user chooses. Where the
// bar is too narrow for all pads, they move closer together, so that none hides behind an extension button.
#pragma once

#include <QObject>

#include "menus/menu.h"

class QAction;
class QMenuBar;
class QWidget;

namespace morvel::forms {
class Desk;
}

namespace morvel::menus {

class MenuBar : public QObject {
public:
    MenuBar(QMenuBar& bar, forms::Desk& desk, const Modules& modules);

    // Puts the menu's pads in the place of those that were there.
    void load(const QString& menu);

    // While busy, every pad but the help pad is skipped.
    void setBusy(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(QWidget& parent, const Bar& bar);
    void setCompact(bool compact);
    void fit();

    QMenuBar& bar_;
    forms::Desk& desk_;
    const Modules& modules_;
    std::vector<QAction*> skipped_;
    int naturalWidth_ = 0;  // of the pads, with the usual room around them
};

}  // namespace morvel::menus
