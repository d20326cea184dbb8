/*
 * Lays out a picture, a gauge and a line of text with the share beside it, and updates them during
 * a run. start() sets the picture and clears the progress; setProgress() then refreshes the text,
 * gauge and share together.
 */
#include "shell/busy_view.h"

#include <QGridLayout>
#include <QLabel>

#include "forms/gauge.h"
#include "forms/look.h"
#include "shell/picture.h"
#include "survey/definitions.h"

namespace morvel::shell {

BusyView::BusyView(QWidget* parent)
    : QFrame(parent),
      picture_(new Picture("cccc")),
      bar_(new forms::Gauge),
      table_(forms::look::hint({})),
      share_(forms::look::heading({})) {
    setObjectName("busy");
    forms::look::setRole(*this, "form");
    picture_->setFixedSize(picture_->sizeHint());
    bar_->setMinimumWidth(picture_->width());
    // Room for the text of a full share and one digit more, so that the column keeps its width as
    // the figure grows.
    share_->setMinimumWidth(share_->fontMetrics().horizontalAdvance(forms::Gauge::shareText(1) + "0"));
    share_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setWordWrap(false);
    // The label's text has no say in the width, so a long caption cannot stretch the panel;
    // setProgress() cuts it to fit instead.
    table_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setVerticalSpacing(forms::look::kGap);
    layout->addWidget(picture_, 0, 0, 1, 2);
    layout->addWidget(bar_, 1, 0, 1, 2);
    layout->addWidget(table_, 2, 0);
    layout->addWidget(share_, 2, 1);
    layout->setColumnStretch(0, 1);
}

void BusyView::start(const QString& picture) {
    picture_->setHidden(picture.isEmpty());
    picture_->setName(picture);
    setProgress({}, 0);
}

void BusyView::setProgress(const QString& table, double done) {
    const survey::TableDef* known = survey::findTable(table);
    // A table without a definition is shown by the name passed in.
    const QString text = table.isEmpty() ? QString() : "正在处理：" + (known ? known->caption : table);
    table_->setText(table_->fontMetrics().elidedText(text, Qt::ElideMiddle, table_->width()));
    bar_->setShare(done);
    share_->setText(forms::Gauge::shareText(done));
}

bool BusyView::hasPicture() const {
    // isHidden() tells of a widget's own state, so the answer does not depend on whether the
    // window around it is on the screen.
    return !isHidden() && !picture_->isHidden();
}

}  // namespace morvel::shell
