// Aggregation, transcription, superposition and graded aggregation.
#include "forms/pick.h"
#include "forms/pick_table.h"
#include "forms/sum/condition_form.h"
#include "menus/modules.h"
#include "progs/sum/county_sums.h"
#include "progs/sum/generators.h"
#include "progs/sum/school_groups.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using sum::Choices;
using survey::Family;
using survey::Kind;
using survey::Level;
using survey::TableDef;
using survey::TableList;

// How one sort of run shows itself.
struct Job {
    // Heading of the run in the message list; titled() puts the target's code and "->" before it.
    QString title;
    // Handed to Desk::longRun() by tableForm() for the time of the run.
    QString picture;
    // Module that tableForm() runs after the work, to show the report.
    QString viewer;
    QString question = {};  // asked before the run, when it overwrites what a user typed
};

// These constants live as long as the program, which the modules need: program() and tableForm()
// keep a reference to the Job and not a copy.
const Job kAggregation{"数 据 汇 总 报 告", "kkkk", "xxerr2"};
const Job kTranscription{"过 录 表 生 成 报 告", "gggg", "xxerr3"};
const Job kSuperposition{"迭 加 表 生 成 报 告", "dddd", "xxerr6"};
const Job kGrading{"分 级 汇 总 报 告", "qqqq", "xxerr5",
                   "生成的结果将覆盖该县（乡）基表中有关单位的数据。是否继续生成？"};

// A program whose first argument is true starts the message list itself.
survey::Session& titled(Desk& desk, const Args& args, const QString& code, const Job& job) {
    // Without the flag the message list is left as it is, so a caller can run several programs
    // under one heading. The session is returned so that the call can stand as an argument of the
    // work, which puts the heading in place before the work begins.
    if (args.flag(0)) {
        desk.session().messages().start(survey::kTitleIndent, code + "->" + job.title);
    }
    return desk.session();
}

// Both ways take the same tables but each its own level, transcription the one chosen in "gllevel"
// and grading the one from "hzlevel". The level is read from the session at the time of the run.
void transcribeOrGrade(survey::Session& session, const TableList& tables, bool transcribe) {
    if (transcribe) {
        sum::transcribe(session, tables, Choices(session).transcriptionLevel());
    } else {
        sum::grade(session, tables, Choices(session).gradingLevel());
    }
}

void addGenerators(Modules& modules, const Kind& kind) {
    for (const TableDef* table : survey::tablesWithRegister(kind, Family::Comprehensive)) {
        // Called with {true} by the single-table form; the first argument is the title flag that
        // titled() reads.
        modules.add("gen" + table->code, [table](Desk& desk, const Args& args) {
            sum::generate(titled(desk, args, sum::titleCode(*table), kAggregation), {table});
        });
    }
    for (const TableDef* table : sum::gradedTables(kind)) {
        // One module serves two runs: a true second argument transcribes the table, a false one
        // grades it. The first argument is the title flag.
        modules.add("ggl" + table->code, [table](Desk& desk, const Args& args) {
            const Job& job = args.flag(1) ? kTranscription : kGrading;
            // Names the table that the heading shows: "gl" plus the code for a transcription, the
            // county twin of the table for a grading.
            const QString target =
                args.flag(1) ? "gl" + table->code : survey::twinOf(*table, Family::County).code;
            transcribeOrGrade(titled(desk, args, target.toUpper(), job), {table}, args.flag(1));
        });
    }
}

// Each stands for all generators of a kind in turn, with the same lines; but they share their passes over the
// school tables, and one transaction.
void addFullRuns(Modules& modules) {
    modules.add("genall", {Arg::Kind}, [](Desk& desk, const Args& args) {
        sum::generate(desk.session(),
                      survey::tablesWithRegister(survey::kind(args.text(0)), Family::Comprehensive));
    });
    // The flag is the second argument, as in the "ggl" modules, but the first is a kind here and
    // not a title flag. It chooses the list of tables as well as the run, and the two must agree.
    modules.add("gglall", {Arg::Kind}, [](Desk& desk, const Args& args) {
        const Kind& kind = survey::kind(args.text(0));
        const bool transcribe = args.flag(1);
        transcribeOrGrade(desk.session(), transcribe ? sum::transcribedTables(kind) : sum::gradedTables(kind),
                          transcribe);
    });
}

// The programs whose arguments are the title flag, the source and the target.
void addTablePrograms(Modules& modules) {
    using Work = std::function<void(survey::Session&, const TableDef& source, const TableDef& target)>;
    // Wraps `work` into an operation that looks up source and target, writes the heading with the
    // target's code and then calls it. The tables come from the second and third arguments.
    const auto program = [](const Job& job, const Work& work) {
        return [&job, work](Desk& desk, const Args& args) {
            const TableDef& target = survey::table(args.text(2));
            work(titled(desk, args, target.code.toUpper(), job), survey::table(args.text(1)), target);
        };
    };
    const auto sumAll = program(kAggregation, [](auto& session, auto& source, auto& target) {
        sum::sumUnits(session, source, target);
    });
    // The leading Arg::Free is the title flag, which titled() reads at index 0.
    const Signature fromTo{Arg::Free, Arg::Table, Arg::Table};
    modules.add("genxfzal11", fromTo, program(kAggregation, sum::copyOwnUnit));
    modules.addEach({"genxfzal", "genjyjf"}, fromTo, sumAll);
    // The condition is fetched from the session when the program runs, so what was set since
    // registration counts.
    modules.add("genxfzsl", fromTo, program(kAggregation, [](auto& session, auto& source, auto& target) {
                    sum::sumUnits(session, source, target, Choices(session).condition());
                }));
    modules.add("gglxfzal", fromTo, program(kTranscription, [](auto& session, auto& source, auto& target) {
                    sum::transcribeUnits(session, source, target, Choices(session).transcriptionLevel());
                }));
    // Each of these tables holds the units of one level already, so every unit is listed by itself.
    modules.add("ggljyjf", fromTo, program(kTranscription, [](auto& session, auto& source, auto& target) {
                    sum::transcribeUnits(session, source, target, Level::Township);
                }));

    // A true fourth argument lists the schools along with the sums and goes under the
    // transcription heading; otherwise just the sums are made, under the superposition heading.
    const auto groupSchools = [program](Desk& desk, const Args& args) {
        const auto listing = args.flag(3) ? sum::Listing::SumsAndSchools : sum::Listing::SumsOnly;
        // The operation is made for this call and run at once. Both arms of the choice are
        // constants, so the Job reference that program() keeps stays valid.
        program(args.flag(3) ? kTranscription : kSuperposition,
                [listing](auto& session, auto& source, auto& target) {
                    sum::groupSchools(session, source, target, Choices(session).grouping(), listing);
                })(desk, args);
    };
    modules.addEach({"gglxxjal", "gglxxjaly"}, fromTo, groupSchools);
}

// The options stand for the values from the province on.
template <typename Choice>
Modules::Operation choiceForm(const QString& caption, const QStringList& options,
                              Choice (Choices::*chosen)() const, void (Choices::*choose)(Choice)) {
    // Member pointers for reading and setting let one form serve different choices. All are copied
    // into the operation, which runs after this function has returned.
    return [=](Desk& desk, const Args&) {
        constexpr int kFirst = static_cast<int>(Level::Province);
        Choices choices(desk.session());
        // Turns the stored value into a position in the list, and the setter below turns it back
        // with the same offset. In the list of levels 县级 is at position 2, so it stands for the
        // value two above Level::Province. The options must therefore follow the order of the
        // values without gaps.
        const int preset = static_cast<int>((choices.*chosen)()) - kFirst;
        // If no option comes back, the earlier choice stays in force.
        if (const auto option = forms::pickOption(desk, {caption, "请选择：", options, preset})) {
            (choices.*choose)(static_cast<Choice>(kFirst + *option));
        }
    };
}

void addChoiceForms(Modules& modules) {
    const QStringList levels{"省级", "地市级", "县级", "乡级"};
    // The first four entries follow the same order as the levels; 类别码 at position 4 thus becomes
    // the value four above Level::Province.
    const QStringList codes{"省代码", "地市代码", "县代码", "乡代码", "类别码", "办别码", "城乡码"};
    modules.add("gllevel", choiceForm("选择过录级别", levels, &Choices::transcriptionLevel,
                                      &Choices::setTranscriptionLevel));
    modules.add("hzlevel",
                choiceForm("选择分级汇总级别", levels, &Choices::gradingLevel, &Choices::setGradingLevel));
    modules.add("djgllevl",
                choiceForm("选择按何种代码过录、迭加", codes, &Choices::grouping, &Choices::setGrouping));
    modules.add("jbqksort", choiceForm("选择按何种方式分类", codes, &Choices::situationGrouping,
                                       &Choices::setSituationGrouping));
    modules.add("tjcode", [](Desk& desk, const Args&) { desk.open<forms::ConditionForm>(); });
}

using TableRun = std::function<void(Desk&, const TableDef&)>;

// Lets the user pick one of the tables, runs it and shows the report.
Modules::Operation tableForm(const QString& caption, const TableList& tables, const Job& job,
                             const TableRun& run) {
    // The Job is held by reference, so it has to be one of the constants above and not a
    // temporary.
    return [=, &job](Desk& desk, const Args&) {
        const TableDef* picked = forms::pickTable(desk, caption, "请选择表：", tables);
        // Ends quietly when no table is picked. A Job with a question needs the user's consent
        // too, asked after the pick and before anything is run.
        if (!picked || (!job.question.isEmpty() && !desk.ask(job.question))) {
            return;
        }
        desk.longRun(job.picture, [&] { run(desk, *picked); });
        // The viewer comes last, when the run has written its messages.
        desk.run(job.viewer);
    };
}

void addSchoolTableForms(Modules& modules, const Kind& kind) {
    const auto generate = [](Desk& desk, const TableDef& table) { desk.run("gen" + table.code, {true}); };
    const auto transcribe = [](Desk& desk, const TableDef& table) {
        desk.run("ggl" + table.code, {true, true});
    };
    // The form offers county tables, but the "ggl" modules are named after the comprehensive ones,
    // so the picked table is first exchanged for its twin. The module then finds the county table
    // again as its target.
    const auto grade = [](Desk& desk, const TableDef& table) {
        desk.run("ggl" + survey::twinOf(table, Family::Comprehensive).code, {true, false});
    };
    // The four arguments are title flag, source, target and the flag that "gglxxjal" takes for
    // listing the schools. The target is the source's code with "gl" before it.
    const auto group = [](bool withSchools) {
        return [withSchools](Desk& desk, const TableDef& table) {
            desk.run("gglxxjal", {true, table.code, "gl" + table.code, withSchools});
        };
    };
    const QString& t = kind.letter;
    const TableList comprehensive = survey::tablesWithRegister(kind, Family::Comprehensive);
    const TableList county = survey::tablesWithRegister(kind, Family::County);
    TableList school = survey::tablesOf(kind, Family::School);
    // Tables without a "gl" counterpart are dropped, since group() would have no target for them.
    std::erase_if(school, [](const TableDef* table) { return !survey::findTable("gl" + table->code); });
    modules.add("genz1" + t + "x", tableForm("综表单表生成", comprehensive, kAggregation, generate));
    modules.add("glz1" + t + "x",
                tableForm("综表单表过录", sum::transcribedTables(kind), kTranscription, transcribe));
    // The flag given to group() and the Job must match: "gglxxjal" picks its heading by the flag,
    // while picture and viewer come from the Job.
    modules.add("glj1" + t + "x", tableForm("基表单表过录", school, kTranscription, group(true)));
    modules.add("djj1" + t + "x", tableForm("基表单表迭加", school, kSuperposition, group(false)));
    modules.add("gen" + t + "fj1", tableForm("县(乡)基表（分级汇总）单表生成", county, kGrading, grade));
}

void addCountyTableForms(Modules& modules, const Kind& kind) {
    // Makes a run from the county twin of the picked table into the table whose code is the picked
    // one's with `targetPrefix` before it. With "" the result goes to the comprehensive table
    // itself, with "gl" to its transcription.
    const auto runOn = [](const QString& program, const QString& targetPrefix) {
        return [=](Desk& desk, const TableDef& table) {
            const QString source = survey::twinOf(table, Family::County).code;
            // A register is not put through the given program; "genxfzal11" copies the own unit
            // into it.
            desk.run(table.isRegister() ? "genxfzal11" : program, {true, source, targetPrefix + table.code});
        };
    };
    const QString& t = kind.letter;
    const TableList tables = sum::gradedTables(kind);
    modules.add("genz1" + t + "f", tableForm("综表单表生成", tables, kAggregation, runOn("genxfzal", "")));
    modules.add(conditionFormOf(kind),
                tableForm("综表单表生成（条件汇总）", tables, kAggregation, runOn("genxfzsl", "")));
    modules.add("glz1" + t + "f", tableForm("综表单表过录", sum::transcribedTables(kind), kTranscription,
                                            runOn("gglxfzal", "gl")));
}

}  // namespace

QString conditionFormOf(const Kind& kind) {
    // The ending keeps this form apart from the unconditional one, which ends in "f": letter "t"
    // gives "genz1tf1", and other letters end in "f2".
    return "genz1" + kind.letter + (kind.letter == "t" ? "f1" : "f2");
}

// The order of these calls is free as far as the forms go, since they find their programs by name
// when they run.
void addSumModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        addGenerators(modules, kind);
        addSchoolTableForms(modules, kind);
        addCountyTableForms(modules, kind);
    }
    addFullRuns(modules);
    addTablePrograms(modules);
    addChoiceForms(modules);
}

}  // namespace morvel::menus
