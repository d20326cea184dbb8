/*
 * Makes full-width figures ASCII and builds a line edit whose validator does so before it counts
 * the digits.
 */
#include "forms/digit_box.h"

#include <QLineEdit>

namespace morvel::forms {

QString asciiFigures(QString typed) {
    for (QChar& letter : typed) {
        const char16_t code = letter.unicode();
        if ((code >= u'０' && code <= u'９') || code == u'＋' || code == u'－' || code == u'．') {
            // For example, U+FF14 less 0xFEE0 is U+0034, the ASCII digit 4.
            letter = QChar(code - (u'０' - u'0'));  // the full-width forms lie at one distance from ASCII
        }
    }
    return typed;
}

QLineEdit* digitBox(int digits) {
    auto* box = new QLineEdit;
    box->setValidator(new FigureValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(digits)), box));
    box->setInputMethodHints(Qt::ImhDigitsOnly);
    return box;
}

}  // namespace morvel::forms
