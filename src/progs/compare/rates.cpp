/*
 * Works out rates by province from definitions in a TOML file. Each entry becomes a Rate that
 * carries the definition of its own result table. Working one out sums the dividend and the
 * divisor over the units first and divides only the sums, so large units weigh more than small
 * ones. The definitions are read once and shared by all callers.
 */
#include "progs/compare/rates.h"

#include "progs/compare/overlap.h"
#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::compare {
namespace {

using namespace survey;

struct Fraction {
    Decimal above;
    Decimal below;
};

// Gives the side's figure, and the rate's table a column for it.
Figure readSide(const toml::node& node, TableDef& table) {
    const toml::table& keys = tableOf(node);
    allowKeys(keys, {"name", "cells"});
    Figure figure = figureOf(required(keys, "cells"));
    const Cell& first = figure.front();
    // The side's column takes its decimals from the first cell of the figure. Cells count columns
    // from 1, hence the step down for the index.
    table.columns.push_back(
        {textOf(required(keys, "name")), first.table->columns[first.column - 1].decimals});
    return figure;
}

Rate readRate(const toml::table& keys, std::size_t number) {
    allowKeys(keys, {"name", "percent", "above", "below"});
    const QString name = textOf(required(keys, "name"));
    Rate rate;
    // A rate without the key is a plain quotient.
    rate.percent = keys.contains("percent") && flagOf(required(keys, "percent"));
    TableDef& table = rate.table;
    // The number is the entry's place in the file, counted from 1, so reordering the entries gives
    // a rate another table.
    table.code = QString("xxrate%1").arg(number);
    table.kind = &kind("xx");
    table.path = table.kind->localFolder() + "/" + table.code;
    table.caption = QString("分省率%1  %2").arg(number).arg(name);
    table.textFields = {supervisorRegister().textFields[0], supervisorRegister().textFields[1]};
    // The order of these steps makes the dividend x1, the divisor x2 and the rate x3, the names
    // under which workOut writes them.
    rate.above = readSide(required(keys, "above"), table);
    rate.below = readSide(required(keys, "below"), table);
    table.columns.push_back({rate.percent ? name + "(%)" : name, 2});
    return rate;
}

UnitFigures readFigures(Session& session, const Rate& rate) {
    // This order decides that values[0] is the dividend and values[1] the divisor in
    // sumByProvince.
    UnitFigures figures({rate.above, rate.below});
    for (const TableDef* table : figures.tables()) {
        figures.add(*table, session.open(*table));
    }
    return figures;
}

// The sum of all units is under a blank code.
std::map<QString, Fraction> sumByProvince(const UnitFigures& figures) {
    // The blank entry is there from the start, so an overall line is written even without units.
    // It also sorts before all other codes, which puts that line first.
    std::map<QString, Fraction> sums{{QString(), {}}};
    for (const auto& [code, unit] : figures.units()) {
        for (const QString& area : {QString(), unitCode(code, Level::Province)}) {
            sums[area].above += unit.values[0];
            sums[area].below += unit.values[1];
        }
    }
    return sums;
}

}  // namespace

std::span<const Rate> rates() {
    // Kept for the whole run: rateTables hands out pointers into this vector, and it must not
    // change after it is built.
    static const std::vector<Rate> all = [] {
        const toml::table file = readToml("data/xx/rates.toml");
        std::vector<Rate> read;
        for (const toml::node& entry : arrayOf(required(file, "rate"))) {
            read.push_back(readRate(tableOf(entry), read.size() + 1));
        }
        return read;
    }();
    return all;
}

QStringList workOut(Session& session, const Rate& rate) {
    const UnitFigures figures = readFigures(session, rate);
    const store::Table supervisors = session.open(supervisorRegister());
    store::Transaction transaction(session.store());
    store::TableEdit& result = transaction.create(rate.table.path, rate.table.schema());
    for (const auto& [area, sum] : sumByProvince(figures)) {
        store::Record line(result.schema());
        line.setText("distcode", area);
        // A province that the register lacks still gets its line, only without a name being set.
        if (area.isEmpty()) {
            line.setText("distname", "合计");
        } else if (const store::RecordList province = supervisors.find(area); !province.empty()) {
            line.setBytes("distname", province.front().bytes("distname"));
        }
        line.setNumber("x1", sum.above);
        line.setNumber("x2", sum.below);
        // Sums of 45 and 60 give 4500 / 60 = 75 as a percentage and 45 / 60 = 0.75 otherwise.
        const Decimal scaled = rate.percent ? sum.above * 100 : sum.above;
        line.setNumberOrBlank("x3", sum.below != 0 ? std::optional(scaled / sum.below) : std::nullopt);
        result.append(line);
    }
    transaction.commit();
    return enclosingUnits(figures);
}

TableList rateTables(Session& session) {
    TableList tables;
    for (const Rate& rate : rates()) {
        if (session.exists(rate.table)) {
            tables.push_back(&rate.table);
        }
    }
    return tables;
}

}  // namespace morvel::compare
