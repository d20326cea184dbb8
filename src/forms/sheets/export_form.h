// The form that writes a workbook.
#pragma once

#include "forms/form.h"

namespace morvel::forms {

// Says what is about to go into which workbook of the folder `xls`, and on "确定" has it written.
class ExportForm : public Form {
public:
    // What the form is about, and how the workbook is written and printed.
    struct Job {
        QString what;      // the form's caption
        QString workbook;  // the file's name, without extension
        std::function<void(const QString& path)> write;
        Action print = {};
    };

    ExportForm(Desk& desk, const Job& job);
};

}  // namespace morvel::forms
