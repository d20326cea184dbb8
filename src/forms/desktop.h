// The desktop around the program.
#pragma once

#include <QString>
#include <QStringList>

namespace morvel::forms {

// Hands work to other programs of the user's desktop.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Starts an outside program, without a shell and without waiting. False when there is none of that name.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {}) = 0;
    // Hands a file, folder or address to the desktop, which opens it with the program that the user has for
    // it. False when the desktop has no opener or says that it could not open it.
    virtual bool openOnDesktop(const QString& target) = 0;
};

}  // namespace morvel::forms
