// Hides the machine's programs from what is started by name, for as long as it lives, and puts scripts in
// their place.
//
//   FakePrograms programs;
//   programs.addRecorder("xdg-open");
//   EXPECT_EQ(programs.takeArguments("xdg-open"), manual);
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace morvel::support {

class FakePrograms {
public:
    FakePrograms();
    ~FakePrograms();

    // Lets the machine's programs be found again, behind the scripts.
    void keepRealOnes();

    void add(const QString& name, const QByteArray& shellCommands);
    // A program that writes down its arguments.
    void addRecorder(const QString& name);
    // Waits for the recorder to have run; empty if it does not.
    QString takeArguments(const QString& name);

private:
    QByteArray realPath_ = qgetenv("PATH");
    QTemporaryDir folder_;
};

}  // namespace morvel::support
