#include "sheets/calc.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>

#include "store/error.h"
#include "store/file_system.h"
#include "survey/built_in.h"
#include "survey/progress.h"
#include "survey/root.h"

namespace morvel::sheets {
namespace {

const QString kProfile = "data/common/calc";
constexpr int kReportEveryMs = 100;
constexpr char kChildLocale[] = "C.UTF-8";

QString urlOf(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Whether the file begins with the four bytes that mark its format.
bool beginsWith(const QString& path, const char (&mark)[5]) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray(mark, 4);
}

QString damaged(const QString& workbook) {
    return QString("LibreOffice Calc 无法处理 %1：文件已损坏，或者磁盘已满。")
        .arg(QFileInfo(workbook).fileName());
}

}  // namespace

bool isCalcInstalled() {
    return !QStandardPaths::findExecutable(kCalcProgram).isEmpty();
}

bool isXls(const QString& path) {
    return beginsWith(path, "\xD0\xCF\x11\xE0");
}

bool isXlsx(const QString& path) {
    return beginsWith(path, "PK\x03\x04");
}

CalcJob::CalcJob(const QString& scratchFolder, std::chrono::seconds limit)
    : scratchFolder_(scratchFolder),
      folder_(scratchFolder + '/' + survey::kScratchPrefix + "calc"),
      limit_(limit) {
    if (!isCalcInstalled()) {
        throw Error("读写 .xls 文件需要 LibreOffice Calc，请检查你的系统是否正确安装了该软件。");
    }
    for (const QString& file : survey::builtInFiles(kProfile)) {
        put(":/" + file, "profile/user" + file.mid(kProfile.size()));
    }
}

void CalcJob::reportTo(const survey::Progress& progress, const QString& step) {
    progress_ = &progress;
    step_ = step;
}

QString CalcJob::toXlsx(const QString& xls) {
    return run("ToXlsx", xls, "source.xls");
}

QString CalcJob::toXls(const QString& xlsx) {
    return run("ToXls", xlsx, "source.xlsx");
}

QString CalcJob::fill(const QString& workbook, int firstRow, int rows, int columns) {
    // Calc would take an empty file, or one of another format, for a new workbook.
    if (!isXls(workbook) && !isXlsx(workbook)) {
        throw Error(damaged(workbook));
    }
    return run(QString("Fill(%1,%2,%3)").arg(firstRow).arg(rows).arg(columns), workbook,
               isXlsx(workbook) ? "source.xlsx" : "source.xls");
}

void CalcJob::put(const QString& from, const QString& name) {
    const QString to = folder_.filePath(name);
    // A disk without modes (exFAT) refuses any, and lets every account write the file anyway.
    if (!folder_.isValid() || !QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to) ||
        !(QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner) ||
          !store::keepsModes(QFileInfo(to).path()))) {
        QString why = "请检查磁盘空间和权限";
        // Where the folder cannot take it, the system says why: a read-only disk, a path too long. The file
        // is made where it was to be, and goes with the job's folder.
        store::FileSystem files;
        try {
            files.checkReplaceable(folder_.isValid() ? to : scratchFolder_ + "/x");
            if (!folder_.isValid()) {
                // As long as the name that the job's folder was to have; a start removes it after a kill.
                const QString probe = scratchFolder_ + '/' + survey::kScratchPrefix + "calc.XXXXXX";
                files.makeFolder(probe);
                QDir().rmdir(probe);
            } else {
                files.makeFolder(QFileInfo(to).path());
                files.write(to, {});
            }
        } catch (const store::FileError& error) {
            why = error.reason();
        }
        throw Error(QString("无法把 %1 复制到 temp 目录：%2。").arg(QFileInfo(from).fileName(), why));
    }
}

QString CalcJob::run(const QString& macro, const QString& source, const QString& sourceName) {
    put(source, sourceName);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MORVEL_CALC_JOB", urlOf(folder_.path()));
    // The program turns the URLs back into paths by the encoding of its locale, in which ours, UTF-8, may
    // have no spelling; so it gets a locale of that encoding, from the system's locales.
    environment.insert("LC_ALL", kChildLocale);
    environment.remove("LOCPATH");
    // Its own scratch too lies in the job's, which goes with the job, or at the next start after a kill.
    environment.insert("TMPDIR", folder_.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The program is a chain of processes; timeout ends them all, where QProcess would end only the first,
    // and it does so on its time limit and when we end. Told of our end by the signal that the kernel sends
    // it then, it passes that on to the chain, and a moment later kills what is left.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
    });
    process.start("timeout", {"--signal=KILL", "--kill-after=1", QString::number(limit_.count()),
                              kCalcProgram, "-env:UserInstallation=" + urlOf(folder_.filePath("profile")),
                              "--headless", "--norestore", "macro:///Standard.Morvel." + macro});
    // It takes seconds to start, and longer for a large workbook, while the window must go on painting.
    while (!process.waitForFinished(kReportEveryMs) && process.state() != QProcess::NotRunning) {
        if (progress_) {
            progress_->reportWaiting(step_);
        }
    }

    const QString result = folder_.filePath("result");
    if (QFile::exists(result)) {
        return result;
    }
    const QString name = QFileInfo(source).fileName();
    if (process.exitStatus() == QProcess::CrashExit) {
        throw Error(QString("LibreOffice Calc 在 %1 秒内没有处理完 %2。").arg(limit_.count()).arg(name));
    }
    // The program ends well, its macro too, whatever the workbook: a failure is its own, not the file's.
    // timeout gives 126 and 127 where it cannot start the program.
    if (process.error() == QProcess::FailedToStart || process.exitCode() == 126 ||
        process.exitCode() == 127) {
        throw Error(QString("无法启动 LibreOffice Calc 处理 %1，请检查该软件是否正确安装。").arg(name));
    }
    if (process.exitCode() != 0) {
        throw Error(
            QString("LibreOffice Calc 运行出错（退出码 %1），没有处理完 %2，请检查该软件能否正常启动后再试。")
                .arg(process.exitCode())
                .arg(name));
    }
    throw Error(damaged(source));
}

}  // namespace morvel::sheets
