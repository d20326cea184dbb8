// The folder picker that the forms offer.
#pragma once

#include <QString>

class QWidget;

namespace morvel::forms {

// Qt's own folder picker, as every form offers it: in Chinese whatever the system's language, dates
// included, and wide enough for all its columns. `label` names what the chosen folder is for. Empty if the
// user cancels.
QString pickFolder(QWidget* parent, const QString& title, const QString& label, const QString& start);

}  // namespace morvel::forms
