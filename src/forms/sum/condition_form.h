// Lets the user choose which units the conditional aggregation takes: by area, and by attribute flags.
#pragma once

#include <vector>

#include "forms/form.h"

class QComboBox;
class QLineEdit;

namespace morvel::forms {

class ConditionForm : public Form {
public:
    explicit ConditionForm(Desk& desk);

private:
    void save();

    QLineEdit* area_;
    std::vector<QComboBox*> flags_;
};

}  // namespace morvel::forms
