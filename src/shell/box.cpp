#include "shell/box.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>

#include "forms/look.h"
#include "shell/untitled.h"

namespace morvel::shell {
namespace {

constexpr int kWidestLine = 620;
// What lies beside the text in a box, frame included: the picture and the margins.
constexpr int kBesideText = 100;
constexpr char16_t kZeroWidthSpace = 0x200b;

// Where a word is wider than any line of a box can be, the word folds there alone, at the last letter that
// fits: a break that takes no room goes between its letters. Other words keep their breaks.
QString breakWiderWords(const QString& text, const QFontMetrics& metrics, int widest) {
    QString broken;
    QTextBoundaryFinder words(QTextBoundaryFinder::Line, text);
    for (qsizetype start = 0, end = words.toNextBoundary(); end != -1;
         start = end, end = words.toNextBoundary()) {
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word.trimmed()) <= widest) {
            broken += word;
            continue;
        }
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, word);
        for (qsizetype from = 0, to = letters.toNextBoundary(); to != -1;
             from = to, to = letters.toNextBoundary()) {
            if (from > 0 && !word.at(from).isSpace()) {
                broken += QChar(kZeroWidthSpace);
            }
            broken += word.mid(from, to - from);
        }
    }
    return broken;
}

// A window with its frame.
QRect framed(const QWidget& window) {
    return window.geometry().marginsAdded(frameAround(window));
}

// Left to itself a box is narrow, and often puts a last letter on a line of its own. This gives the longest
// paragraph one line if it can, or else lines of nearly equal length, none narrower than its longest word,
// and keeps the box on the screen. Returns whether the text takes several lines.
bool widen(QLabel& text, const QScreen& screen) {
    text.ensurePolished();
    const QFontMetrics metrics = text.fontMetrics();
    const QMargins padding = text.contentsMargins();
    const int widest = std::min(kWidestLine, screen.availableGeometry().width() - kBesideText -
                                                 padding.left() - padding.right() - metrics.height());
    if (const QString broken = breakWiderWords(text.text(), metrics, widest); broken != text.text()) {
        text.setText(broken);
    }
    const int longest = metrics.size(0, text.text()).width();
    const int lines = longest / widest + 1;
    const int longestWord = metrics.boundingRect(QRect(0, 0, 1, 0), Qt::TextWordWrap, text.text()).width();
    text.setMinimumWidth(std::min(std::max(longest / lines, longestWord), widest) + metrics.height() +
                         padding.left() + padding.right());
    return lines > 1;
}

// A message box keeps its text to one line where the box is narrower than a width of its own, however
// little room that line is given, and so cuts a text that it is to show on two lines. This one folds such
// a text at the width that it was given, and takes the height of its lines.
//
// The box takes its size before it shows and keeps it: a change of size once it is on the screen goes to the
// window manager with the place that the box then believes it has, and while the manager is still framing
// the box that is the corner of the screen. Once the box is on the screen, and whenever the window manager
// moves or resizes its window, the box stands over the middle of that window.
class FoldingBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void setFolds(QLabel* text) { folded_ = text; }

protected:
    bool event(QEvent* event) override {
        // The box works out its size anew on each change to its layout, as though its text took one line,
        // and a folded text then took its lines again: twice a new size, with the box on the screen.
        if (event->type() == QEvent::LayoutRequest && folded_ && folded_->wordWrap()) {
            return QDialog::event(event);  // NOLINT(bugprone-parent-virtual-call)
        }
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            fold();
        }
        return handled;
    }

    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        fold();
        if (QWidget* parent = parentWidget(); parent && !followed_) {
            followed_ = parent->window();
            followed_->installEventFilter(this);
        }
    }

    void paintEvent(QPaintEvent* event) override {
        // The first picture comes once the window manager has framed and placed the box.
        if (!placed_) {
            placed_ = true;
            place();
        }
        QMessageBox::paintEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == followed_ && isVisible() &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            place();
        }
        return QMessageBox::eventFilter(watched, event);
    }

private:
    void fold() {
        if (!folded_ || folded_->wordWrap()) {
            return;
        }
        folded_->setWordWrap(true);
        layout()->activate();
        setFixedHeight(layout()->totalHeightForWidth(width()));
        // Else the box would undo this at its next turn.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }

    // Puts the box, frame and all, over the middle of its window's frame, inside the screen's free area.
    void place() {
        if (!followed_) {
            return;
        }
        const QRect frame = framed(*this);
        const QRect area = screen()->availableGeometry();
        QRect wanted = frame;
        wanted.moveCenter(framed(*followed_).center());
        wanted.moveRight(std::min(wanted.right(), area.right()));
        wanted.moveBottom(std::min(wanted.bottom(), area.bottom()));
        wanted.moveLeft(std::max(wanted.left(), area.left()));
        wanted.moveTop(std::max(wanted.top(), area.top()));
        if (const QPoint shift = wanted.topLeft() - frame.topLeft(); !shift.isNull()) {
            setGeometry(geometry().translated(shift));
        }
    }

    QLabel* folded_ = nullptr;
    QPointer<QWidget> followed_;
    bool placed_ = false;
};

}  // namespace

QMessageBox::StandardButton showBox(QWidget* parent, const Box& box) {
    FoldingBox window(QMessageBox::NoIcon, box.title, box.text, box.buttons, parent);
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
    if (auto* text = window.findChild<QLabel*>("qt_msgbox_label"); text && widen(*text, *window.screen())) {
        window.setFolds(text);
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
