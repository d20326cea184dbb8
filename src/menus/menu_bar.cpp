/*
 * Builds the actions of a menu from its tree of bars and fits them to the width of the bar. load()
 * replaces the pads, notes those to skip while busy and measures their natural width; after that a
 * resize only compares this width with the bar's. A click runs the steps of its bar inside the
 * desk's guard.
 */
#include "menus/menu_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenuBar>
#include <QStyle>

#include "forms/desk.h"
#include "forms/look.h"
#include "menus/steps.h"
#include "survey/session.h"

namespace morvel::menus {

MenuBar::MenuBar(QMenuBar& bar, forms::Desk& desk, const Modules& modules)
    : bar_(bar), desk_(desk), modules_(modules) {
    bar_.installEventFilter(this);
}

void MenuBar::load(const QString& menu) {
    // Loaded before the old pads go, so that a menu with a mistake throws and leaves the bar as it
    // was.
    const std::vector<Bar> pads = loadMenu(menu, modules_, desk_.session().setting("office"));
    // Cleared before the old actions are deleted, since setBusy() goes through these pointers.
    skipped_.clear();
    for (QAction* old : bar_.actions()) {
        bar_.removeAction(old);
        // A popup's action belongs to its QMenu, so the menu is what must be deleted. Deletion
        // waits for the event loop, which keeps an action alive while its own click is still being
        // handled.
        old->menu() ? old->menu()->deleteLater() : old->deleteLater();
    }
    for (const Bar& pad : pads) {
        QAction* action = add(bar_, pad);
        if (pad.steps.empty() || pad.steps.front().verb != Step::Verb::Help) {
            skipped_.push_back(action);
        }
    }
    setBusy(desk_.session().busy());
    // The pads are measured in the usual spacing; a bar left compact would give too small a width.
    setCompact(false);
    int right = 0;
    for (QAction* pad : bar_.actions()) {
        // right() is the last pixel inside: a pad at 0 that is 100 wide has right() 99, hence the
        // + 1.
        right = std::max(right, bar_.actionGeometry(pad).right() + 1);
    }
    // With the margin of the usual spacing, which is narrower once the bar is compact.
    naturalWidth_ = right + bar_.style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &bar_);
    bar_.show();
    fit();
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void MenuBar::fit() {
    setCompact(naturalWidth_ > bar_.width());
}

void MenuBar::setCompact(bool compact) {
    const char* role = compact ? "compact" : "";
    if (bar_.property("role").toString() != role) {
        forms::look::setRole(bar_, role);
        QEvent changed(QEvent::StyleChange);  // the bar measures its pads anew
        QCoreApplication::sendEvent(&bar_, &changed);
    }
}

void MenuBar::setBusy(bool busy) {
    for (QAction* pad : skipped_) {
        pad->setEnabled(!busy);
    }
}

QAction* MenuBar::add(QWidget& parent, const Bar& bar) {
    const QString text = forms::look::withAccessKey(bar.prompt);
    QAction* action = nullptr;
    if (bar.bars.empty()) {
        action = new QAction(text, &parent);
        action->setSeparator(bar.steps.empty());
        // The steps are copied, because the tree that load() built is gone by the time of the
        // click.
        QObject::connect(action, &QAction::triggered, action,
                         [this, steps = bar.steps] { desk_.guard([&] { runSteps(desk_, steps); }); });
    } else {
        auto* popup = new QMenu(text, &parent);
        for (const Bar& inner : bar.bars) {
            add(*popup, inner);
        }
        action = popup->menuAction();
    }
    parent.addAction(action);
    return action;
}

}  // namespace morvel::menus
