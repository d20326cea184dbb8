#include "forms/digit_box.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace morvel::forms {

QLineEdit* digitBox(int digits) {
    auto* box = new QLineEdit;
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(digits)), box));
    box->setInputMethodHints(Qt::ImhDigitsOnly);
    return box;
}

}  // namespace morvel::forms
