// The form of the warning values of the year comparison.
#pragma once

#include <vector>

#include "forms/form.h"

class QLineEdit;

namespace morvel::survey {
struct Kind;
}

namespace morvel::forms {

// Takes, for each main total of a kind, the growth against last year at which a unit is reported.
class WarningValuesForm : public Form {
public:
    WarningValuesForm(Desk& desk, const survey::Kind& kind);

private:
    void save();

    const survey::Kind& kind_;
    std::vector<QLineEdit*> values_;
};

}  // namespace morvel::forms
