/*
 * Makes the fonts of printed pages and draws the page number; the three public fonts go through
 * font() and so share its settings.
 */
#include "reports/type.h"

#include <QPainter>

#include "reports/document.h"

namespace morvel::reports::type {
namespace {

QFont font(const QStringList& families, double size) {
    QFont font(families);
    // A size in pixels does not depend on the resolution of the device. Qt takes it as a whole
    // number, hence the rounding.
    font.setPixelSize(qRound(size * kPoint));
    font.setHintingPreference(QFont::PreferNoHinting);  // so that a text measures the same on every device
    font.setStyleStrategy(QFont::PreferNoShaping);      // and as the sum of its letters
    font.setKerning(false);
    return font;
}

}  // namespace

QFont text(double size) {
    return font({"Noto Serif CJK SC", "SimSun"}, size);
}

QFont bold(double size) {
    QFont heavy = font({"Noto Sans CJK SC", "SimHei"}, size);
    heavy.setBold(true);
    return heavy;
}

QFont fixed(double size) {
    return font({"Noto Sans Mono CJK SC", "NSimSun"}, size);
}

void paintPageNumber(QPainter& painter, const QSizeF& pageSize, int page, int pageCount) {
    painter.setFont(text(8));
    // The box starts where the bottom margin does, clear of what is laid out above it.
    painter.drawText(QRectF(0, pageSize.height() - kMargin, pageSize.width(), 16 * kPoint), Qt::AlignCenter,
                     QString("第 %1 页  共 %2 页").arg(page + 1).arg(pageCount));
}

}  // namespace morvel::reports::type
