#include <QDirIterator>

#include "bench.h"
#include "sample/sample.h"
#include "store/error.h"
#include "survey/session.h"

namespace morvel::bench {

namespace {

// The folder in MORVEL_BENCH_ROOTS keeps the roots for later runs, which take them as they find them: a root
// of a sample that has changed since is to be removed by hand.
QString rootsFolder() {
    const QString kept = qEnvironmentVariable("MORVEL_BENCH_ROOTS");
    if (!kept.isEmpty()) {
        return kept;
    }
    static const QTemporaryDir roots;
    return roots.path();
}

}  // namespace

QString sampleRoot(const QString& kindFolder, int schools) {
    const QString root = QDir(rootsFolder()).filePath(kindFolder + QString::number(schools));
    if (!QFileInfo::exists(root)) {
        // Under another name until it is whole, so that a run cut short leaves no root to be taken later.
        const QString making = root + ".making";
        QDir(making).removeRecursively();
        {
            survey::Session session(making);
            sample::fill(session, survey::kind(kindFolder), schools);
        }
        if (!QDir().rename(making, root)) {
            throw Error("cannot keep " + root);
        }
    }
    return root;
}

ScratchRoot::ScratchRoot(const QString& kindFolder, int schools) {
    const QDir source(sampleRoot(kindFolder, schools));
    QStringList copies;
    for (QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        const QFileInfo file = files.nextFileInfo();
        QFile copy(folder_.filePath(source.relativeFilePath(file.filePath())));
        QDir().mkpath(QFileInfo(copy).path());
        // With the time of change, so that the indexes stay fresh.
        if (!QFile::copy(file.filePath(), copy.fileName())) {
            throw Error("cannot copy " + file.filePath());
        }
        std::filesystem::last_write_time(copy.filesystemFileName(),
                                         std::filesystem::last_write_time(file.filesystemFilePath()));
        copies << copy.fileName();
    }
    // Or the first commit to be measured would wait for the copying.
    store::FileSystem().sync(copies);
}

}  // namespace morvel::bench
