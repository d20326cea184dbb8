// From starting the process to the start form, as the driver's first answer tells.
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "bench.h"
#include "store/error.h"

namespace morvel::bench {
namespace {

// The whole program started on a root, ready when its start form has come.
class Start {
public:
    void on(const QString& root) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MORVEL_ROOT", root);
        program_.setProcessEnvironment(environment);
        program_.start(QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().filePath("morvel-drive"), {});
        program_.write("[\"state\"]\n");
        if (!program_.waitForReadyRead() || !program_.readAll().contains("morvelhq")) {
            throw Error("the start form did not come");
        }
    }

    void end() {
        program_.closeWriteChannel();
        program_.waitForFinished();
    }

    ~Start() { end(); }

private:
    QProcess program_;
};

void laterStart(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    Start start;
    run.measure([&] { start.on(root); }, [&] { start.end(); });
}

void firstStart(Run& run) {
    const QTemporaryDir folder;
    int roots = 0;
    Start start;
    run.measure([&] { start.on(folder.filePath(QString::number(++roots))); }, [&] { start.end(); });
}

const Entry laterStartEntry("start: to the start form", laterStart);
const Entry firstStartEntry("start: the first, which lays out the root", firstStart, {0});

}  // namespace
}  // namespace morvel::bench
