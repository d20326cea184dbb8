/*
 * Keeps the chosen code apart from the list's entries, so that the list can be thrown away and
 * filled again on focus. The placeholder shows the value whenever the list has no entry for it.
 */
#include "shell/area_combo.h"

#include <QAbstractItemView>
#include <QFocusEvent>

namespace morvel::shell {
namespace {

QString entry(const Area& area) {
    return area.code + "  " + area.name;
}

}  // namespace

AreaCombo::AreaCombo(const Area& value, Lister list) : code_(value.code), list_(std::move(list)) {
    setMaxVisibleItems(12);
    setFocusPolicy(Qt::StrongFocus);
    setPlaceholderText(code_.isEmpty() ? "（未设定）" : entry(value));
    refill();
    view()->installEventFilter(this);
    // Only a pick by the user emits activated, so the clearing and selecting in refill() leave
    // code_ alone.
    connect(this, &QComboBox::activated, this, [this] {
        code_ = currentData().toString();
        setPlaceholderText(currentText());
    });
}

void AreaCombo::refill() {
    clear();
    for (const Area& area : list_()) {
        addItem(entry(area), area.code);
    }
    // findData() gives -1 for a code that is not listed, which selects nothing and lets the
    // placeholder show.
    setCurrentIndex(findData(code_));
}

void AreaCombo::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // Focus also comes back when the popup closes or the window is activated; opening the list
    // then would bring it up again unasked.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        return;
    }
    refill();
    if (event->reason() != Qt::MouseFocusReason) {  // A click opens the list by itself.
        showPopup();
    }
}

// Tab passes an open list by and leaves the value alone.
bool AreaCombo::eventFilter(QObject* list, QEvent* event) {
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        return QComboBox::eventFilter(list, event);
    }
    hidePopup();
    focusNextPrevChild(key == Qt::Key_Tab);
    return true;
}

}  // namespace morvel::shell
