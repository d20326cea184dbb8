/*
 * Turns the text of a menu file into a tree of bars and steps, so that mistakes in its form or
 * names come out when the menu loads. loadMenu() parses the outline, has Expander work it out and
 * hands the lines to barsOf(), which calls itself for popups and stepsOf() for the steps of a
 * leaf. Modules and their arguments are looked up on the way, but no module runs here.
 */
#include "menus/menu.h"

#include <QFile>
#include <algorithm>

#include "forms/look.h"
#include "menus/expander.h"
#include "menus/modules.h"
#include "store/error.h"
#include "survey/built_in.h"
#include "survey/shared_tables.h"

namespace morvel::menus {
namespace {

using Verb = Step::Verb;

// `arguments` leaves out the verb itself. `hasSteps` binds both ways: such a verb must have lines
// beneath it, and the others must have none.
struct Syntax {
    const char* word;
    Verb verb;
    int arguments;
    bool hasSteps;
};

// A line whose first word stands here is not looked up as a module.
constexpr Syntax kSyntax[] = {
    {"under", Verb::Under, 1, true},    {"title", Verb::Title, 2, false},
    {"note", Verb::Note, 1, false},     {"hand-over", Verb::HandOver, 2, false},
    {"ask", Verb::Ask, 1, true},        {"ask-or-cancel", Verb::AskOrCancel, 1, true},
    {"yes", Verb::Yes, 0, true},        {"no", Verb::No, 0, true},
    {"idle", Verb::Idle, 0, true},      {"help", Verb::Help, 0, false},
    {"return", Verb::Return, 0, false},
};

Outline readOutline(const QString& path) {
    return parseOutline(QString::fromUtf8(survey::builtInFile(path)), path);
}

// Run keeps all words of the line, the module at words[0], while the other verbs drop their first
// word.
Step moduleStep(const OutlineLine& line, const Modules& modules) {
    Step step{Verb::Run, line.words};
    // A layout is a module whose one argument says how it is put out.
    if ((line.head() == "preview" || line.head() == "print") && line.words.size() == 2) {
        // "preview abc" becomes {"abc", "preview"}, so that the checks below look up the layout.
        // With one word or three nothing is swapped, and "preview" itself must be a module.
        step.words.swapItemsAt(0, 1);
    }
    if (line.isPrompt || !line.children.empty() || !modules.contains(step.words.first())) {
        line.fail("没有这个程序、表单或报表：" + step.words.first());
    }
    try {
        modules.resolve(step.words);
    } catch (const Error& error) {
        // The Error from resolve() knows the name but not where it stands; failing through the
        // line adds the file and line.
        line.fail(error.message());
    }
    return step;
}

std::vector<Step> stepsOf(const Outline& lines, const Modules& modules, bool answers = false) {
    std::vector<Step> steps;
    for (const OutlineLine& line : lines) {
        const Syntax* syntax =
            std::ranges::find_if(kSyntax, [&](const Syntax& s) { return line.head() == s.word; });
        if (syntax == std::end(kSyntax)) {
            steps.push_back(moduleStep(line, modules));
        } else if (line.words.size() != syntax->arguments + 1 || line.children.empty() == syntax->hasSteps) {
            line.fail(line.head() + " 的写法不对");
        } else {
            const bool asks = syntax->verb == Verb::Ask || syntax->verb == Verb::AskOrCancel;
            // Nested lines are worked out first, so a mistake among them is reported before one
            // that the checks below find.
            steps.push_back({syntax->verb, line.words.mid(1), stepsOf(line.children, modules, asks)});
            const auto isProgram = [](const Step& step) { return step.verb == Verb::Run; };
            if (syntax->verb == Verb::Idle && !std::ranges::all_of(steps.back().steps, isProgram)) {
                line.fail("idle 之下只能是程序");
            }
            // A missing picture would leave the busy window blank without a word.
            if (syntax->verb == Verb::Under && !QFile::exists(forms::look::picturePath(line.words[1]))) {
                line.fail("没有这幅图：" + line.words[1]);
            }
            // The programs that follow read the field, so a misspelt one would fail only at the click.
            if (syntax->verb == Verb::HandOver && !survey::sharedSchema("xxflag1").find(line.words[1])) {
                line.fail("xxflag1 中没有字段 " + line.words[1]);
            }
        }
        // steps.back() is the step just added. This refuses a yes or no outside a question as well
        // as another step directly beneath one; a question with just one of the two answers
        // passes.
        if (answers != (steps.back().verb == Verb::Yes || steps.back().verb == Verb::No)) {
            line.fail("问题之下是、也只能是 yes 和 no");
        }
    }
    return steps;
}

void addLeaves(const std::vector<Bar>& bars, const QStringList& path, QList<QStringList>& leaves) {
    for (const Bar& bar : bars) {
        // "Data\<D" gives "Data"; a prompt without the mark stays whole.
        const QStringList here = path + QStringList{bar.prompt.section("\\<", 0, 0)};
        if (!bar.steps.empty()) {
            leaves << here;
        }
        addLeaves(bar.bars, here, leaves);
    }
}

}  // namespace

QStringList menuNames() {
    QStringList names;
    for (const survey::Kind& kind : survey::kinds()) {
        names << kind.folder + "school" << kind.folder + "nschoo";
    }
    return names;
}

std::vector<Bar> loadMenu(const QString& name, const Modules& modules, const QString& office) {
    // "xxnschoo" gives the kind "xx" and, below, the file data/xx/menus/xxnschoo.menu.
    const survey::Kind& kind = survey::kind(name.left(2));
    // Filled before the Expander is made and kept until the end, because the Expander holds
    // pointers to the outlines of its blocks.
    Outline shared;
    for (const QString& path : survey::builtInFiles("data/common/menus")) {
        std::ranges::move(readOutline(path), std::back_inserter(shared));
    }
    // An empty office must not be passed as a word, since it would win over the one that the file
    // sets.
    Expander expander(kind, shared,
                      office.isEmpty() ? Expander::Words() : Expander::Words{{"office", {office}}});
    return barsOf(expander.expand(readOutline("data/" + kind.folder + "/menus/" + name.toLower() + ".menu")),
                  modules);
}

std::vector<Bar> barsOf(const Outline& lines, const Modules& modules) {
    std::vector<Bar> bars;
    for (const OutlineLine& line : lines) {
        if (line.words == QStringList{"---"}) {
            bars.emplace_back();
        } else if (!line.isPrompt || line.words.size() != 1 || line.children.empty()) {
            line.fail("应为带引号的菜单项，其下是菜单项或步骤");
        } else if (line.children.front().isPrompt) {
            // The first line beneath decides between popup and steps, and barsOf() then refuses a
            // step among the bars. A popup therefore cannot begin with "---", which would be read
            // as a step.
            bars.push_back({line.head(), barsOf(line.children, modules), {}, line.table});
        } else {
            bars.push_back({line.head(), {}, stepsOf(line.children, modules), line.table});
        }
    }
    return bars;
}

QList<QStringList> leafBars(const std::vector<Bar>& pads) {
    QList<QStringList> leaves;
    addLeaves(pads, {}, leaves);
    return leaves;
}

}  // namespace morvel::menus
