#include "forms/form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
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
// as large as a scroll area usually offers. It follows the focus, and is never lower than the parts that
// must stay whole.
class Scroller : public QScrollArea {
public:
    Scroller() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);  // the first control of the form takes the first key
        viewport()->setAutoFillBackground(false);
        // The focus also moves by Enter and by the form's code, not only by Tab as a scroll area expects.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && widget() && widget()->isAncestorOf(now)) {
                bringIntoSight(*now);
            }
        });
    }

    // A whole part comes into sight whole, such as a grid with the rows round its current one.
    void bringIntoSight(QWidget& control) {
        for (const QWidget* part : wholeParts_) {
            if (part == &control || part->isAncestorOf(&control)) {
                const QRect whole(part->mapTo(widget(), QPoint()), part->size());
                ensureVisible(whole.center().x(), whole.center().y(), whole.width() / 2, whole.height() / 2);
                return;
            }
        }
        ensureWidgetVisible(&control, 0, 0);
    }

    void keepWhole(QWidget& part) {
        wholeParts_.push_back(&part);
        part.installEventFilter(this);
        updateGeometry();
    }

    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }

    QSize minimumSizeHint() const override {
        QSize least = QScrollArea::minimumSizeHint();
        for (const QWidget* part : wholeParts_) {
            const QMargins margins = widget()->layout()->contentsMargins();
            const int height = std::max(part->minimumHeight(), part->minimumSizeHint().height());
            least.setHeight(std::max(least.height(), height + margins.top() + margins.bottom()));
        }
        return least;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A part whose least height changes tells its parent, the scrolled widget.
        if (watched == widget() && event->type() == QEvent::LayoutRequest && !wholeParts_.empty()) {
            updateGeometry();
        }
        // A part with the focus that the layout moves comes back into sight, once the scroll bars know the
        // new size.
        const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        auto* part = qobject_cast<QWidget*>(watched);
        if (moved && std::ranges::find(wholeParts_, part) != wholeParts_.end()) {
            QMetaObject::invokeMethod(
                this,
                [this, part] {
                    if (QWidget* focused = QApplication::focusWidget();
                        focused && (focused == part || part->isAncestorOf(focused))) {
                        bringIntoSight(*focused);
                    }
                },
                Qt::QueuedConnection);
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    std::vector<QWidget*> wholeParts_;
};

// What a form that fills the window scrolls where the window is too low: its body and its buttons, as low as
// the window allows, and never lower than the body's least height and the buttons.
class Sheet : public QWidget {
public:
    Sheet(QWidget& body, QLayout& buttons) : body_(body), buttons_(buttons) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(&body, 1);
        column->addLayout(&buttons);
    }

    // A scroll area makes its widget as low as this, or as its view where that is lower.
    int heightForWidth(int width) const override {
        return body_.minimumSizeHint().height() + buttons_.heightForWidth(width);
    }

private:
    QWidget& body_;
    QLayout& buttons_;
};

}  // namespace

// A form's caption, on one line where it fits, else folded at its blanks, between its title, its table and
// its unit, so that no part of it is cut by the window or runs under the picture at its right.
class Caption : public QLabel {
public:
    Caption() {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) {
        caption_ = caption;
        setHidden(caption.isEmpty());
        fold();
        updateGeometry();
    }

    // As wide as its widest part between blanks.
    QSize minimumSizeHint() const override {
        int widest = 0;
        for (const QString& part : caption_.split(' ', Qt::SkipEmptyParts)) {
            widest = std::max(widest, fontMetrics().horizontalAdvance(part));
        }
        return {widest + padding(), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fold();
    }

private:
    // What the style gives around the text: its padding, and the room of the picture at the right.
    int padding() const { return width() - contentsRect().width() + kPictureWidth; }

    void fold() {
        const int room = width() - padding();
        QStringList lines;
        for (const QString& part : caption_.split(' ')) {
            if (lines.isEmpty()) {
                lines << part;
            } else if (part.isEmpty() || fontMetrics().horizontalAdvance(lines.last() + ' ' + part) <= room) {
                lines.last() += ' ' + part;
            } else {
                lines << part;
            }
        }
        if (const QString folded = lines.join('\n'); folded != text()) {
            setText(folded);
        }
    }

    static constexpr int kPictureWidth = 76;
    QString caption_;
};

Form::Form(Desk& desk, const QString& caption, Size size)
    : desk_(desk),
      size_(size),
      caption_(new Caption),
      body_(new QVBoxLayout),
      scroller_(new Scroller),
      buttonRow_(new ButtonRow) {
    look::setRole(*this, "form");
    look::setRole(*caption_, "caption");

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
    auto* contents = new QWidget;
    contents->setLayout(body_);
    scroller_->setWidget(contents);
    if (fillsWindow()) {
        // Where the window is too low for the body's whole parts and the buttons, the buttons scroll too.
        auto* sheet = new Scroller;
        sheet->setWidget(new Sheet(*scroller_, *buttonRow_));
        layout->addWidget(sheet, 1);
    } else {
        layout->addWidget(scroller_, 1);
        layout->addLayout(buttonRow_);
    }
    setCaption(caption);
}

void Form::keepWhole(QWidget& part) {
    static_cast<Scroller*>(scroller_)->keepWhole(part);
}

QString Form::caption() const {
    return caption_->caption();
}

void Form::setCaption(const QString& caption) {
    caption_->setCaption(caption);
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
