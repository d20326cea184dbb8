// The form that the program opens with.
#pragma once

#include "forms/form.h"

namespace morvel::shell {

class Picture;

// The start form `morvelhq`: the cover with one picture button for each kind of school, and the way out.
class StartForm : public forms::Form {
public:
    explicit StartForm(forms::Desk& desk);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* pictureButton(const QString& picture, Action action);
    void choose(const QString& letter);

    Picture* emblem_;
};

}  // namespace morvel::shell
