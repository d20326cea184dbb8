#include "forms/gauge.h"

#include <QPainter>
#include <QPainterPath>

#include "forms/look.h"

namespace morvel::forms {
namespace {

constexpr int kShades = 64;        // of the leading column
constexpr int kSteps = 1'000'000;  // of the value that Qt keeps, for whoever reads it

}  // namespace

Gauge::Gauge(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, kSteps);
}

void Gauge::setShare(double done) {
    const bool unknown = done == kUnknown;
    setRange(0, unknown ? 0 : kSteps);
    if (unknown) {
        return;
    }
    share_ = qBound(0.0, done, 1.0);
    // Qt's own bar repaints only where the change would show in its own drawing, which is coarser.
    setValue(qRound(share_ * kSteps));
    if (filled() != drawn_) {
        update();
    }
}

QString Gauge::shareText(double done) {
    return done == kUnknown ? QString() : QString::number(qBound(0.0, done, 1.0) * 100, 'f', 1) + "%";
}

int Gauge::filled() const {
    return static_cast<int>(share_ * width() * kShades);
}

void Gauge::resizeEvent(QResizeEvent* event) {
    drawn_ = -1;
    QProgressBar::resizeEvent(event);
}

// Qt's own drawing goes first, also where ours covers it, so that Qt knows what was painted last and repaints
// only where its own bar would change, which ours then does too.
void Gauge::paintEvent(QPaintEvent* event) {
    QProgressBar::paintEvent(event);
    if (maximum() == 0) {
        drawn_ = -1;
        return;
    }
    drawn_ = filled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = height() / 2.0;
    QPainterPath groove;
    groove.addRoundedRect(rect(), radius, radius);
    painter.fillPath(groove, look::kAccentTint);
    const int whole = drawn_ / kShades;
    QPainterPath done;
    done.addRect(0, 0, whole, height());
    painter.fillPath(groove.intersected(done), look::kAccent);
    if (const int part = drawn_ % kShades) {
        QColor shade = look::kAccent;
        shade.setAlphaF(static_cast<float>(part) / kShades);
        QPainterPath edge;
        edge.addRect(whole, 0, 1, height());
        painter.fillPath(groove.intersected(edge), shade);
    }
}

}  // namespace morvel::forms
