/*
 * Runs a list of steps in order and descends into the steps nested in them. runSteps hands each
 * step to runStep, whose switch either calls the desk or session or goes on to a helper. From
 * there runAnswer leads back into runSteps for the chosen branch, and runUnderPicture back into
 * runStep. The steps share the session's busy flag and progress.
 */
#include "menus/steps.h"

#include <algorithm>

#include "forms/desk.h"
#include "survey/session.h"
#include "survey/system_title.h"

namespace morvel::menus {
namespace {

using forms::Answer;
using Verb = Step::Verb;

void runStep(forms::Desk& desk, const Step& step);

// The first word names the program and is left out; "x true 5" gives the boolean true and the text
// "5".
forms::Args argumentsOf(const Step& step) {
    forms::Args args;
    for (const QString& word : step.words.mid(1)) {
        if (word == "true" || word == "false") {
            args.append(word == "true");
        } else {
            args.append(word);
        }
    }
    return args;
}

void runUnderPicture(forms::Desk& desk, const Step& run) {
    survey::Progress& progress = desk.session().progress();
    // Run steps directly in the list count as parts, those inside a question's branch do not. A
    // list of Run, Note, Run sets part 0 of 2 and then part 1 of 2.
    const auto programs = static_cast<int>(std::ranges::count(run.steps, Verb::Run, &Step::verb));
    desk.longRun(run.words[0], [&] {
        int done = 0;
        for (const Step& step : run.steps) {
            if (step.verb == Verb::Run) {
                progress.setPart(done++, programs);
            }
            runStep(desk, step);
        }
    });
}

void runAnswer(forms::Desk& desk, const Step& question, Answer answer) {
    for (const Step& branch : question.steps) {
        // Any branch other than Yes stands for No. An answer that is neither matches no branch,
        // and nothing is run.
        if (answer == (branch.verb == Verb::Yes ? Answer::Yes : Answer::No)) {
            runSteps(desk, branch.steps);
        }
    }
}

void runStep(forms::Desk& desk, const Step& step) {
    survey::Session& session = desk.session();
    switch (step.verb) {
        case Verb::Run:
            session.setBusy(true);
            return desk.run(step.words[0], argumentsOf(step));
        case Verb::Idle:
            // These programs go straight to the desk, as runStep would set the busy flag for a Run
            // step.
            for (const Step& program : step.steps) {
                desk.run(program.words[0], argumentsOf(program));
            }
            return;
        case Verb::Under:
            session.setBusy(true);
            return runUnderPicture(desk, step);
        case Verb::Title:
            return session.messages().start(step.words[0].toInt(), step.words[1]);
        case Verb::Note:
            return desk.note(step.words[0]);
        case Verb::HandOver:
            return session.xxflag1().set(step.words[0], step.words[1]);
        case Verb::Ask:
            return runAnswer(desk, step, desk.ask(step.words[0]) ? Answer::Yes : Answer::No);
        case Verb::AskOrCancel:
            return runAnswer(desk, step, desk.askOrCancel(step.words[0]));
        case Verb::Yes:
        case Verb::No:
            return runSteps(desk, step.steps);
        case Verb::Help:
            return desk.showHelp();
        case Verb::Return:
            desk.setTitle(survey::kSystemTitle);
            session.setBusy(true);
            return desk.run("morvelhq1");
    }
}

}  // namespace

void runSteps(forms::Desk& desk, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        runStep(desk, step);
    }
}

}  // namespace morvel::menus
