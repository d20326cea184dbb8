// What the driver reads off the screen, and pictures of it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QImage;
class QWidget;

namespace morvel::shell {
class MainWindow;
}

namespace morvel::test {

// What the user sees.
struct Screen {
    QString title;
    bool busy = false;
    QString form;  // name of the form on top; empty when none is open
    QString caption;
    std::optional<QString> box;  // text of the message box
    QString note;                // text of the wait window
    // What cannot be read or reached: the main window where it passes the screen's free area, the buttons of
    // the form on top that show part of their caption or lie outside that area, and boxes that show part of
    // their text; by caption or text.
    QStringList cut;

    bool hasGrid = false;
    QStringList headers;
    QStringList groups;       // of each column: the group heading above its header, or empty
    QList<QStringList> rows;  // the first 200, as shown
    QList<std::pair<QString, int>> locked;
};

Screen readScreen(shell::MainWindow& window);

// Whether the whole window, frame and all, lies on the screen's free area.
bool isOnTheScreen(const QWidget& window);

// The main window with the boxes and popups that lie over it.
QImage photograph(shell::MainWindow& window);

}  // namespace morvel::test
