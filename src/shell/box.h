#pragma once

#include <QMessageBox>

namespace morvel::shell {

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
