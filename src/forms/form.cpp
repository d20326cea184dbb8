#include "forms/form.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "forms/look.h"

namespace morvel::forms {
namespace {

constexpr int kLeastWidth = 400;

}  // namespace

Form::Form(Desk& desk, const QString& caption, Size size)
    : desk_(desk), size_(size), caption_(new QLabel), body_(new QVBoxLayout), buttonRow_(new QHBoxLayout) {
    look::setRole(*this, "form");
    look::setRole(*caption_, "caption");
    caption_->setTextFormat(Qt::PlainText);
    caption_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    const int side = fillsWindow() ? 14 : 28;
    const int edge = fillsWindow() ? 10 : 20;
    body_->setContentsMargins(side, edge, side, edge);
    body_->setSpacing(fillsWindow() ? 8 : look::kGap);
    buttonRow_->setContentsMargins(side, 0, side, edge);
    buttonRow_->setSpacing(8);
    buttonRow_->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addStrut(kLeastWidth);
    layout->addWidget(caption_);
    layout->addLayout(body_, 1);
    layout->addLayout(buttonRow_);
    setCaption(caption);
}

QString Form::caption() const {
    return caption_->text();
}

void Form::setCaption(const QString& caption) {
    caption_->setText(caption);
    caption_->setHidden(caption.isEmpty());
}

QPushButton* Form::addButton(const QString& caption, Action action) {
    auto* button = new QPushButton(look::withAccessKey(caption));
    button->setAutoDefault(true);  // Outside a dialog this only lets Enter press the focused button.
    connect(button, &QPushButton::clicked, this, guarded(std::move(action)));
    buttonRow_->addWidget(button);
    return button;
}

QPushButton* Form::addMainButton(const QString& caption, Action action) {
    QPushButton* button = addButton(caption, std::move(action));
    look::setRole(*button, "main");
    return button;
}

QPushButton* Form::addExitButton() {
    return addButton("退出\\<X", [this] { leave(); });
}

void Form::bindKey(Qt::Key key, QAbstractButton* button) {
    keys_.insert(key, button);
}

QAbstractButton* Form::buttonFor(const QKeyEvent& key) const {
    if (key.modifiers() == Qt::NoModifier) {
        return keys_.value(key.key());
    }
    if (key.modifiers() != Qt::AltModifier) {
        return nullptr;
    }
    const QKeySequence pressed(key.keyCombination());
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed) {
            return button;
        }
    }
    return nullptr;
}

void Form::leave() {
    if (std::exchange(open_, false)) {
        desk_.remove(*this);
    }
}

Form::Action Form::guarded(Action action) const {
    return [&desk = desk_, action = std::move(action)] { desk.guard(action); };
}

void Form::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QWidget* focused = focusWidget();
    // A grid passes on an Enter that it has already acted on.
    if (enter && open_ && focused && !focused->inherits("QTableView")) {
        focusNextChild();
    } else {
        QFrame::keyPressEvent(event);
    }
}

}  // namespace morvel::forms
