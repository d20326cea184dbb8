// The program's message boxes, titled "信息窗口" unless they say otherwise.
#pragma once

#include <QMessageBox>

namespace morvel::shell {

// What a message box says, with which picture and buttons, and which button Enter presses.
struct Box {
    QString text;
    QString picture = "information";  // or "question", "warning"
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton preset = QMessageBox::Ok;
    QString title = "信息窗口";
    QString name = {};  // its object name
};

// Shows a message box and returns the button that closed it; NoButton if the program ends meanwhile.
QMessageBox::StandardButton showBox(QWidget* parent, const Box& box);

}  // namespace morvel::shell
