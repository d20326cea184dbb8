// From starting the process to the start form, as the driver's first answer tells; and from the exit form's
// 确定 to the end of the process.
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

    // One command, and its answer.
    QByteArray say(const QByteArray& command) {
        program_.write(command + "\n");
        QByteArray answer;
        while (!answer.endsWith('\n') && program_.waitForReadyRead(-1)) {
            answer += program_.readAll();
        }
        if (answer.contains("\"error\":\"")) {
            throw Error("the driver refused " + QString::fromUtf8(command + ": " + answer));
        }
        return answer;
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

// After a run that has read every school table, as the full aggregation does; the exit form is open.
void closeAfterSums(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    Start start;
    run.measure(
        [&] {
            start.say(R"(["click","确定"])");
            start.end();
        },
        [&] {
            start.end();
            start.on(root);
            for (const char* command :
                 {R"(["click","普通中学"])", R"(["click","学校基表"])", R"(["click","省"])",
                  R"(["click","学校基表"])", R"(["click","确定"])", R"(["menu","数据汇总","全部数据汇总"])",
                  R"(["click","退出"])", R"(["menu","返    回"])", R"(["click","返回"])",
                  R"(["click","退出系统"])"}) {
                start.say(command);
            }
        });
}

const Entry laterStartEntry("start: to the start form", laterStart);
const Entry closeEntry("start: close the program after the full aggregation", closeAfterSums,
                       {400, 40000, 120000});
const Entry firstStartEntry("start: the first, which lays out the root", firstStart, {0});

}  // namespace
}  // namespace morvel::bench
