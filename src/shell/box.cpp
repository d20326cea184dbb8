#include "shell/box.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "forms/look.h"
#include "shell/untitled.h"

namespace morvel::shell {
namespace {

constexpr int kWidestLine = 620;

// Left to itself a box is narrow, and often puts a last letter on a line of its own. This gives the longest
// paragraph one line if it can, or else lines of nearly equal length.
void widen(QLabel& text) {
    text.ensurePolished();
    const QFontMetrics metrics = text.fontMetrics();
    const int longest = metrics.size(0, text.text()).width();
    const int lines = longest / kWidestLine + 1;
    const QMargins padding = text.contentsMargins();
    text.setMinimumWidth(longest / lines + metrics.height() + padding.left() + padding.right());
}

}  // namespace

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
    if (auto* text = window.findChild<QLabel*>("qt_msgbox_label")) {
        widen(*text);
    }
    window.setDefaultButton(box.preset);
    if (box.title.isEmpty()) {
        showNoTitle(window);
    }
    window.exec();

    // What follows may open a form, which must find the main window active to get the focus.
    if (parent) {
        parent->activateWindow();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return window.standardButton(window.clickedButton());
}

}  // namespace morvel::shell
