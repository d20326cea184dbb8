// The calculator button of a form.
#pragma once

class QPushButton;

namespace morvel::forms {

class Form;

// Adds the picture button that starts the desktop's calculator.
QPushButton* addCalculatorButton(Form& form);

}  // namespace morvel::forms
