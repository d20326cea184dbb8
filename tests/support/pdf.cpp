/*
 * Runs pdftotext and cuts its output at form feeds; empty parts are dropped, so a blank page
 * shifts the later ones.
 */
#include "support/pdf.h"

#include <QProcess>
#include <QRegularExpression>

namespace morvel::support {

QStringList pdfPages(const QString& file) {
    QProcess reader;
    reader.start("pdftotext", {"-layout", file, "-"});
    reader.waitForFinished();
    QString text = QString::fromUtf8(reader.readAllStandardOutput());
    return text.replace(QRegularExpression(" +"), " ").split('\f', Qt::SkipEmptyParts);
}

}  // namespace morvel::support
