// morvel-drive: runs the whole program on MORVEL_ROOT and works its windows. It reads one JSON array a line,
// answers each with one JSON line, and ends with its input. See docs/driver.md.
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>
#include <map>

#include "driver/driver.h"
#include "survey/root.h"

namespace {

using morvel::test::Driver;
using morvel::test::DriverError;
using morvel::test::Screen;

// The longest time in which the program painted nothing, from start() to longest().
class PaintGaps : public QObject {
public:
    // qApp must already exist here, so main() builds the Driver before it builds this object. As a
    // filter on the application it sees the events of every window.
    PaintGaps() { qApp->installEventFilter(this); }

    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
    }

    // The time since the last paint counts as a gap too, so a command that paints nothing reports
    // its whole duration. With paints at 40 and 100 ms and the question at 350 ms, the gaps are
    // 40, 60 and 250, and the answer is 250.
    qint64 longest() {
        painted();
        return longest_;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The clock is invalid until the first start(), so paints before the first command are not
        // measured.
        if (event->type() == QEvent::Paint && clock_.isValid()) {
            painted();
        }
        // False passes the event on to its receiver; true would swallow it and the windows would
        // stop painting.
        return false;
    }

private:
    void painted() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Numbers are accepted as text, so 12 becomes "12". A position past the end throws, and answerTo()
// turns that into the "error" field.
QString textAt(const QJsonArray& command, int position) {
    if (position >= command.size()) {
        throw DriverError("an argument is missing");
    }
    return command[position].toVariant().toString();
}

// Positions 0 and 1 hold the verb and the name, so the arguments start at 2. Booleans keep their
// type and everything else becomes text: ["open", "x", true, 5] gives true and "5".
morvel::forms::Args moduleArguments(const QJsonArray& command) {
    morvel::forms::Args args;
    for (int position = 2; position < command.size(); ++position) {
        if (command[position].isBool()) {
            args.append(command[position].toBool());
        } else {
            args.append(textAt(command, position));
        }
    }
    return args;
}

// Verbs that take exactly one text are looked up in a table of member pointers; the others are
// handled one by one. "tree" puts its bars straight into the answer and then, like "state", falls
// through to the plain state of the screen.
Screen carryOut(Driver& driver, const QJsonArray& command, QJsonObject& answer) {
    static const std::map<QString, Screen (Driver::*)(const QString&)> withOneText = {
        {"click", &Driver::click}, {"key", &Driver::key},   {"type", &Driver::type},
        {"pick", &Driver::pick},   {"shot", &Driver::shot},
    };
    // answerTo() has made sure that there is a first element. One that is not a string gives an
    // empty verb, which ends at "no such command".
    const QString verb = command.first().toString();
    if (const auto found = withOneText.find(verb); found != withOneText.end()) {
        return (driver.*found->second)(textAt(command, 1));
    }
    if (verb == "menu") {
        return driver.menu(QVariant(command.toVariantList().mid(1)).toStringList());
    }
    if (verb == "open") {
        return driver.open(textAt(command, 1), moduleArguments(command));
    }
    if (verb == "run") {
        return driver.run(textAt(command, 1), moduleArguments(command));
    }
    if (verb == "tree") {
        QJsonArray bars;
        for (const QStringList& prompts : driver.tree(textAt(command, 1))) {
            bars.append(QJsonArray::fromStringList(prompts));
        }
        answer["bars"] = bars;
    } else if (verb != "state") {
        throw DriverError("no such command: " + verb);
    }
    return driver.state();
}

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : text;
}

void describe(const Screen& screen, QJsonObject& answer) {
    answer["title"] = screen.title;
    answer["busy"] = screen.busy;
    answer["form"] = textOrNull(screen.form);
    // This depends on the form, not on the caption itself: null means that no form is open, while
    // an open form without a caption gives an empty string.
    answer["caption"] = screen.form.isEmpty() ? QJsonValue() : screen.caption;
    answer["box"] = screen.box ? *screen.box : QJsonValue();
    answer["note"] = textOrNull(screen.note);
    answer["cut"] = QJsonArray::fromStringList(screen.cut);
    // Without a grid the keys below are left out altogether, which sets this case apart from a
    // grid that has no rows.
    if (!screen.hasGrid) {
        return;
    }
    QJsonArray rows;
    for (const QStringList& row : screen.rows) {
        rows.append(QJsonArray::fromStringList(row));
    }
    QJsonArray locked;
    for (const auto& [rowCode, column] : screen.locked) {
        locked.append(QJsonArray{rowCode, column});
    }
    answer["headers"] = QJsonArray::fromStringList(screen.headers);
    answer["groups"] = QJsonArray::fromStringList(screen.groups);
    answer["rows"] = rows;
    answer["locked"] = locked;
}

QByteArray answerTo(Driver& driver, PaintGaps& gaps, const std::string& line) {
    QElapsedTimer clock;
    clock.start();
    gaps.start();
    QJsonObject answer{{"error", QJsonValue()}};
    try {
        // Malformed JSON gives a null document, whose array is empty, so broken text, a value that
        // is no array and an empty array all meet the same error below.
        const QJsonArray command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
        if (command.isEmpty()) {
            throw DriverError("a command is a JSON array");
        }
        describe(carryOut(driver, command, answer), answer);
    } catch (const std::exception& error) {
        answer["error"] = error.what();
        // After a failure the reader still gets the screen as it now is, since the command may
        // have done part of its work.
        describe(driver.state(), answer);
    }
    answer["ms"] = clock.elapsed();
    answer["still"] = gaps.longest();
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// The program's timers and painting go on while no command comes.
void waitForInput(Driver& driver) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // One read can bring several lines into cin's buffer, where poll() does not see them, so the
    // buffer is asked first. poll() returns 0 only when its 100 ms run out; at the end of the
    // input it returns at once and getline() then fails, which ends the main loop.
    while (std::cin.rdbuf()->in_avail() == 0 && poll(&input, 1, 100) == 0) {
        driver.idle();
    }
}

}  // namespace

int main() try {
    // This gives cin a buffer of its own, which waitForInput() relies on, and has to come before
    // the first input.
    std::ios::sync_with_stdio(false);
    Driver driver(morvel::survey::Root::usualFolder());
    PaintGaps gaps;
    for (std::string line; waitForInput(driver), std::getline(std::cin, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            // endl flushes, so a reader that waits for this answer before it sends the next
            // command is not left hanging.
            std::cout << answerTo(driver, gaps, line).constData() << std::endl;
        }
    }
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
