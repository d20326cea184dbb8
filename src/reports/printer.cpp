/*
 * Sends a document to a system printer or into a new PDF file, as the stored settings decide at
 * each print. Both ways share paintPages, which sets up the page, scales the document to the
 * device and reports progress. A failure on either way ends in an Error with advice for the user.
 */
#include "reports/printer.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "reports/searchable.h"
#include "store/error.h"
#include "survey/session.h"
#include "survey/system_title.h"

namespace morvel::reports {
namespace {

constexpr char kPrinterSetting[] = "printer";
constexpr char kFolderSetting[] = "printFolder";
constexpr char kToFiles[] = "/PDF";  // No printer's name has a slash.

bool paintPages(const Document& document, QPagedPaintDevice& device, const survey::Progress& progress) {
    const QSizeF size = document.pageSize();
    const auto orientation = size == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPageLayout layout(QPageSize(QPageSize::A4), orientation, QMarginsF());
    // Full page mode without margins, because a document's coordinates cover the whole sheet and
    // include its own margins. The layout must be set before the painter begins, as the scale is
    // taken from the device's size.
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);

    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // The smaller ratio keeps the whole page on the sheet: ratios of 15 across and 16.25 down give
    // 15.
    const double scale = std::min(device.width() / size.width(), device.height() / size.height());
    painter.scale(scale, scale);
    for (int page = 0; page < document.pageCount(); ++page) {
        progress.report(document.title(), page, document.pageCount());
        // Beginning to paint already opens the first page, so a new one is asked for only from the
        // second on.
        if (page > 0 && !device.newPage()) {
            return false;
        }
        document.paint(painter, page);
    }
    return painter.end();
}

// Replaces characters that file names may not hold and cuts the title to 60 letters before any
// number is added. If "A_B.pdf" and "A_B (2).pdf" exist, the title "A/B" gives "A_B (3).pdf".
QString unusedFile(const QDir& folder, const QString& title) {
    const QString name = title.simplified().replace(QRegularExpression(R"([\\/:*?"<>|])"), "_").left(60);
    QString path = folder.filePath(name + ".pdf");
    for (int copy = 2; QFile::exists(path); ++copy) {
        path = folder.filePath(QString("%1 (%2).pdf").arg(name, QString::number(copy)));
    }
    return path;
}

}  // namespace

QStringList Printer::available() {
    return QPrinterInfo::availablePrinterNames();
}

QString Printer::name() const {
    const QString chosen = session_.setting(kPrinterSetting);
    if (chosen.isEmpty()) {
        return QPrinterInfo::defaultPrinterName();
    }
    // A chosen printer that is gone gives an empty name, and so PDF files, rather than the default
    // printer.
    return chosen != kToFiles && available().contains(chosen) ? chosen : QString();
}

QString Printer::folder() const {
    return folderNamed(session_.setting(kFolderSetting));
}

QString Printer::folderNamed(const QString& text) const {
    return text.startsWith('/') ? text : session_.root().path(text.isEmpty() ? "打印" : text);
}

void Printer::choose(const QString& name, const QString& folder) {
    session_.setSetting(kFolderSetting, session_.root().shown(folder));
    // PDF files need a mark of their own, since an empty setting means the default printer.
    session_.setSetting(kPrinterSetting, name.isEmpty() ? kToFiles : name);
}

void Printer::print(const Document& document) {
    // Cleared first, so that file() names no earlier file after a failed print or one that went to
    // a printer.
    file_.clear();
    if (const QString printerName = name(); printerName.isEmpty()) {
        printToFile(document);
    } else {
        printToPrinter(document, printerName);
    }
}

void Printer::printToFile(const Document& document) {
    const QDir target(folder());
    // QSaveFile writes to a temporary file and puts it under the final name only on commit, so a
    // failed print leaves no half-written PDF.
    QSaveFile file(unusedFile(target, document.title()));
    bool written = target.mkpath(".") && file.open(QIODevice::WriteOnly);
    if (written) {
        // The writer lives only in this block, so it is finished with the file before the commit.
        QPdfWriter writer(&file);
        writer.setTitle(document.title());
        writer.setCreator(survey::kSystemTitle);
        written = paintPages(document, writer, session_.progress());
    }
    if (!written || !file.commit()) {
        throw Error(QString("打印失败：无法写入 %1。请检查磁盘空间，或在打印机设置中另选文件夹。")
                        .arg(session_.root().shown(file.fileName())));
    }
    // Works on the finished file by its name, so it has to follow the commit.
    makeSearchable(file.fileName());
    file_ = file.fileName();
}

void Printer::printToPrinter(const Document& document, const QString& printerName) {
    QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    printer.setDocName(document.title());
    printer.setFullPage(true);
    // Any format but the native one means that the system printer was not taken up, and then
    // nothing is painted.
    if (printer.outputFormat() != QPrinter::NativeFormat ||
        !paintPages(document, printer, session_.progress()) || printer.printerState() == QPrinter::Error) {
        throw Error(QString("打印失败：打印机 %1 未能打印“%2”。请检查打印机，或在打印机设置中另选一台。")
                        .arg(printerName, document.title()));
    }
}

}  // namespace morvel::reports
