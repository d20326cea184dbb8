#include "progs/sum/situation_list.h"

#include <algorithm>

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
constexpr std::size_t kFirstFigure = 2;  // among the fields

QString declarationOf(const survey::Kind& kind) {
    return "data/" + kind.folder + "/situation.toml";
}

void appendGroup(store::TableEdit& list, const SchoolGroup& group, const UnitFigures& figures) {
    const std::vector<Field>& fields = list.schema().fields();
    store::Record subtotal(list.schema());
    subtotal.setText("xxmc", (group.head.name.isEmpty() ? group.head.code : group.head.name) + "合计");
    subtotal.setNumber("xs", group.schools.size());

    std::vector<store::Record> rows;
    for (const store::RecordView& school : group.schools) {
        store::Record& row = rows.emplace_back(list.schema(), school);
        row.setNumber("xs", 1);
        const auto unit = figures.units().find(school.text("xxdm"));
        if (unit == figures.units().end()) {
            continue;
        }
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

void reportGaps(Run& run, const TableDef& schoolRegister, const store::Table& schools,
                const UnitFigures& figures) {
    if (schools.empty()) {
        run.say(lines::noSchools(schoolRegister.code));
    }
    for (const auto& [code, unit] : figures.units()) {
        if (schools.find(code).empty()) {
            run.say(lines::notListed(schoolRegister.code, code));
        }
    }
}

}  // namespace

bool SituationList::existsFor(const survey::Kind& kind) {
    return survey::isBuiltIn(declarationOf(kind));
}

SituationList::SituationList(const survey::Kind& kind) : kind_(kind) {
    using namespace survey;
    const toml::table file = readToml(declarationOf(kind));
    allowKeys(file, {"title", "firstRow", "group"});
    title_ = textOf(required(file, "title"));
    firstRow_ = integerOf(required(file, "firstRow"));
    for (const toml::node& node : arrayOf(required(file, "group"))) {
        allowKeys(tableOf(node), {"heading", "columns"});
        Group group{textOf(required(tableOf(node), "heading"))};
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
        int decimals = 0;
        for (const survey::Cell& cell : figure) {
            decimals = std::max(decimals, cell.table->columns[cell.column - 1].decimals);
        }
        fields.push_back(Field::number(survey::columnField(number), kFigureWidth, decimals));
        number += number == 1 ? 2 : 1;
    }
    return store::Schema(std::move(fields), {}, code());
}

void SituationList::generate(survey::Session& session) const {
    session.messages().start(survey::kTitleIndent, "[" + title_ + "生成报告]");
    const TableDef& schoolRegister = survey::registerOf(kind_, survey::Family::School);
    Run::once(session, schoolRegister, [&](Run& run) {
        const store::Table schools = run.open(schoolRegister);
        UnitFigures figures(figures_);
        const survey::TableList sources = figures.tables();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            session.progress().report(sources[i]->caption, i, sources.size());
            figures.add(*sources[i], run.open(*sources[i]));
        }
        reportGaps(run, schoolRegister, schools, figures);

        store::Transaction transaction(session.store());
        store::TableEdit& list = transaction.create(path(), schema());
        for (const SchoolGroup& group : groupRegister(run, schools, Choices(session).situationGrouping())) {
            appendGroup(list, group, figures);
        }
        transaction.commit();
    });
}

}  // namespace morvel::sum
