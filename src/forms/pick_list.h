// A list to pick from.
#pragma once

#include <QListWidget>

namespace morvel::forms {

// A list from which the user picks one entry, or ticks any number, by mouse or with the space bar.
class PickList : public QListWidget {
public:
    enum class Mode { One, Many };

    PickList(const QStringList& entries, Mode mode);

    // The positions of what is picked, ascending.
    QList<int> picked() const;
    void tickAll(bool ticked);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Mode mode_;
};

}  // namespace morvel::forms
