// A drop-down list of areas, as the level form has it.
#pragma once

#include <QComboBox>
#include <functional>
#include <vector>

namespace morvel::shell {

// An area as the supervisor register names it.
struct Area {
    QString code;
    QString name;
};

// A drop-down list of areas that is made anew, and drops open, whenever it gets the focus. Its value stays
// until the user picks another, even when the list no longer holds it.
class AreaCombo : public QComboBox {
public:
    using Lister = std::function<std::vector<Area>()>;

    AreaCombo(const Area& value, Lister list);

    QString code() const { return code_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* list, QEvent* event) override;

private:
    void refill();

    QString code_;
    Lister list_;
};

}  // namespace morvel::shell
