// What the program paints while a test looks on.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include "shell/picture.h"

namespace morvel::test {

// Every paint while it lives: of a drawing by its name, of a label by its text. The program must have
// started (a Driver made), but may end and start again.
struct PaintWatch : QObject {
    PaintWatch() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* picture = dynamic_cast<shell::Picture*>(watched);
            const auto* label = qobject_cast<QLabel*>(watched);
            painted.append(picture ? picture->name() : label ? label->text() : QString());
        }
        return false;
    }

    QStringList painted;
};

}  // namespace morvel::test
