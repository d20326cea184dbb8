// Where printed pages go.
#pragma once

#include <QStringList>

#include "reports/document.h"

namespace morvel::survey {
class Session;
}

namespace morvel::reports {

// Where pages go: the printer that the user chose, else the system's default one, else PDF files in a
// folder. The choice is kept between runs.
//
//     Printer printer(session);
//     printer.print(document);
//     if (printer.name().isEmpty()) tell(printer.file());
class Printer {
public:
    explicit Printer(survey::Session& session) : session_(session) {}

    // The printers that the system knows.
    static QStringList available();

    // The printer in use; empty for PDF files, also when the chosen printer is gone.
    QString name() const;
    // The real path of the folder for PDF files.
    QString folder() const;
    // The real path of a folder as the user writes it: a full path, or one in the install root.
    QString folderNamed(const QString& text) const;
    // An empty name chooses PDF files.
    void choose(const QString& name, const QString& folder);

    // Never overwrites a file, and leaves none behind when it fails, which is an Error.
    void print(const Document& document);
    // The real path of the PDF file that the last print wrote; empty where it went to a printer.
    const QString& file() const { return file_; }

private:
    void printToFile(const Document& document);
    void printToPrinter(const Document& document, const QString& printerName);

    survey::Session& session_;
    QString file_;
};

}  // namespace morvel::reports
