// The area to delete, and the form that chooses it.
#pragma once

#include "forms/form.h"

class QLineEdit;

namespace morvel::forms {

// The leading digits of the area that was last chosen for deletion, in whichever menu; empty if none was.
QString areaToDelete(survey::Session& session);

// Lets the user choose that area: one of the supervisor register, or any other by its digits.
class AreaForm : public Form {
public:
    explicit AreaForm(Desk& desk);

private:
    void save();

    QLineEdit* digits_;
};

}  // namespace morvel::forms
