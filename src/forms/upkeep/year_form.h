// The form of the survey year.
#pragma once

#include "forms/form.h"

class QLineEdit;

namespace morvel::forms {

// The survey-year form, `year1` and `year2`. A year is stored, with the following one, as soon as its box is
// left.
class YearForm : public Form {
public:
    explicit YearForm(Desk& desk);

private:
    bool hasYear() const;
    void store();

    QLineEdit* year_;
    QLineEdit* following_;
};

}  // namespace morvel::forms
