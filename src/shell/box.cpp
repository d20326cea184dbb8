#include "shell/box.h"

#include <QApplication>
#include <QPushButton>

#include "forms/look.h"

namespace morvel::shell {

QMessageBox::StandardButton showBox(QWidget* parent, const Box& box) {
    QMessageBox window(QMessageBox::NoIcon, box.title, box.text, box.buttons, parent);
    window.setObjectName(box.name);
    window.setTextFormat(Qt::PlainText);
    window.setIconPixmap(forms::look::icon("controls/" + box.picture).pixmap(40));
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {{QMessageBox::Ok, "确定"},
                                                                            {QMessageBox::Cancel, "取消"},
                                                                            {QMessageBox::Yes, "是(&Y)"},
                                                                            {QMessageBox::No, "否(&N)"}};
    for (const auto& [which, caption] : captions) {
        if (QAbstractButton* button = window.button(which)) {
            button->setText(caption);
            button->setIcon({});
        }
    }
    window.setDefaultButton(box.preset);
    window.exec();

    // What follows may open a form, which must find the main window active to get the focus.
    if (parent) {
        parent->activateWindow();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return window.standardButton(window.clickedButton());
}

}  // namespace morvel::shell
