/*
 * Makes a form's calculator button, whose press starts a calculator of the desktop.
 */
#include "forms/calculator.h"

#include <QIcon>
#include <QPushButton>

#include "forms/form.h"
#include "forms/look.h"

namespace morvel::forms {
namespace {

void startCalculator(Desk& desk) {
    // Tried in this order until one starts; the message comes only when all five have failed.
    for (const char* program : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "xcalc"}) {
        if (desk.startProgram(program)) {
            return;
        }
    }
    desk.inform("没有找到计算器程序，请先安装一个（如 galculator）。");
}

}  // namespace

QPushButton* addCalculatorButton(Form& form) {
    // The action keeps a reference to the form, which must outlive the button.
    QPushButton* button = form.addButton({}, [&form] { startCalculator(form.desk()); });
    button->setObjectName("calc2.ico");
    button->setAccessibleName("计算器");
    button->setIcon(look::icon("calc2"));
    button->setIconSize({20, 20});
    return button;
}

}  // namespace morvel::forms
