// A box for digits alone.
#pragma once

class QLineEdit;

namespace morvel::forms {

// A box that takes up to `digits` digits and nothing else.
QLineEdit* digitBox(int digits);

}  // namespace morvel::forms
