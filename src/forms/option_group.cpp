/*
 * Lays out radio buttons row by row and knows each by its position in the caption list, which
 * doubles as its id in the button group. Reading, choosing and click handling all go through that
 * group.
 */
#include "forms/option_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "forms/look.h"

namespace morvel::forms {

OptionGroup::OptionGroup(const QStringList& captions, int columns) : options_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int position = 0; position < captions.size(); ++position) {
        auto* option = new QRadioButton(look::withAccessKey(captions[position]));
        options_->addButton(option, position);
        // With 3 columns, position 4 lands in row 1, column 1. `columns` must be at least 1.
        grid->addWidget(option, position / columns, position % columns);
    }
    for (int column = 0; column < columns; ++column) {
        grid->setColumnStretch(column, 1);
    }
}

int OptionGroup::chosen() const {
    // This is -1 while no option is checked.
    return options_->checkedId();
}

void OptionGroup::choose(int position) {
    if (QAbstractButton* button = options_->button(position)) {
        button->setChecked(true);
    }
}

QAbstractButton& OptionGroup::option(int position) const {
    return *options_->button(position);
}

void OptionGroup::onClick(std::function<void()> action) {
    // setChecked() emits no idClicked, so choose() does not run the action.
    connect(options_, &QButtonGroup::idClicked, this, std::move(action));
}

}  // namespace morvel::forms
