/*
 * Shows a document through one PageView inside a scroll area. Each change of page goes through
 * turnTo(), which also resets the scroll position, the page label and the turning buttons. Pages
 * count from 0 in the code and from 1 in the label. Form and view hold the document by reference,
 * so it must outlive them.
 */
#include "forms/printing/preview_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "forms/look.h"
#include "forms/printing/print.h"

namespace morvel::forms {
namespace {

constexpr int kReadableHeight = 200;  // of the page in sight: some ten lines of print at the first zoom

}  // namespace

// One page, white on the grey of the scroll area.
class PageView : public QWidget {
public:
    // zoom(0) leaves the scale as it is, but gives the widget its first size.
    explicit PageView(const reports::Document& document) : document_(document) { zoom(0); }

    int page() const { return page_; }

    void setPage(int page) {
        page_ = page;
        update();
    }

    void zoom(int steps) {
        // One step is a quarter of a pixel per point; at 0.75 and at 3 a further step changes
        // nothing.
        pixelsPerPoint_ = std::clamp(pixelsPerPoint_ + steps * 0.25, 0.75, 3.0);
        setFixedSize((document_.pageSize() * scale()).toSize().grownBy({kBorder, kBorder, kBorder, kBorder}));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The border is in pixels, so the shift comes before the scaling. After that the document
        // paints in its own units.
        painter.translate(kBorder, kBorder);
        painter.scale(scale(), scale());
        painter.fillRect(QRectF({}, document_.pageSize()), Qt::white);
        painter.setPen(Qt::black);
        document_.paint(painter, page_);
    }

private:
    static constexpr int kBorder = 14;

    // Pixels per unit of the document, kPoint being the units in a point.
    double scale() const { return pixelsPerPoint_ / reports::kPoint; }

    const reports::Document& document_;
    int page_ = 0;
    double pixelsPerPoint_ = 1.5;
};

PreviewForm::PreviewForm(Desk& desk, const reports::Document& document)
    : Form(desk, "打印预览  " + document.title(), Size::Full),
      document_(document),
      scroller_(new QScrollArea),
      view_(new PageView(document)),
      position_(look::heading({})) {
    look::setRole(*scroller_, "pages");
    scroller_->setAlignment(Qt::AlignHCenter);
    scroller_->setWidget(view_);
    scroller_->setMinimumHeight(kReadableHeight);
    view_->setAutoFillBackground(false);
    body().addWidget(scroller_);
    keepWhole(*scroller_);

    // The target is worked out at the press, so that the next page counts from the one then in
    // view.
    const auto addTurn = [this](const QString& caption, Qt::Key key, const std::function<int()>& target) {
        QPushButton* button = addButton(caption, [this, target] { turnTo(target()); });
        bindKey(key, button);
        return button;
    };
    buttonRow().insertWidget(0, position_);
    backwards_ = {addTurn("第一页\\<F", Qt::Key_Home, [] { return 0; }),
                  addTurn("上一页\\<U", Qt::Key_PageUp, [this] { return view_->page() - 1; })};
    forwards_ = {addTurn("下一页\\<N", Qt::Key_PageDown, [this] { return view_->page() + 1; }),
                 addTurn("最后一页\\<L", Qt::Key_End, [this] { return document_.pageCount() - 1; })};
    addButton("缩小\\<S", [this] { view_->zoom(-1); });
    addButton("放大\\<B", [this] { view_->zoom(1); });
    addMainButton("打印\\<P", [this] { print(this->desk(), document_); });
    bindKey(Qt::Key_Escape, addExitButton());
    // Comes last, since turnTo() sets the buttons in the two lists filled above.
    turnTo(0);
}

void PreviewForm::turnTo(int page) {
    view_->setPage(page);
    scroller_->verticalScrollBar()->setValue(0);
    scroller_->setFocus();
    position_->setText(QString("第 %1 页  共 %2 页").arg(page + 1).arg(document_.pageCount()));
    // turnTo() does not test its argument; disabling the buttons at both ends keeps page - 1 and
    // page + 1 in range. Of 3 pages, page 2 disables the forward ones, as 2 + 1 < 3 is false.
    for (QPushButton* button : backwards_) {
        button->setEnabled(page > 0);
    }
    for (QPushButton* button : forwards_) {
        button->setEnabled(page + 1 < document_.pageCount());
    }
}

}  // namespace morvel::forms
