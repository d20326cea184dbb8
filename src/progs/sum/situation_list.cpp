/*
 * Builds a kind's situation list from its TOML declaration. The constructor reads captions and
 * figures, schema() makes one number field for each figure, and generate() fills the list: it
 * gathers the figures of each source table by unit, reports units that the register lacks, then
 * walks the grouped register and writes each subtotal above its schools. The order of figures_
 * ties these steps together, since values are matched to fields by position alone. Progress goes
 * straight to the session, as reading, looking up and writing share one scale from 0 to 1.
 */
#include "progs/sum/situation_list.h"

#include <algorithm>
#include <functional>

#include "progs/sum/lines.h"
#include "progs/sum/school_groups.h"
#include "survey/built_in.h"
#include "survey/session.h"
#include "survey/text_fields.h"

namespace morvel::sum {
namespace {

using store::Field;
using survey::TableDef;
using survey::UnitFigures;

constexpr int kFigureWidth = 15;
// schema() puts xxmc and xs in front of the figures; a further leading field there must be counted
// here too.
constexpr std::size_t kFirstFigure = 2;  // among the fields
constexpr std::size_t kRecordsPerReport = 4096;
// Of the run, the share that reads the tables, and the share after that which looks up their schools in the
// register; the list is written in the rest.
constexpr double kReadingShare = 0.8;
constexpr double kLookingUpShare = 0.1;

QString declarationOf(const survey::Kind& kind) {
    return "data/" + kind.folder + "/situation.toml";
}

// `done` is told every few thousand schools how many of the group are written.
void appendGroup(store::TableEdit& list, const SchoolGroup& group, const UnitFigures& figures,
                 const std::function<void(std::size_t)>& done) {
    const std::vector<Field>& fields = list.schema().fields();
    store::Record subtotal(list.schema());
    // An area that the supervisor register lacks has no name, so its code takes the place.
    subtotal.setText("xxmc", (group.head.name.isEmpty() ? group.head.code : group.head.name) + "合计");
    subtotal.setNumber("xs", group.schools.size());

    // The rows wait here because the subtotal stands above them but is complete only after the
    // last school.
    std::vector<store::Record> rows;
    for (const store::RecordView& school : group.schools) {
        if (rows.size() % kRecordsPerReport == 0) {
            done(rows.size());
        }
        store::Record& row = rows.emplace_back(list.schema(), school);
        row.setNumber("xs", 1);
        const auto unit = figures.units().find(school.text("xxdm"));
        // A school without figures keeps its row and counts in the subtotal's xs, but adds nothing
        // to the other sums.
        if (unit == figures.units().end()) {
            continue;
        }
        // Fields and values advance in step with no check against the end of the fields, so a unit
        // may not have more values than the schema has figures.
        auto field = fields.begin() + kFirstFigure;
        for (const Decimal value : unit->second.values) {
            row.setNumber(*field, value);
            subtotal.setNumber(*field, subtotal.number(*field) + value);
            ++field;
        }
    }
    list.append(subtotal);
    for (const store::Record& row : rows) {
        list.append(row);
    }
}

// `done` is told every few thousand units how many are looked up.
void reportGaps(Run& run, const TableDef& schoolRegister, const store::Table& schools,
                const UnitFigures& figures, const std::function<void(std::size_t)>& done) {
    if (schools.empty()) {
        run.say(lines::noSchools(schoolRegister.code));
    }
    std::size_t looked = 0;
    // This is the opposite gap to the one in appendGroup(): the unit has figures but no register
    // record. The list is built from the register, so these figures enter neither a row nor a
    // subtotal, and the line is the only trace of them.
    for (const auto& [code, unit] : figures.units()) {
        if (++looked % kRecordsPerReport == 0) {
            done(looked);
        }
        if (schools.find(code).empty()) {
            run.say(lines::notListed(schoolRegister.code, code));
        }
    }
}

}  // namespace

bool SituationList::existsFor(const survey::Kind& kind) {
    return survey::isBuiltIn(declarationOf(kind));
}

// Only a reference to `kind` is kept, so it must outlive the list.
SituationList::SituationList(const survey::Kind& kind) : kind_(kind) {
    using namespace survey;
    const toml::table file = readToml(declarationOf(kind));
    allowKeys(file, {"title", "firstRow", "group"});
    title_ = textOf(required(file, "title"));
    firstRow_ = integerOf(required(file, "firstRow"));
    for (const toml::node& node : arrayOf(required(file, "group"))) {
        allowKeys(tableOf(node), {"heading", "columns"});
        Group group{textOf(required(tableOf(node), "heading"))};
        // Captions stay with their group while figures go into one flat list, so the nth caption
        // counted across all groups belongs to the nth figure.
        for (const toml::node& column : arrayOf(required(tableOf(node), "columns"))) {
            const toml::array& pair = arrayOf(column);
            if (pair.size() != 2) {
                failAt(column, "应写作 [栏目名称, 单元格]");
            }
            group.captions << textOf(pair[0]);
            figures_.push_back(figureOf(pair[1]));
        }
        groups_.push_back(std::move(group));
    }
}

store::Schema SituationList::schema() const {
    std::vector<Field> fields{Field::text("xxmc", survey::kNameWidth), Field::number("xs", kFigureWidth)};
    int number = 1;
    for (const survey::Figure& figure : figures_) {
        // The field takes the most decimals found among the figure's cells, so cells with 0 and 2
        // decimals give a field with 2. Cell columns count from 1.
        int decimals = 0;
        for (const survey::Cell& cell : figure) {
            decimals = std::max(decimals, cell.table->columns[cell.column - 1].decimals);
        }
        fields.push_back(Field::number(survey::columnField(number), kFigureWidth, decimals));
        // Four figures are thus numbered 1, 3, 4 and 5.
        number += number == 1 ? 2 : 1;
    }
    return store::Schema(std::move(fields), {}, code());
}

void SituationList::generate(survey::Session& session) const {
    // The message list starts before the run, so that a line about a missing table lands in it.
    session.messages().start(survey::kTitleIndent, "[" + title_ + "生成报告]");
    // The register stands in as the run's target for its caption only; no edit of it is requested.
    const TableDef& schoolRegister = survey::registerOf(kind_, survey::Family::School);
    Run::once(session, schoolRegister, [&](Run& run) {
        const store::Table schools = run.open(schoolRegister);
        constexpr double kSteps = 1000;
        const auto report = [&](const QString& table, double share) {
            session.progress().report(table, static_cast<std::size_t>(share * kSteps),
                                      static_cast<std::size_t>(kSteps));
        };
        UnitFigures figures(figures_);
        const survey::TableList sources = figures.tables();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const auto read = [&](double within) {
                // With 4 sources, the third one half read gives 0.8 * 2.5 / 4 = 0.5.
                report(sources[i]->caption, kReadingShare * (static_cast<double>(i) + within) /
                                                static_cast<double>(sources.size()));
            };
            read(0);
            figures.add(*sources[i], run.open(*sources[i]), {}, [&](std::size_t done, std::size_t records) {
                read(static_cast<double>(done) / static_cast<double>(records));
            });
        }
        const auto units = static_cast<double>(std::max<std::size_t>(1, figures.units().size()));
        reportGaps(run, schoolRegister, schools, figures, [&](std::size_t done) {
            report(schoolRegister.caption,
                   kReadingShare + kLookingUpShare * static_cast<double>(done) / units);
        });

        // The list has a transaction of its own, and the one inside the run gets no edits. A
        // missing source table throws before this point, which leaves the former list as it was.
        store::Transaction transaction(session.store());
        store::TableEdit& list = transaction.create(path(), schema());
        const double written = kReadingShare + kLookingUpShare;
        // At least 1, so that an empty register cannot make the divisor zero.
        const auto inList = static_cast<double>(std::max<std::size_t>(1, schools.size()));
        report(title_, written);
        // Counts the schools of finished groups, to which appendGroup() adds those of the group in
        // hand: 50 of 200 schools give 0.9 + 0.1 * 0.25 = 0.925.
        std::size_t before = 0;
        for (const SchoolGroup& group : groupRegister(run, schools, Choices(session).situationGrouping())) {
            appendGroup(list, group, figures, [&](std::size_t done) {
                report(title_, written + (1 - written) * static_cast<double>(before + done) / inList);
            });
            before += group.schools.size();
        }
        transaction.commit();
        report(title_, 1);
    });
}

}  // namespace morvel::sum
