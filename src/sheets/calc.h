// The outside spreadsheet program, LibreOffice Calc, as far as we need it: for the binary .xls format. It
// runs unseen, under a time limit and with a profile of its own (data/common/calc), so that it neither meets
// nor disturbs one that the user has open.
//
//     CalcJob job(session.root().path("temp"));
//     const WorkbookReader book(job.toXlsx(oldWorkbook));
#pragma once

#include <QTemporaryDir>
#include <chrono>

namespace morvel::survey {
class Progress;
}

namespace morvel::sheets {

inline constexpr char kCalcProgram[] = "soffice";
inline constexpr int kXlsRows = 65536;

bool isCalcInstalled();

// Whether the file begins as an .xls, or as an .xlsx, does, whatever its name.
bool isXls(const QString& path);
bool isXlsx(const QString& path);

// One run of the program. It gives the path of its result, which lives as long as the job, or throws an
// Error.
class CalcJob {
public:
    explicit CalcJob(const QString& scratchFolder, std::chrono::seconds limit = std::chrono::minutes(5));

    // While the program runs, the job reports `step` to `progress` as a step that cannot tell how far it
    // is, a few times a second, so that the window paints and shows that the run is alive.
    void reportTo(const survey::Progress& progress, const QString& step);

    QString toXlsx(const QString& xls);
    QString toXls(const QString& xlsx);

    // Where fill() expects a workbook with the values, each in the place that it is to have.
    QString valuesFile() const { return folder_.filePath("rows.xlsx"); }
    // An .xls copy of the template with those rows in its first sheet, whose first two columns get the text
    // format. The template is an .xls or, whatever its name, an .xlsx. Rows count from 0.
    QString fill(const QString& workbook, int firstRow, int rows, int columns);

private:
    QString run(const QString& macro, const QString& source, const QString& sourceName);
    void put(const QString& from, const QString& name);

    QString scratchFolder_;
    QTemporaryDir folder_;
    std::chrono::seconds limit_;
    const survey::Progress* progress_ = nullptr;
    QString step_;
};

}  // namespace morvel::sheets
