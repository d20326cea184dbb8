/*
 * Keeps the open forms as a pile of layers on the background picture, with a busy view and a note
 * above them. push() and remove() change the pile, and arrange() then derives sizes, stacking and
 * veil from it, so whatever shows, hides or resizes a panel has to lead there. A covered form is
 * disabled and its focus kept in its layer until it is uncovered. During long work the event loop
 * does not run, so paintNow() brings the screen up to date and times the next painting.
 */
#include "shell/stage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include "forms/form.h"
#include "forms/look.h"
#include "shell/busy_view.h"

namespace morvel::shell {
namespace {

constexpr QMargins kBorder{10, 10, 10, 10};
constexpr int kPaintEveryMs = 60;
constexpr int kLastingMs = 300;

QWidget* firstControl(forms::Form& form) {
    // The focus chain is a ring that also runs through widgets outside the form, hence the
    // ancestor test. A form without a usable control gets the focus itself.
    for (QWidget* next = form.nextInFocusChain(); next != &form; next = next->nextInFocusChain()) {
        if (form.isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(&form) &&
            (next->focusPolicy() & Qt::TabFocus)) {
            return next;
        }
    }
    return &form;
}

QSize wantedSize(const forms::Form& form, const QSize& room) {
    if (form.fillsWindow()) {
        return room;
    }
    QSize size = form.sizeHint().expandedTo(form.minimumSize()).boundedTo(room);
    // Wrapped text may need more height once the width has been limited, so the height is worked
    // out again from the final width.
    if (form.hasHeightForWidth()) {
        size.setHeight(form.heightForWidth(size.width()));
    }
    return size.boundedTo(room);
}

void paintShadow(QPainter& painter, const QRect& panel) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(23, 55, 95, 7));
    // The spreads are 1, 2, 3, 5, 7 and 10; the faint layers overlap, so the shadow is darkest
    // next to the panel.
    for (int spread = 1; spread <= 10; spread += 1 + spread / 3) {
        painter.drawRoundedRect(panel.adjusted(-spread, -spread / 2 - 1, spread, spread + 2), 8 + spread,
                                8 + spread);
    }
}

}  // namespace

Stage::Stage()
    : Picture("aaaa"), veil_(new QWidget(this)), busy_(new BusyView(this)), note_(new QLabel(this)) {
    veil_->setAutoFillBackground(true);
    QPalette dim;
    dim.setColor(QPalette::Window, QColor(23, 45, 75, 90));
    veil_->setPalette(dim);
    forms::look::setRole(*note_, "note");
    note_->setTextFormat(Qt::PlainText);
    veil_->hide();
    busy_->hide();
    note_->hide();
}

void Stage::push(forms::Form& form) {
    if (!hasBusyPicture()) {
        hideBusy();
    }
    forms::Form* const covered = top();
    if (covered) {
        // Taken before the new layer is added, while back() is still the form being covered.
        layers_.back().focus = covered->focusWidget();
    }
    layers_.push_back({&form, nullptr});

    // Read before the form is given its parent and shown, so that a control chosen by its
    // constructor is respected.
    QWidget* const wanted = form.focusWidget();
    form.setParent(this);
    form.ensurePolished();
    arrange();
    form.show();
    if (covered) {
        setFocus(Qt::ActiveWindowFocusReason);  // Being covered is not being left.
        covered->setEnabled(false);
    }
    (wanted ? wanted : firstControl(form))->setFocus(Qt::TabFocusReason);
}

void Stage::remove(forms::Form& form) {
    const bool wasTop = top() == &form;
    std::erase_if(layers_, [&form](const Layer& layer) { return layer.form == &form; });
    if (wasTop) {
        // An open popup, such as the list of a combo box, would otherwise outlive the form it
        // belongs to.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        setFocus(Qt::ActiveWindowFocusReason);
    }
    form.hide();
    arrange();
    if (forms::Form* uncovered = top(); uncovered && wasTop) {
        uncovered->setEnabled(true);
        // A form that had no focus widget when it was covered starts again at its first control.
        QWidget* const focus = layers_.back().focus;
        (focus ? focus : firstControl(*uncovered))->setFocus(Qt::ActiveWindowFocusReason);
    }
}

forms::Form* Stage::top() const {
    return layers_.empty() ? nullptr : layers_.back().form;
}

void Stage::showBusy(const QString& picture) {
    busy_->start(picture);
    paintedTable_.clear();
    busy_->show();
    arrange();
    paintNow();
}

void Stage::showProgress(const QString& table, double done) {
    // An invalid clock marks the start of a run. With reports at 0, 200 and 350 ms, the first
    // repaints the window, the second does nothing and the third brings up the busy view, so short
    // work shows none.
    if (!sincePainted_.isValid()) {
        paintNow();  // so that what the run was chosen from, such as a menu, is gone from the screen
    }
    if (busy_->isHidden() && sincePainted_.hasExpired(kLastingMs)) {
        showBusy({});
    }
    // A new step is painted at once, as the step before it may have been cut short and this one may be long.
    if (!busy_->isHidden() && (table != paintedTable_ || sincePainted_.hasExpired(kPaintEveryMs))) {
        busy_->setProgress(table, done);
        paintedTable_ = table;
        paintNow();
    }
}

void Stage::hideBusy() {
    // The next report then counts as the start of a new run.
    sincePainted_.invalidate();
    paintedTable_.clear();
    if (!busy_->isHidden()) {
        busy_->hide();
        arrange();
    }
}

bool Stage::hasBusyPicture() const {
    return busy_->hasPicture();
}

void Stage::showNote(const QString& text) {
    note_->setText(text);
    note_->show();
    arrange();
    paintNow();
}

void Stage::hideNote() {
    note_->hide();
}

QString Stage::note() const {
    return note_->isHidden() ? QString() : note_->text();
}

bool Stage::event(QEvent* event) {
    // A layout request tells that a child may want another size, as when its text has changed.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        arrange();
    }
    return Picture::event(event);
}

void Stage::paintEvent(QPaintEvent* event) {
    Picture::paintEvent(event);
    if (!layers_.empty() || !busy_->isHidden()) {
        QPainter painter(this);
        // Painted on the stage itself, and so beneath its child widgets: the lowest form gets the
        // shadow.
        paintShadow(painter, layers_.empty() ? busy_->geometry() : layers_.front().form->geometry());
    }
}

void Stage::arrange() {
    const QSize room = size().shrunkBy(kBorder);
    std::vector<QWidget*> panels;
    for (const Layer& layer : layers_) {
        centre(*layer.form, wantedSize(*layer.form, room));
        panels.push_back(layer.form);
    }
    // Added last, so the busy view lies above the forms and the veil covers them.
    if (!busy_->isHidden()) {
        centre(*busy_, busy_->sizeHint());
        panels.push_back(busy_);
    }
    veil_->setGeometry(rect());
    veil_->setVisible(panels.size() > 1);
    if (!panels.empty()) {
        // Raised first, so that the veil, put right under it, lies above the other panels. A
        // single panel needs no veil.
        panels.back()->raise();
        veil_->stackUnder(panels.back());
    }
    note_->adjustSize();
    note_->move(width() - note_->width() - 24, 18);
    note_->raise();
    update();  // for the shadow
}

void Stage::centre(QWidget& panel, QSize size) {
    panel.setGeometry({QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size});
}

void Stage::paintNow() {
    // Clicks and keys stay queued until the work is over, so the user cannot start something else
    // in the middle of it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Started after the painting, so the time that it took does not count towards the next
    // interval.
    sincePainted_.start();
}

}  // namespace morvel::shell
