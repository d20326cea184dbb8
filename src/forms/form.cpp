#include "forms/form.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <vector>

#include "forms/look.h"

namespace morvel::forms {
namespace {

constexpr int kLeastWidth = 400;

// A row of buttons that goes on in further rows, each to the right, where the form is too narrow for one, so
// that no button is narrower than its caption.
class ButtonRow : public QHBoxLayout {
public:
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        const std::vector<Line> lines = linesIn(width);
        if (lines.size() <= 1) {
            return QHBoxLayout::sizeHint().height();
        }
        int height = contentsMargins().top() + contentsMargins().bottom() +
                     spacing() * static_cast<int>(lines.size() - 1);
        for (const Line& line : lines) {
            height += line.height;
        }
        return height;
    }

    QSize minimumSize() const override {
        int widest = 0;
        for (const QLayoutItem* item : shown()) {
            widest = std::max(widest, item->sizeHint().width());
        }
        return {widest + contentsMargins().left() + contentsMargins().right(),
                QHBoxLayout::minimumSize().height()};
    }

    void setGeometry(const QRect& rect) override {
        const std::vector<Line> lines = linesIn(rect.width());
        if (lines.size() <= 1) {
            QHBoxLayout::setGeometry(rect);
            return;
        }
        QLayout::setGeometry(rect);
        const QRect room = rect.marginsRemoved(contentsMargins());
        int top = room.top();
        for (const Line& line : lines) {
            int left = room.right() + 1 - line.width;
            for (QLayoutItem* item : line.items) {
                const QSize size = item->sizeHint();
                item->setGeometry({QPoint(left, top + (line.height - size.height()) / 2), size});
                left += size.width() + spacing();
            }
            top += line.height + spacing();
        }
    }

private:
    struct Line {
        std::vector<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };

    // The items that take room: neither hidden widgets nor the stretch between the left ones and the right.
    std::vector<QLayoutItem*> shown() const {
        std::vector<QLayoutItem*> items;
        for (int at = 0; at < count(); ++at) {
            QLayoutItem* item = itemAt(at);
            if (!item->isEmpty() && !item->spacerItem()) {
                items.push_back(item);
            }
        }
        return items;
    }

    std::vector<Line> linesIn(int width) const {
        const int room = width - contentsMargins().left() - contentsMargins().right();
        std::vector<Line> lines(1);
        for (QLayoutItem* item : shown()) {
            const QSize size = item->sizeHint();
            if (!lines.back().items.empty() && lines.back().width + spacing() + size.width() > room) {
                lines.emplace_back();
            }
            Line& line = lines.back();
            line.width += (line.items.empty() ? 0 : spacing()) + size.width();
            line.height = std::max(line.height, size.height());
            line.items.push_back(item);
        }
        return lines;
    }
};

// The body of a form, which scrolls where the window is too small for it: as large as its contents ask, not
// as large as a scroll area usually offers.
class Scroller : public QScrollArea {
public:
    Scroller() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);  // the first control of the form takes the first key
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
};

}  // namespace

Form::Form(Desk& desk, const QString& caption, Size size)
    : desk_(desk), size_(size), caption_(new QLabel), body_(new QVBoxLayout), buttonRow_(new ButtonRow) {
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
    auto* scroller = new Scroller;
    auto* contents = new QWidget;
    contents->setLayout(body_);
    scroller->setWidget(contents);
    layout->addWidget(scroller, 1);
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
