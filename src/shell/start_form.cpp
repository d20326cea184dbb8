/*
 * Builds a cover of fixed size with a grid of picture buttons on it, and moves an emblem over it
 * once a second. A press on a school kind leaves the form, stores the kind's letter in the session
 * and only then runs the next form by name. The last button runs the exit instead.
 */
#include "shell/start_form.h"

#include <QBoxLayout>
#include <QPushButton>

#include "forms/look.h"
#include "shell/picture.h"
#include "survey/session.h"

namespace morvel::shell {
namespace {

namespace look = forms::look;

constexpr QPoint kEmblemStart{441, 181};
constexpr int kEmblemStop = 280;
constexpr int kEmblemStep = 10;
constexpr int kBannerHeight = 250;
constexpr int kButtonsInRow = 4;

constexpr std::pair<const char*, const char*> kKindButtons[] = {
    {"小学", "x"},     {"普通中学", "p"}, {"职业初中", "z"}, {"幼儿园", "y"},
    {"特殊教育", "t"}, {"工读学校", "g"}, {"成人基础", "c"}};

}  // namespace

StartForm::StartForm(forms::Desk& desk) : Form(desk, {}) {
    auto* cover = new Picture("封面");
    // The margins and the emblem's positions are fixed pixels, so the cover must not be resized.
    cover->setFixedSize(cover->sizeHint());
    body().setContentsMargins({});
    buttonRow().setContentsMargins({});
    body().addWidget(cover);

    auto* buttons = new QGridLayout(cover);
    buttons->setContentsMargins(52, kBannerHeight + 26, 52, 26);
    buttons->setSpacing(18);
    const auto place = [buttons](QWidget* button) {
        // The count before the insertion gives the cell: the fifth button finds 4 and goes to row
        // 1, column 0.
        buttons->addWidget(button, buttons->count() / kButtonsInRow, buttons->count() % kButtonsInRow);
    };
    for (const auto& kind : kKindButtons) {
        place(pictureButton(kind.first, [this, kind] { choose(kind.second); }));
    }
    place(pictureButton("退出系统", [&desk] { desk.run("exit"); }));

    // A child of the cover but not of its grid, so the layout leaves its position to the timer.
    emblem_ = new Picture("e标", cover);
    emblem_->setObjectName("emblem");
    emblem_->setGeometry({kEmblemStart, emblem_->sizeHint()});
    startTimer(1000);
}

QWidget* StartForm::pictureButton(const QString& picture, Action action) {
    auto* button = new QPushButton(look::icon(picture), {});
    button->setObjectName(picture + ".jpg");
    button->setAccessibleName(picture);
    button->setIconSize({180, 128});
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    look::setRole(*button, "picture");
    connect(button, &QPushButton::clicked, this, guarded(std::move(action)));
    return button;
}

void StartForm::choose(const QString& letter) {
    leave();
    desk().session().flag1().set("schooltype", letter);
    desk().run(letter == "c" ? "crvodu1" : "morvelhq1");
}

void StartForm::timerEvent(QTimerEvent*) {
    // From 441 the emblem goes left by 10 a second down to 271; there the test fails and it
    // returns to 281, so from then on it swings between the two.
    const bool sliding = emblem_->x() > kEmblemStop;
    emblem_->move(sliding ? emblem_->x() - kEmblemStep : kEmblemStop + 1, emblem_->y());
    emblem_->setName(sliding ? "Corvane标" : "e标");
}

}  // namespace morvel::shell
