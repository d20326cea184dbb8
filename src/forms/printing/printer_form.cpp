/*
 * Lets the user choose between the installed printers and PDF files, and stores the choice through
 * Printer once accept() finds it usable. The list shows the printers in the order of printers_,
 * then one more row for PDF. A row number equal to printers_.size() therefore means files, and
 * toFiles() and accept() both rest on that order.
 */
#include "forms/printing/printer_form.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/folder_picker.h"
#include "forms/look.h"
#include "forms/pick_list.h"
#include "reports/printer.h"
#include "survey/session.h"

namespace morvel::forms {

using reports::Printer;

PrinterForm::PrinterForm(Desk& desk)
    : Form(desk, "设置默认打印机"),
      printers_(Printer::available()),
      list_(new PickList(printers_ + QStringList{"打印为PDF文件"}, PickList::Mode::One)),
      folder_(new QLineEdit) {
    const Printer printer(desk.session());
    const qsizetype inUse = printers_.indexOf(printer.name());
    // A name that is not among the printers, such as the empty one kept for files, selects the PDF
    // row after them.
    list_->setCurrentRow(static_cast<int>(inUse < 0 ? printers_.size() : inUse));
    folder_->setObjectName("folder");
    folder_->setText(desk.session().root().shown(printer.folder()));

    body().addWidget(look::heading("请选择打印机："));
    body().addWidget(list_);
    if (printers_.isEmpty()) {
        body().addWidget(look::hint("本机没有安装打印机，报表将打印为PDF文件。"));
    }
    auto* row = new QHBoxLayout;
    body().addLayout(row);
    auto* label = new QLabel("PDF文件存放在：");
    label->setBuddy(folder_);
    row->addWidget(label);
    row->addWidget(folder_);
    row->addWidget(addButton("浏览\\<B", [this] { browse(); }));

    addMainButton("确定\\<Y", [this] { accept(); });
    addExitButton();
}

bool PrinterForm::toFiles() const {
    return list_->currentRow() >= printers_.size();
}

QString PrinterForm::folder() const {
    return Printer(desk().session()).folderNamed(folder_->text().trimmed());
}

void PrinterForm::browse() {
    const QString chosen = pickFolder(this, "选择存放PDF文件的文件夹", "PDF文件存放在：", folder());
    // An empty answer leaves the folder as it was.
    if (!chosen.isEmpty()) {
        folder_->setText(desk().session().root().shown(chosen));
    }
}

void PrinterForm::accept() {
    const QString place = folder();
    // The folder is created and tested only when files are wanted; mkpath() also succeeds when it
    // exists already. On failure the form stays open and nothing is stored.
    if (toFiles() && !(QDir().mkpath(place) && QFileInfo(place).isWritable())) {
        desk().inform(QString("无法在 %1 中存放文件，请另选一个文件夹！").arg(folder_->text()));
        return;
    }
    // The folder is stored even when a printer is chosen, and an empty name stands for files.
    Printer(desk().session()).choose(toFiles() ? QString() : printers_[list_->currentRow()], place);
    leave();
}

}  // namespace morvel::forms
