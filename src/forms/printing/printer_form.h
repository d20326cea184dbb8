// The form that chooses where pages go.
#pragma once

#include "forms/form.h"

class QLineEdit;

namespace morvel::forms {

class PickList;

// The form `commdlog`: one of the system's printers, or PDF files in a folder.
class PrinterForm : public Form {
public:
    explicit PrinterForm(Desk& desk);

private:
    bool toFiles() const;
    QString folder() const;
    void browse();
    void accept();

    QStringList printers_;
    PickList* list_;
    QLineEdit* folder_;
};

}  // namespace morvel::forms
