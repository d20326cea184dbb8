// What the user sees while a long run works.
#pragma once

#include <QFrame>

class QLabel;

namespace morvel::forms {
class Gauge;
}

namespace morvel::shell {

class Picture;

// The panel of a long run: its busy picture, the table in hand and how far the run is.
class BusyView : public QFrame {
public:
    explicit BusyView(QWidget* parent);

    // Starts over under a picture, or under none when the name is empty.
    void start(const QString& picture);
    // `done` runs from 0 to 1, or is survey::Progress::kUnknownShare.
    void setProgress(const QString& table, double done);
    bool hasPicture() const;

private:
    Picture* picture_;
    forms::Gauge* bar_;
    QLabel* table_;
    QLabel* share_;
};

}  // namespace morvel::shell
