#include <QCoreApplication>
#include <iostream>

#include "sample/sample.h"

int main(int argc, char* argv[]) {
    using namespace morvel;

    const QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const survey::Kind* kind = survey::findKind(arguments.value(1));
    const int schools = arguments.value(2).toInt();

    // The root must be named, so that a slip never overwrites the real figures in the default one.
    if (arguments.size() != 3 || !kind || schools < 1 || qEnvironmentVariableIsEmpty("MORVEL_ROOT")) {
        std::cerr << "usage: MORVEL_ROOT=FOLDER morvel-sample xx|pz|zz|ye|tj|gd SCHOOLS\n";
        return 2;
    }
    try {
        survey::Session session(survey::Root::usualFolder());
        sample::fill(session, *kind, schools);
    } catch (const std::exception& error) {
        std::cerr << "morvel-sample: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
