/*
 * Builds the header boxes and the button row that a table's chooser and entry form share, from the
 * table's definition. The constructor only prepares the session and the edit menu; a derived form
 * calls addHeader() and addButtons() itself, and `boxes_`, the current-row boxes and `buttons_`
 * have no content before that.
 */
#include "forms/entry/table_form.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "forms/calculator.h"
#include "forms/field_row.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

QStringList shownFields(const survey::TableDef& table) {
    QStringList fields{table.codeField(), table.nameField(), "xz"};
    fields << table.form.shows << QStringList{"xzxx", "xxsx", "sxcode"};
    // The fixed names are candidates only: a field the table lacks is dropped, so a table without
    // "xz" starts with its code and name and goes on with its own extra fields. The order of the
    // list is the order on the form.
    fields.removeIf([&table](const QString& field) { return !table.hasField(field); });
    return fields;
}

}  // namespace

TableForm::TableForm(Desk& desk, const survey::TableDef& table)
    : ButtonForm(desk, table.caption, Size::Full), table_(table) {
    desk.session().lookFor({&table});
    offerEditMenu();
}

void TableForm::addHeader(QWidget* codeControl) {
    auto* header = new FieldRow;
    body().addWidget(header);
    for (const QString& field : shownFields(table_)) {
        if (codeControl && field == table_.codeField()) {
            // A control given by the caller takes the code's place in the row, and `boxes_` then
            // has no entry for the code field.
            header->add(table_.headerOf(field), codeControl);
        } else {
            // The name box passes 0 instead of a number of digits; other fields pass their defined
            // width.
            const int digits = field == table_.nameField() ? 0 : table_.textField(field).width;
            boxes_[field] = header->addDisplay(table_.headerOf(field), digits);
            boxes_[field]->setObjectName(field);
        }
    }
    if (table_.form.currentRow != survey::FormOptions::CurrentRow::None) {
        rowCodeBox_ = header->addDisplay("当前行编号", 2);
        rowNameBox_ = header->addDisplay("当前行编号名称");
        rowCodeBox_->setObjectName("bh");
        rowNameBox_->setObjectName("bhname");
    }
}

void TableForm::addButtons() {
    const bool schools = table_.hasSchools();
    buttons_[Button::Calculator] = addCalculatorButton(*this);
    buttons_[Button::Calculator]->setToolTip("计算器，功能键F2");
    add(Button::Browse, " 浏览\\<B|F3", "保存并浏览表中全部数据，功能键F3或ALT+B");
    if (schools) {
        add(Button::NextUnit, " 下一所\\<N|F4", "保存，进入下一所学校，功能键F4或ALT+N");
    } else {
        add(Button::NextUnit, " 下一个\\<N|F4", "保存，进入下一个单位，功能键F4或ALT+N");
    }
    // Tables of the family Other get neither of these two buttons. The rest get both, disabled
    // where the table names no neighbour on that side.
    if (table_.family != survey::Family::Other) {
        const QString& next = table_.form.nextCaption;
        add(Button::Previous, schools ? "上一张表\\<L|F5" : " 上一张表\\<L|F5",
            "保存，进入上一张表，功能键F5或ALT+L");
        add(Button::Next, next.isEmpty() ? "下一张表\\<T|F6" : next, "保存，进入下一张表，功能键F6或ALT+T");
        buttons_[Button::Previous]->setDisabled(table_.form.previous.isEmpty());
        buttons_[Button::Next]->setDisabled(table_.form.next.isEmpty());
    }
    add(Button::Save, " 保存\\<S|F7", "保存，功能键F7或ALT+S");
    // One button and one key, F8, serve two purposes, so the caption and tip must agree with
    // hasCheck().
    if (hasCheck()) {
        add(Button::CheckOrDiscard, " 校验\\<C|F8", "保存，进行数据校验，功能键F8或ALT+C");
    } else {
        add(Button::CheckOrDiscard, " 作废\\<C|F8", "作废本次输入或修改，重新输入，功能键F8或ALT+C");
    }
    add(Button::Exit, " 退出\\<X|F9", "不保存退出本表，功能键F9或ALT+X");
    if (schools && table_.form.firstTableButton) {
        add(Button::FirstTable, "第一张表\\<U|F12", "保存，进入第一张表，功能键F12或ALT+U");
    }
}

}  // namespace morvel::forms
