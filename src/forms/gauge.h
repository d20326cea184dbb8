// The gauge of a wait: how far a long run is.
#pragma once

#include <QProgressBar>

#include "survey/progress.h"

namespace morvel::forms {

// Draws the share that is done to a sixty-fourth of a pixel, its leading column shaded by the part of it that
// is filled, so that a run of hours still changes what the window shows several times a second; and it paints
// only when that changes. A step that cannot tell how far it is gets the bar that runs to and fro by itself.
//
//     Gauge gauge;
//     gauge.setShare(0.2531);                 // a fifth and more of the bar
//     label.setText(Gauge::shareText(0.2531));  // "25.3%"
class Gauge : public QProgressBar {
public:
    static constexpr double kUnknown = survey::Progress::kUnknownShare;

    explicit Gauge(QWidget* parent = nullptr);

    // From 0 to 1, or kUnknown.
    void setShare(double done);
    // In tenths of a per cent; empty for kUnknown.
    static QString shareText(double done);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // How many sixty-fourths of a pixel are filled.
    int filled() const;

    double share_ = 0;
    int drawn_ = -1;
};

}  // namespace morvel::forms
