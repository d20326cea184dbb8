/*
 * Renders a named SVG drawing into a pixmap of the widget's size in device pixels and paints from
 * that until the name or the size changes.
 */
#include "shell/picture.h"

#include <QPainter>
#include <QSvgRenderer>

#include "forms/look.h"

namespace morvel::shell {

Picture::Picture(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {}

void Picture::setName(const QString& name) {
    name_ = name;
    rendered_ = {};
    update();
}

QSize Picture::sizeHint() const {
    return QSvgRenderer(forms::look::picturePath(name_)).defaultSize();
}

void Picture::paintEvent(QPaintEvent*) {
    if (const QSize pixels = size() * devicePixelRatioF(); rendered_.size() != pixels) {
        rendered_ = QPixmap(pixels);
        rendered_.setDevicePixelRatio(devicePixelRatioF());
        rendered_.fill(Qt::transparent);
        QSvgRenderer drawing(forms::look::picturePath(name_));
        // A 100 by 100 drawing in a 300 by 200 widget grows to 300 by 300 and is placed at y =
        // -100, so its top is cut off.
        const QSizeF cover = QSizeF(drawing.defaultSize()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        QPainter painter(&rendered_);
        drawing.render(&painter, {QPointF((width() - cover.width()) / 2, height() - cover.height()), cover});
    }
    QPainter(this).drawPixmap(0, 0, rendered_);
}

}  // namespace morvel::shell
