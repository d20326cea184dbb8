// What of a widget can be seen, in a window as low as at scale 2.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

namespace morvel::test {

// The main window at scale 2 on a screen of 1366×768 and of 1024×768, in pixels of the scale.
inline constexpr QSize kLowWindows[] = {{683, 384}, {512, 384}};

inline void resizeWindow(QWidget& window, QSize size) {
    window.showNormal();
    window.resize(size);
}

// The part of the widget, in global pixels, that neither a widget it lies in nor the window cuts off.
inline QRect inSight(const QWidget& widget) {
    QRect seen(widget.mapToGlobal(QPoint()), widget.size());
    for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
        seen &= QRect(outer->mapToGlobal(QPoint()), outer->size());
    }
    return seen;
}

}  // namespace morvel::test
