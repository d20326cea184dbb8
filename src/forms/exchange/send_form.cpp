/*
 * Gathers a sending once, while the form is built, shows its facts and tables, and writes it when
 * the main button is pressed. send() needs both sending_ and place_, which are filled only if
 * gathering succeeds, so the button is enabled only where sending_ has a value.
 */
#include "forms/exchange/send_form.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "forms/exchange/list_grid.h"
#include "forms/exchange/place.h"
#include "forms/look.h"
#include "store/error.h"

namespace morvel::forms {
namespace {

constexpr int kWidth = 640;
constexpr int kMostRowsShown = 9;

}  // namespace

SendForm::SendForm(Desk& desk, const QString& caption, const std::function<exchange::Sending()>& gather)
    : Form(desk, caption) {
    try {
        sending_ = gather();
        describe();
    } catch (const Error& error) {
        // The error's text stands where the facts would; the form still opens, with its exit
        // button.
        body().addWidget(look::plain(error.message()));
    }
    addMainButton("上报\\<S", [this] { send(); })->setEnabled(sending_.has_value());
    bindKey(Qt::Key_Escape, addExitButton());
}

void SendForm::describe() {
    const exchange::Manifest& manifest = sending_->manifest();
    place_ = new PlaceOptions(desk(), "上报");
    auto* facts = new QFormLayout;
    facts->addRow("上报单位：", look::plain((manifest.sender + "  " + manifest.senderName).trimmed()));
    facts->addRow("调查年度：", look::plain(manifest.year));
    facts->addRow("文件名称：", look::plain(sending_->fileName()));
    facts->addRow("存放位置：", place_);
    body().addLayout(facts);

    auto* tables = new ListGrid({"上报的表", "记录数"});
    for (const exchange::Manifest::Entry& entry : manifest.tables) {
        tables->addRow({entry.table->caption, QString::number(entry.records)});
    }
    // Each caption whole on its line; the counts take the width that the captions leave.
    tables->setMinimumWidth(std::max(kWidth, tables->horizontalHeader()->length() + look::kGap));
    // As high as the rows that it shows are, so that no row is cut at its foot.
    tables->resizeRowsToContents();
    // Rows may differ in height, so they are added up one by one after the resizing above. With 12
    // tables the height holds the header, the frame and the first 9 rows, and the other 3 are
    // reached by scrolling.
    int height = tables->horizontalHeader()->sizeHint().height() + 2 * tables->frameWidth();
    for (int row = 0; row < std::min(tables->rowCount(), kMostRowsShown); ++row) {
        height += tables->rowHeight(row);
    }
    tables->setFixedHeight(height);
    body().addWidget(tables);
    if (sending_->leftOut() > 0) {
        body().addWidget(look::hint(QString("另有 %1 个单位不在本单位所辖范围（%2）内，不上报。")
                                        .arg(sending_->leftOut())
                                        .arg(manifest.area)));
    }
}

void SendForm::send() {
    QString path;
    // The place is read only now, so the last choice made in the form counts. The run fills
    // `path`, which the message below shows.
    desk().longRun("shangbao", [&] { path = sending_->write(place_->path()); });
    desk().inform("上报完成！请把这个文件交给上级单位：\n" + desk().session().root().shown(path));
    leave();
}

}  // namespace morvel::forms
