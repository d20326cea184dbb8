#include <QDirIterator>

#include "bench.h"
#include "sample/sample.h"
#include "store/error.h"
#include "survey/session.h"

namespace morvel::bench {

QString sampleRoot(const QString& kindFolder, int schools) {
    static const QTemporaryDir roots;
    const QString root = roots.filePath(kindFolder + QString::number(schools));
    if (!QFileInfo::exists(root)) {
        survey::Session session(root);
        sample::fill(session, survey::kind(kindFolder), schools);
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
