// The window around the forms.
#pragma once

#include <QString>

namespace morvel::forms {

// The main window as a form sees it: its title and menu, the manual, and the end of the program.
class Frame {
public:
    virtual ~Frame() = default;

    virtual void setTitle(const QString& title) = 0;
    virtual void loadMenu(const QString& menu) = 0;
    virtual void showHelp() = 0;
    // Ends the event loop, and with it the program.
    virtual void quit() = 0;
};

}  // namespace morvel::forms
