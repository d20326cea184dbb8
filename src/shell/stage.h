// Where the main window shows its forms.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <vector>

#include "shell/picture.h"

class QLabel;

namespace morvel::forms {
class Form;
}

namespace morvel::shell {

class BusyView;

// The inside of the main window: the background, the open forms one on top of the other, the panel of a long
// run and the wait window. Only the form on top takes input. Forms are shown here, not owned.
class Stage : public Picture {
public:
    Stage();

    void push(forms::Form& form);
    void remove(forms::Form& form);
    // Null when no form is open.
    forms::Form* top() const;

    // Paints the panel of a long run at once.
    void showBusy(const QString& picture);
    // Paints a few times a second at most, but the first report of a run and a report of another table than
    // the last one at once; a run without a picture gets its panel only if it lasts.
    void showProgress(const QString& table, double done);
    void hideBusy();
    bool hasBusyPicture() const;

    // Paints the wait window at once.
    void showNote(const QString& text);
    void hideNote();
    QString note() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // An open form.
    struct Layer {
        forms::Form* form;
        QPointer<QWidget> focus;  // where the focus was when another form covered this one
    };

    void arrange();
    void centre(QWidget& panel, QSize size);
    void paintNow();

    std::vector<Layer> layers_;
    QWidget* veil_;
    BusyView* busy_;
    QLabel* note_;
    QElapsedTimer sincePainted_;
    QString paintedTable_;
};

}  // namespace morvel::shell
