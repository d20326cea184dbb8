// The form that opens the mail or web address of the settings.
#pragma once

#include "forms/form.h"

class QFormLayout;
class QLabel;
class QLineEdit;

namespace morvel::forms {

// Hands an address of the installation's settings to the desktop's mail program or browser: at once if it is
// set, else when the user has typed it in. The form is also where the address is changed.
class ContactForm : public Form {
public:
    enum class Way { Mail, Link };

    ContactForm(Desk& desk, Way way);

    void opened() override;

private:
    struct Channel;

    QLineEdit* addSetting(QFormLayout& rows, const QString& label, const QString& setting);
    void saveAndOpen();
    void start();

    const Channel& channel_;
    QLineEdit* office_ = nullptr;
    QLineEdit* address_;
    QLabel* status_;
    QPushButton* exit_;
};

}  // namespace morvel::forms
