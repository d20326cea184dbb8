// A group of option buttons.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;

namespace morvel::forms {

// Options of which at most one is chosen, counted from 0. `\<` in a caption marks its access key.
class OptionGroup : public QWidget {
public:
    explicit OptionGroup(const QStringList& captions, int columns = 1);

    // -1 while nothing is chosen.
    int chosen() const;
    // Chooses without a click; a position that no option has changes nothing.
    void choose(int position);
    QAbstractButton& option(int position) const;

    // Calls `action` whenever the user chooses.
    void onClick(std::function<void()> action);

private:
    QButtonGroup* options_;
};

}  // namespace morvel::forms
