// The form that leads from the start form to a menu.
#pragma once

#include <vector>

#include "forms/form.h"
#include "shell/area_combo.h"
#include "survey/area_code.h"

class QFormLayout;

namespace morvel::forms {
class OptionGroup;
}

namespace morvel::shell {

// The level form `morvelhq1`: user level, table kind and own area, each written to `flag1` as it is chosen.
// "确定" loads the menu that they stand for.
class LevelForm : public forms::Form {
public:
    explicit LevelForm(forms::Desk& desk);

private:
    void addGroup(const QString& prompt, forms::OptionGroup* group, const QString& field);
    AreaCombo* addArea(QFormLayout& rows, const QString& label, const QString& field, AreaCombo::Lister list);
    std::vector<Area> areasIn(const QString& prefix, survey::Level level) const;
    void keepOptionsApart();
    void enter();

    std::vector<Area> areas_;  // the supervisor register, in stored order
    forms::OptionGroup* level_;
    forms::OptionGroup* tables_;
};

}  // namespace morvel::shell
